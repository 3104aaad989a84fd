/*
 * Builds the media viewer: a dark panel in a modal frame with a top bar, the current item between
 * two arrows, the video controls and a strip of thumbnails. media_viewer_view picks the current
 * item of the gallery and hands it down; media_area then chooses the view by the state the media
 * is in. Nothing is changed here: reply, save, zoom and moving through the gallery leave as
 * ViewerMessage values under MessageTag::key, and closing leaves as the escape message.
 */
#include "screens/chat/views/conversation/viewer.hpp"

#include <algorithm>
#include <utility>

#include "assets/icons.hpp"
#include "media/intake.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/conversation/viewer_video.hpp"
#include "screens/chat/views/kit/texts.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/themer.hpp"
#include "ui/captured_styles.hpp"
#include "ui/crop_view.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/palette.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"
#include "ui/toolkit_theme.hpp"
#include "ui/viewer_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Kind = ViewerMessage::Kind;

constexpr float frame_top = 64;
constexpr float frame_sides = 16;
constexpr tk::Padding top_bar_padding{12, 16, 12, 16};
constexpr float top_bar_spacing = 4;
constexpr float heading_spacing = 10;
constexpr float avatar_side = 34;
constexpr float avatar_initials = 12;
constexpr float title_size = 15;
constexpr float subtitle_size = 12;
constexpr float toolbar_glyph = 18;
constexpr float toolbar_padding = 9;
constexpr float nav_glyph = 22;
constexpr float nav_padding = 14;
// Wide enough for an arrow button, 22 and twice 14 of padding, which makes 50. The blank that
// replaces a missing arrow has the same width.
constexpr float nav_slot = 52;
constexpr float media_spacing = 4;
constexpr float failed_spacing = 14;
constexpr float failed_width = 460;
constexpr float failed_glyph = 28;
constexpr float failed_text = 14;
constexpr tk::Padding open_button_padding{9, 18, 9, 18};
constexpr tk::Padding strip_padding{4, 20, 14, 20};
constexpr float strip_spacing = 8;
constexpr float thumbnail_width = 52;
constexpr float thumbnail_height = 36;
constexpr float thumbnail_padding = 2;
constexpr float thumbnail_glyph = 14;
constexpr tk::Scrollbar strip_scrollbar{4, 0, 4};
constexpr tk::Padding controls_padding{0, 16, 2, 16};
constexpr std::size_t short_name_chars = 46;
constexpr const char* separator = " \xC2\xB7 ";

// Wraps a viewer action in the message the screen handles. The position matters only for go_to, so
// the other callers leave it at 0.
ChatMessage viewer_message(Kind kind, std::uint64_t position = 0) {
  ViewerMessage m;
  m.kind = kind;
  m.position = position;
  return message(MessageTag::key, std::move(m));
}

// The file name as the top bar shows it: whole up to 46 characters, else its
// first 45 and "…".
std::string short_file_name(const std::string& name) {
  if (count_chars(name) <= short_name_chars) return name;
  // One character is given up to the "…", so the result is never longer than the limit: a name of
  // 50 characters becomes 45 and the "…".
  return truncate_chars(name, short_name_chars - 1) + "\xE2\x80\xA6";
}

Element heading(const ChatState& s, const MediaViewer& v, const ViewerItem& item) {
  // Positions count from 0 and the text from 1: position 2 in a gallery of 5 reads "3 de 5".
  const std::string counter = i18n::fill_placeholders(
      tr("{viewer} de {n_viewer}"), {{"viewer", v.position + 1}, {"n_viewer", v.gallery.size()}});
  const std::string name = isolated_name(short_file_name(item.title));
  const std::string kind = item.video ? tr("Vídeo") : tr("Imagem");
  std::string title, subtitle;
  // An item that belongs to a message is headed by its author, with time, file name and counter
  // below. Without a message the file name moves up to the title.
  if (item.message) {
    title = isolated_name(item.message->author_name);
    subtitle = viewer_time_label(item.message->sent_at, s.utc_now()) + separator + name + separator + counter;
  } else {
    title = name;
    // The condition covers the whole sum: with a size of 0 the subtitle is the kind alone, without
    // size or counter.
    subtitle = item.size_bytes > 0 ? kind + separator + media::file_size_label(item.size_bytes) + separator + counter : kind;
  }
  Element texts = tk::column<ChatMessage>({label(std::move(title), title_size, true).wrapping(tk::Wrapping::None),
                                           plain(std::move(subtitle), subtitle_size)
                                               .wrapping(tk::Wrapping::None)
                                               .style(&ui::muted_text_style)})
                      .spacing(2);
  tk::Row<ChatMessage> row;
  row.spacing(heading_spacing).align_items(Alignment::Center);
  if (item.message) {
    // The lowest three bits of the id's last byte give a tone from 0 to 7, so an author keeps the
    // same colour each time. A last byte of 45 gives 5.
    const std::uint8_t tone = item.message->author.bytes[15] & 7;
    row.push(tk::container(Element(label(name_initials(item.message->author_name), avatar_initials, true).center()))
                 .width(Length::fixed(avatar_side))
                 .height(Length::fixed(avatar_side))
                 .center()
                 .style(ui::avatar_initials_style(avatar_side, tone)));
  }
  row.push(std::move(texts));
  return row;
}

Element top_bar(const ChatState& s, const MediaViewer& v, const ViewerItem& item) {
  tk::Row<ChatMessage> row;
  row.spacing(top_bar_spacing).align_items(Alignment::Center).width(Length::fill());
  row.push(heading(s, v, item));
  row.push(tk::space(Length::fill(), Length::shrink()));
  // Replying and forwarding need a message to refer to; saving and opening work on any item.
  if (item.message) {
    row.push(viewer_toolbar_button(assets::icon_reply, tr("Responder"), viewer_message(Kind::reply)));
    row.push(viewer_toolbar_button(assets::icon_forward, tr("Encaminhar"), viewer_message(Kind::forward)));
  }
  row.push(viewer_toolbar_button(assets::icon_download, tr("Salvar uma cópia"), viewer_message(Kind::save_copy)));
  row.push(viewer_toolbar_button(assets::icon_external_link, tr("Abrir no programa do computador"),
                                 viewer_message(Kind::open_externally)));
  // Sends the same message as the modal frame's own, so both ways of closing take one path.
  row.push(tk::container(viewer_toolbar_button(assets::icon_x, tr("Fechar (Esc)"), message(MessageTag::escape)))
               .id("viewer-close"));
  return tk::container(Element(row)).width(Length::fill()).padding(top_bar_padding);
}

// Shown in place of media that could not be displayed: the reason, and a button to open the file
// in another program, so the user isn't left without a way on.
Element failed_view(const std::string& text) {
  Element open = tk::button(Element(label(tr("Abrir no programa do computador"), 14, true)))
                     .padding(open_button_padding)
                     .on_press(viewer_message(Kind::open_externally));
  Element column =
      tk::column<ChatMessage>({icon(assets::icon_play, failed_glyph).style(&ui::muted_text_style),
                               plain(text, failed_text)
                                   .line_height(1.5f)
                                   .align_x(Alignment::Center)
                                   .wrapping(tk::Wrapping::Word)
                                   .style(&ui::muted_text_style),
                               std::move(open)})
          .spacing(failed_spacing)
          .align_items(Alignment::Center);
  // The limit sits on an inner container and the centring on the outer one, so a long text wraps
  // at 460 while the block stays in the middle of the pane.
  Element narrow = tk::container(std::move(column)).max_width(failed_width);
  return tk::container(std::move(narrow)).width(Length::fill()).height(Length::fill()).center();
}

// Ties the crop view's events to viewer messages. Wheel and movement are functions, as their
// values are known only when the event happens; grab, release and fit carry no values and are made
// in advance.
ui::CropViewMessages<ChatMessage> crop_messages() {
  ui::CropViewMessages<ChatMessage> on;
  // The size of the area travels with the amount, because the state has no other record of it here
  // and the zoom depends on the space the picture has.
  on.wheel = [](tk::Size area, float amount) {
    ViewerMessage m;
    m.kind = Kind::viewer_wheel;
    m.amount = amount;
    m.width = area.width;
    m.height = area.height;
    return message(MessageTag::key, std::move(m));
  };
  on.grab = viewer_message(Kind::viewer_grab);
  on.release = viewer_message(Kind::viewer_release);
  on.moved = [](tk::Point p, tk::Size area) {
    ViewerMessage m;
    m.kind = Kind::viewer_pointer_moved;
    m.x = p.x;
    m.y = p.y;
    m.width = area.width;
    m.height = area.height;
    return message(MessageTag::key, std::move(m));
  };
  on.fit = viewer_message(Kind::viewer_fit);
  return on;
}

// Draws the image at hand and, once the full one is there, adds it as the detail. The size given
// is that of the media in both cases, so the arrival of the full image does not change the layout.
Element picture_view(const MediaViewer& v) {
  ui::CropPicture picture{toolkit_image(v.media.image), v.media.width, v.media.height, std::nullopt};
  if (v.media.full) picture.detail = toolkit_image(v.media.full);
  return ui::crop_view<ChatMessage>(std::move(picture), v.zoom, crop_messages());
}

Element media_area(const MediaViewer& v) {
  Element inside = [&]() -> Element {
    switch (v.media.kind) {
      case ViewerMedia::Kind::loading: return centered_status_text(tr("Carregando…"));
      case ViewerMedia::Kind::image: return picture_view(v);
      case ViewerMedia::Kind::failed: return failed_view(v.media.error);
      // Both video states go to the same view, so the first frame arriving does not swap one view
      // for another at this level.
      case ViewerMedia::Kind::video_starting:
      case ViewerMedia::Kind::video_frame: return video_stage_view(v);
    }
    // Reached only by a kind outside the enum's cases; it keeps the lambda from ending without a
    // value.
    return centered_status_text(tr("Carregando…"));
  }();
  return tk::container(std::move(inside)).id("viewer-media").width(Length::fill()).height(Length::fill());
}

// In a gallery of 3, position 0 has only the next arrow, position 2 only the previous one and
// position 1 both.
Element media_row(const MediaViewer& v) {
  std::optional<ChatMessage> previous, next;
  if (v.position > 0) previous = viewer_message(Kind::previous);
  // Written with + 1 on the left because size() - 1 would wrap to a huge number for an empty
  // gallery.
  if (v.position + 1 < v.gallery.size()) next = viewer_message(Kind::next);
  Element before = tk::container(viewer_nav_button(assets::icon_chevron_left, std::move(previous))).id("viewer-previous");
  Element after = tk::container(viewer_nav_button(assets::icon_chevron_right, std::move(next))).id("viewer-next");
  return tk::row<ChatMessage>({std::move(before), media_area(v), std::move(after)})
      .spacing(media_spacing)
      .align_items(Alignment::Center)
      .width(Length::fill())
      .height(Length::fill());
}

Element thumbnail(const ChatState& s, const ViewerItem& item, std::uint64_t position, bool current) {
  const auto picture = s.attachment_media.images.find(item.id);
  // A picture may be missing from the map or be there with no image in it; both cases show the
  // icon for the kind of item.
  Element content = picture != s.attachment_media.images.end() && picture->second
                        ? Element(tk::image(toolkit_image(picture->second))
                                      .width(Length::fill())
                                      .height(Length::fill())
                                      .content_fit(tk::ContentFit::Contain))
                        : Element(icon(item.video ? assets::icon_video : assets::icon_image, thumbnail_glyph));
  // Clipped, so that nothing of the content is drawn beyond the small box.
  Element box = tk::container(std::move(content))
                    .width(Length::fixed(thumbnail_width))
                    .height(Length::fixed(thumbnail_height))
                    .center()
                    .clip(true);
  Element button = tk::button(std::move(box))
                       .padding(thumbnail_padding)
                       .style(ui::viewer_thumbnail_button_style(current))
                       .on_press(viewer_message(Kind::go_to, position));
  return tk::container(std::move(button)).id("viewer-thumbnail-" + std::to_string(position));
}

Element thumbnail_strip(const ChatState& s, const MediaViewer& v) {
  tk::Row<ChatMessage> row;
  row.spacing(strip_spacing);
  // The index goes into each thumbnail's go_to message and id, so it has to be the position in the
  // gallery itself.
  for (std::uint64_t i = 0; i < v.gallery.size(); ++i) row.push(thumbnail(s, v.gallery[i], i, i == v.position));
  Element strip = tk::scrollable(Element(row)).direction(tk::ScrollDirection::Horizontal).scrollbar(strip_scrollbar);
  return tk::container(std::move(strip)).id("viewer-thumbnails").width(Length::fill()).padding(strip_padding).align_x(
      Alignment::Center);
}

// The viewer's panel is near-black in every appearance: what is drawn on it
// takes the colours of the dark palette of the same theme.
tk::Theme panel_theme(const ChatState& s) {
  ui::Appearance dark = ui::process_appearance();
  // Clears the light bit and leaves the other bits of the mode as they are. This is done on a
  // copy, so the appearance of the rest of the screen is untouched.
  dark.mode = static_cast<std::uint8_t>(dark.mode & ~settings::appearance_light);
  return ui::scoped_theme(dark, ui::accent_color(s.effective_accent));
}

}  // namespace

Element viewer_nav_button(char32_t glyph, std::optional<ChatMessage> press) {
  // No message means there is nowhere to go on that side. The blank keeps the slot's width, so the
  // media between the arrows does not shift at either end of the gallery.
  if (!press) return tk::space(Length::fixed(nav_slot), Length::shrink());
  Element button = tk::button(Element(icon(glyph, nav_glyph).center()))
                       .padding(nav_padding)
                       .style(ui::active_icon_button_style(false))
                       .on_press(std::move(*press));
  return tk::container(std::move(button)).width(Length::fixed(nav_slot)).align_x(Alignment::Center);
}

Element viewer_toolbar_button(char32_t glyph, std::string tooltip, ChatMessage press) {
  Element button = tk::button(Element(icon(glyph, toolbar_glyph).center()))
                       .padding(toolbar_padding)
                       .style(ui::active_icon_button_style(false))
                       .on_press(std::move(press));
  return with_tooltip(std::move(button), std::move(tooltip), true);
}

std::optional<Element> media_viewer_view(const ChatState& s) {
  // The layer's record is asked for instead of reading s.media_viewer directly; a null result
  // means there is nothing to draw.
  const MediaViewer* shown = layer_record(s, LayerKind::media_viewer, s.media_viewer);
  if (!shown || shown->gallery.empty()) return std::nullopt;
  const MediaViewer& v = *shown;
  // A position past the end is brought back to the last item: position 5 in a gallery of 4 gives
  // index 3. The test for an empty gallery above must come first, since size() - 1 would wrap
  // there.
  const ViewerItem& item = v.gallery[std::min<std::size_t>(v.position, v.gallery.size() - 1)];
  tk::Column<ChatMessage> column;
  column.width(Length::fill());
  column.push(top_bar(s, v, item));
  column.push(media_row(v));
  // The controls wait until the length of the video is known.
  if (v.media.is_video() && v.video_length) column.push(tk::container(video_controls_bar(v)).padding(controls_padding));
  // With a single item there is nothing to choose from, and the height goes to the media.
  if (v.gallery.size() > 1) column.push(thumbnail_strip(s, v));
  Element panel = tk::container(Element(column))
                      .id("media-viewer")
                      .width(Length::fill())
                      .height(Length::fill())
                      .style(&ui::viewer_stage_style);
  // The dark theme wraps the panel only; the modal frame around it keeps the theme of the screen.
  return modal_frame(s, LayerKind::media_viewer, tk::themer(panel_theme(s), std::move(panel)),
                     message(MessageTag::escape), ModalPlacement::inset(frame_top, frame_sides));
}

// The y where the viewer's top bar ends, worked out from the same constants that lay it out. A
// toolbar button is 18 + 2 * 9 = 36 high, more than the avatar's 34, so the result is 64 + 12 + 36
// + 12 = 124. Something taller added to the bar has to be counted here as well.
float media_viewer_top_bar_end() {
  const float tallest = std::max(avatar_side, toolbar_glyph + 2 * toolbar_padding);
  return frame_top + top_bar_padding.top + tallest + top_bar_padding.bottom;
}

}  // namespace tegul::chat::views

/*
 * Builds the pictures of people and groups and the marks laid over them. A picture comes from what
 * is already loaded, the avatar cache for people and the state's icon map for groups; without one,
 * a tile with initials takes its place at the same size. Corner marks all go through one helper
 * that stacks them over the element in a slightly larger box. Presence marks are painted on a
 * canvas, and their recordings are kept in a static list shared by all dots, which ties that
 * drawing to one thread.
 */
#include "screens/chat/views/pieces/avatars.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "assets/icons.hpp"
#include "screens/chat/people/avatars.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "themes/avatar_cache.hpp"
#include "tk/widget/canvas.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/stack.hpp"
#include "ui/captured_styles.hpp"
#include "ui/colors.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/palette.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// Inclusive: a 56 px avatar still takes the small picture, a 57 px one the large.
constexpr float small_picture_max = 56;  // the cache's small picture serves up to this size
constexpr float initials_scale = 0.36f;
constexpr float presence_large_from = 64;
constexpr float presence_large = 24;
constexpr float presence_small = 17;
// The mark's radius as a share of the dot's: in a 17 px dot 8.5 × 0.647 gives about 5.5, leaving a
// rim of 3 px for the ring colour.
constexpr float presence_mark_scale = 0.647f;
constexpr float badge_side = 18;
constexpr float group_icon_corner = 0.28f;
constexpr float group_glyph_scale = 0.45f;
constexpr float badge_glyph = 10;

// A box of the given side holding the element and a corner decoration.
Element decorated(Element element, float side, Element decoration, Alignment x, Alignment y) {
  // The container fills the whole box so that the alignments can move the decoration to a corner.
  // It comes second in the stack and so lies over the element.
  Element corner = tk::container(std::move(decoration))
                       .width(Length::fill())
                       .height(Length::fill())
                       .align_x(x)
                       .align_y(y);
  return tk::stack<ChatMessage>({std::move(element), std::move(corner)})
      .width(Length::fixed(side))
      .height(Length::fixed(side));
}

// Ignores the theme: the text on the accent colour is the same in light and dark.
tk::TextStyle on_accent(const tk::Theme&) { return {ui::on_accent_text}; }

// The mark for a presence, in a circle of radius r about c, over the colour behind it.
void draw_presence(tk::paint::Frame& f, tk::Point c, float r, tk::Color behind, tk::Color muted, std::uint8_t presence) {
  switch (presence) {
    case 1:
      f.fill(tk::Path().circle(c, r), ui::success_green);
      break;
    case 2: {  // a crescent: the disc with a bite of the colour behind it
      f.fill(tk::Path().circle(c, r), ui::warning_amber);
      // The bite is shifted up and left, leaving the crescent at the lower right. It reaches about
      // 1.36 r from the centre, past the disc but within the ring disc, whose radius is about 1.55
      // r.
      f.fill(tk::Path().circle({c.x - r * 0.45f, c.y - r * 0.45f}, r * 0.72f), behind);
      break;
    }
    case 3: {  // a disc with a bar across
      f.fill(tk::Path().circle(c, r), ui::danger_red);
      // The floor of 1.5 px keeps the bar visible on small dots; it applies below a radius of
      // about 4.2. At 5.5 the bar is 6.6 wide and about 2 high.
      const float w = r * 1.2f, h = std::max(1.5f, r * 0.36f);
      f.fill(tk::Path().rounded_rectangle({c.x - w / 2, c.y - h / 2, w, h}, tk::Radius(h / 2)), behind);
      break;
    }
    // Also catches any value not listed above, so an unknown presence looks offline.
    default: {  // offline or invisible: a ring
      f.fill(tk::Path().circle(c, r), muted);
      f.fill(tk::Path().circle(c, r * 0.5f), behind);
      break;
    }
  }
}

// What a presence dot looks like: its size, its mark and the colours it is drawn in.
struct DotLook {
  tk::Size size;
  std::uint8_t presence = 0;
  std::optional<tk::Color> ring;
  tk::Color behind, muted;
  friend bool operator==(const DotLook&, const DotLook&) = default;
};

// The dots drawn so far. A members list shows the same few looks on every
// frame: each is recorded once and its recording appended from then on.
// For the interface thread.
const tk::paint::Geometry& dot_drawing(const DotLook& look) {
  constexpr std::size_t most_kept = 64;
  static std::vector<std::pair<DotLook, tk::paint::Geometry>> kept;
  for (const auto& [at, drawing] : kept)
    if (at == look) return drawing;
  // Bounds the list: when a new look arrives with 64 kept, all are dropped and those still in use
  // are recorded again as they are next drawn.
  if (kept.size() >= most_kept) kept.clear();
  tk::paint::Frame f(look.size);
  const tk::Point c = f.center();
  const float side = std::min(f.width(), f.height());
  // The ring disc fills the square's inner circle and must come first, since the mark is painted
  // over it.
  if (look.ring) f.fill(tk::Path().circle(c, side / 2), *look.ring);
  draw_presence(f, c, side / 2 * presence_mark_scale, look.behind, look.muted, look.presence);
  kept.emplace_back(look, std::move(f).into_geometry());
  return kept.back().second;
}

}  // namespace

themes::ImageHandle avatar_picture(const records::UserProfile& profile, float size) {
  // An empty handle means the cache has nothing for this person; avatar_view then falls back to
  // the initials.
  auto pictures = themes::avatar_cache_get(avatar_key_for(profile));
  if (!pictures) return {};
  return size <= small_picture_max ? pictures->small : pictures->large;
}

Element avatar_view(const records::UserProfile& profile, float size) {
  return avatar_view(profile, size, avatar_picture(profile, size));
}

Element avatar_view(const records::UserProfile& profile, float size, const themes::ImageHandle& picture) {
  if (picture) return tk::image(toolkit_image(picture)).width(Length::fixed(size)).height(Length::fixed(size));
  // The low three bits of byte 15 of the id give a tone from 0 to 7: a byte of 0x2D gives 5. It
  // depends on the id alone, so a new display name changes the letters but not the colours.
  const std::uint8_t tone = profile.id.bytes[15] & 7;
  return tk::container(Element(label(name_initials(profile.display_name), size * initials_scale, true).center()))
      .width(Length::fixed(size))
      .height(Length::fixed(size))
      .center()
      .style(ui::avatar_initials_style(size, tone));
}

Element presence_dot(float d, ColourOf ring, std::uint8_t presence) {
  // The colours are read from the theme inside the callback, while drawing, so the ring function
  // must own what it captures.
  return tk::canvas([ring = std::move(ring), presence](tk::paint::Frame& f, const tk::Theme& theme) {
           DotLook look{f.size(), presence, std::nullopt, {}, ui::colors_of(theme).text_muted()};
           if (ring) look.ring = ring(theme);
           // Without a ring the cut-outs take the panel colour, which fits only a dot that stands
           // on a panel.
           look.behind = look.ring ? *look.ring : ui::colors_of(theme).panel();
           f.draw(dot_drawing(look));
         })
      .width(Length::fixed(d))
      .height(Length::fixed(d));
}

Element avatar_with_presence(Element avatar, float size, ColourOf ring, std::uint8_t presence) {
  const float d = size >= presence_large_from ? presence_large : presence_small;
  // At size 40 the box is 43 px and the 17 px dot covers its last 17 px each way, reaching 3 px
  // past the avatar.
  return decorated(std::move(avatar), size + 3, presence_dot(d, std::move(ring), presence), Alignment::End,
                   Alignment::End);
}

Element avatar_with_presence(Element avatar, float size, tk::Color ring, std::uint8_t presence) {
  // Wraps the fixed colour in a function that ignores the theme, so both overloads share one path.
  return avatar_with_presence(std::move(avatar), size, [ring](const tk::Theme&) { return ring; }, presence);
}

themes::ImageHandle conversation_icon(const ChatState& state, const Id& conversation) {
  const auto it = state.group_icon_images.find(conversation);
  return it != state.group_icon_images.end() ? it->second.image : nullptr;
}

Element conversation_icon_view(const ChatState& state, const records::Channel& conversation, float size) {
  return conversation_icon_view(conversation, size, conversation_icon(state, conversation.id));
}

Element conversation_icon_view(const records::Channel& conversation, float size, const themes::ImageHandle& picture) {
  if (picture) {
    // Cover fills the square and crops an icon of other proportions. The corners grow with the
    // size: 40 px gives a radius of 11.2.
    return tk::image(toolkit_image(picture))
        .width(Length::fixed(size))
        .height(Length::fixed(size))
        .content_fit(tk::ContentFit::Cover)
        .border_radius(tk::Radius(size * group_icon_corner));
  }
  const std::uint8_t tone = conversation.id.bytes[15] & 7;
  // A group without a name has no initials to show and gets the people glyph instead.
  tk::Text mark = conversation.name.empty() ? icon(assets::icon_users, size * group_glyph_scale)
                                            : label(name_initials(conversation.name), size * initials_scale, true);
  return tk::container(Element(mark.center()))
      .width(Length::fixed(size))
      .height(Length::fixed(size))
      .center()
      .style(ui::initials_color_style(size, tone));
}

Element avatar_open_viewer(const records::UserProfile& profile, Element element) {
  // Without an avatar_url there is nothing to open, so the element gets neither a click nor the
  // pointer cursor.
  if (!profile.avatar_url) return element;
  return tk::mouse_area(std::move(element))
      .on_press(message(MessageTag::open_viewer_single, profile))
      .interaction(tk::Interaction::Pointer);
}

std::function<ChatMessage(tk::Rect)> open_card_beside(const records::UserProfile& profile) {
  // The profile is captured by copy because the callback runs on a later press, when the reference
  // may no longer be valid.
  return [profile](tk::Rect r) {
    return message(MessageTag::open_user_card, ProfileAt{profile, ScreenRect{r.x, r.y, r.width, r.height}});
  };
}

Element author_click_area(const records::UserProfile& profile, Element element) {
  return tk::mouse_area(std::move(element))
      .on_press_bounds(open_card_beside(profile))
      .interaction(tk::Interaction::Pointer);
}

Element avatar_with_count(Element element, float size, std::uint32_t count) {
  // The bare element is 8 px smaller than the decorated one, so a layout that must not shift when
  // the count reaches zero has to reserve that space.
  if (count == 0) return element;
  return decorated(std::move(element), size + 8, count_pill_99(count), Alignment::End, Alignment::Start);
}

// Draws an 18 px disc with the volume glyph at its centre and puts it at the lower left, the side
// opposite the presence dot.
Element corner_badge(Element element, float size) {
  Element badge = tk::container(Element(icon(assets::icon_volume, badge_glyph).style(&on_accent)))
                      .width(Length::fixed(badge_side))
                      .height(Length::fixed(badge_side))
                      .center()
                      .style(&ui::online_dot_style);
  return decorated(std::move(element), size + 8, std::move(badge), Alignment::Start, Alignment::End);
}

}  // namespace tegul::chat::views

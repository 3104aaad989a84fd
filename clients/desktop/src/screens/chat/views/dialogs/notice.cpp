// The information notice: one line a chat handler left for the user, in a
// small card near the bottom of the window until "Entendi". Not modal: the
// screen around it stays usable. Over the media viewer it stands at the top
// of the picture, clear of the viewer's hints and thumbnails at its foot.

#include "screens/chat/text.hpp"
#include "screens/chat/views/conversation/viewer.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/row_button_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float notice_max_width = 620;
constexpr float notice_bottom = 96;
constexpr float notice_below_viewer_bar = 12;

}  // namespace

std::optional<Element> information_notice_overlay(const ChatState& s) {
  if (!s.notice) return std::nullopt;
  Element dismiss = tk::button(Element(label(tr("Entendi"), 13, true)))
                        .padding({4, 12})
                        .style(ui::outlined_row_button_style(6))
                        .on_press(message(MessageTag::close_notice));
  Element row = tk::row<ChatMessage>({plain(*s.notice, 14).width(Length::fill()), std::move(dismiss)})
                    .spacing(16)
                    .align_items(Alignment::Center);
  Element card = tk::container(std::move(row))
                     .id("information-notice")
                     .padding({10, 16})
                     .max_width(notice_max_width)
                     .style(&ui::small_card_style);
  const bool over_viewer = s.media_viewer.has_value();
  return Element(tk::container(std::move(card))
                     .width(Length::fill())
                     .height(Length::fill())
                     .padding(over_viewer ? tk::Padding{media_viewer_top_bar_end() + notice_below_viewer_bar, 0, 0, 0}
                                          : tk::Padding{0, 0, notice_bottom, 0})
                     .align_x(Alignment::Center)
                     .align_y(over_viewer ? Alignment::Start : Alignment::End));
}

}  // namespace tegul::chat::views

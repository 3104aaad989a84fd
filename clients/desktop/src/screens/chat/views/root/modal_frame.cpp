#include "screens/chat/views/root/modal_frame.hpp"

#include <algorithm>
#include <cstdint>

#include "settings/display.hpp"
#include "tk/widget/beside.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/focus_scope.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/opaque.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/captured_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float slide_px = 12;
// The window's own buttons stand in the top bar's height at the top right:
// a centred dialog too tall to leave that band free starts below it.
constexpr float caption_band = 58;

// How far the backdrop has faded in: from the kind's closing entry, else its
// opening entry; fully in without either.
float backdrop_progress(const LayerAnimations& animations, LayerKind kind) {
  for (const ClosingLayer& c : animations.closing) {
    if (c.kind != kind) continue;
    const float t = c.animation.progress;
    return 1.0f - t * t;
  }
  for (const LayerAnimation& a : animations.opening) {
    if (a.kind != kind) continue;
    const float u = 1.0f - a.progress;
    return 1.0f - u * u * u;
  }
  return 1.0f;
}

// The content where the placement puts it, `slide` pixels lower; `chrome`
// while the window draws its own buttons over the screen.
Element placed(Element content, const ModalPlacement& placement, float slide, bool chrome) {
  if (placement.kind == ModalPlacement::Kind::beside) {
    const ScreenRect& a = placement.anchor;
    return tk::beside(std::move(content), tk::Rect{a.x, a.y, a.width, a.height}, placement.first).shift({0, slide});
  }
  tk::Padding padding;
  Alignment x = Alignment::Center, y = Alignment::Center;
  switch (placement.kind) {
    case ModalPlacement::Kind::centered:
      padding = {placement.first + 2 * slide, placement.first, placement.first, placement.first};
      break;
    case ModalPlacement::Kind::inset:
      padding = {placement.first + 2 * slide, placement.second, placement.second, placement.second};
      x = Alignment::Start;
      y = Alignment::Start;
      break;
    case ModalPlacement::Kind::top_center:
      padding = {placement.first + slide, 0, 0, 0};
      y = Alignment::Start;
      break;
    case ModalPlacement::Kind::top_right:
      padding = {placement.second + slide, placement.first, 0, 0};
      x = Alignment::End;
      y = Alignment::Start;
      break;
    case ModalPlacement::Kind::beside: break;
  }
  padding.top = std::max(0.0f, padding.top);
  const bool centred = placement.kind == ModalPlacement::Kind::centered;
  return tk::container(std::move(content))
      .width(Length::fill())
      .height(Length::fill())
      .padding(padding)
      .align_x(x)
      .align_y(y)
      .clear_top(centred && chrome ? std::max(0.0f, caption_band + slide) : 0);
}

}  // namespace

Element modal_frame(const ChatState& state, LayerKind kind, Element content, ChatMessage close,
                    ModalPlacement placement) {
  const float d = backdrop_progress(state.layer_animations, kind);
  const bool rich = settings::display_settings().rich_graphics.load(std::memory_order_relaxed);
  const float e = rich ? animation_progress(state.layer_animations, kind) : d;
  const float s = (1.0f - e) * slide_px;

  ChatMessage press = layer_is_open(state, kind) ? std::move(close) : message(MessageTag::idle_186);
  tk::Container<ChatMessage> fill = tk::container(Element(tk::space())).width(Length::fill()).height(Length::fill());
  if (layer_is_modal(kind)) fill.style(ui::modal_scrim_factor_style(d));
  Element backdrop = tk::mouse_area(Element(fill)).on_press(std::move(press));

  if (layer_is_modal(kind)) content = Element(tk::focus_scope(std::move(content)));
  Element shown = placed(Element(tk::opaque(std::move(content))), placement, s, !state.full_screen);
  return tk::stack<ChatMessage>({std::move(backdrop), std::move(shown)})
      .width(Length::fill())
      .height(Length::fill());
}

}  // namespace tegul::chat::views

// Size watchers.

#include "tk/widget/sensor.hpp"

namespace tk::widget {

Status Sensor::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                      const Rect& viewport) const {
  if (is_redraw(event)) {
    State& s = tree.state<State>();
    if (s.key != key_) {
      s = State{};
      s.key = key_;
    }
    const Rect b = layout.bounds();
    // Shown: drawn in view. (An empty box in view counts, as the area it stands for is there.)
    const bool in_view = b.x < viewport.right() && viewport.x <= b.right() && b.y < viewport.bottom() &&
                         viewport.y <= b.bottom();
    if (!s.shown && in_view) {
      s.shown = true;
      s.size = b.size();
      if (on_show_) shell.publish(on_show_(s.size));
    } else if (s.shown && s.size != b.size()) {
      s.size = b.size();
      if (on_resize_) shell.publish(on_resize_(s.size));
    }
  }
  return SingleChild::update(tree, event, layout, cursor, shell, viewport);
}

}  // namespace tk::widget

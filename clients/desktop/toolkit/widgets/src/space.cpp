// Space.

#include "tk/widget/space.hpp"

namespace tk::widget {

// Sizes an empty box from its width and height settings.
Size Space::layout(Tree&, const Limits& limits, const LayoutContext&) const {
  return limits.width(width_).height(height_).resolve(width_, height_, {});
}

}  // namespace tk::widget

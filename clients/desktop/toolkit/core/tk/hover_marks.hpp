#pragma once
// Beside Tree::hovers_moved: counts, while the cursor shape is looked for
// under the pointer, the widgets that follow the pointer (mouse areas,
// tooltips) found still hovered there. Fewer than after the pointer's last
// move, and a layout moved one away from under it: the runtime moves the
// pointer again where it stands.

#include <cstdint>

namespace tk::hover_marks {

std::uint64_t kept();
void note_kept();

}  // namespace tk::hover_marks

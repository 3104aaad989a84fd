#pragma once
// Every widget of the toolkit. Each also has its own header in tk/widget/,
// for code that needs only one.

#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/opaque.hpp"
#include "tk/widget/rich_text.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/text.hpp"
#include "tk/widget/text_input.hpp"
#include "tk/widget/themer.hpp"
#include "tk/widget/tooltip.hpp"
#include "tk/widget/virtual_list.hpp"

#pragma once
// Every style group of the interface kit in one include, for views that use
// many of them. Each group also has its own header (see README.md).

#include "ui/accent_styles.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/control_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/field_styles.hpp"
#include "ui/mark_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/panel_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"
#include "ui/window_chrome_styles.hpp"

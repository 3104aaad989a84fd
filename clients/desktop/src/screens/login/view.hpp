#pragma once
// The login screen drawn from its state: the sign-in or registration card
// over the backdrop, with the brand mark at the top left. The card stands 96
// pixels from the right edge on windows at least 960 wide and in the middle
// on narrower ones; below 640 pixels of height the form scrolls.

#include "screens/login/login.hpp"
#include "tk/element.hpp"

namespace tegul::login {

using Element = tk::Element<LoginMessage>;

// Width and height are the logical pixels the screen has.
Element login_view(const LoginState& state, float width, float height);

}  // namespace tegul::login

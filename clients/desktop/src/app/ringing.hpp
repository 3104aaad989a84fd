#pragma once
// The ring of an incoming call: it sounds while the chat screen shows an
// invitation that nobody answered yet and no call runs, unless the user is
// in do-not-disturb or muted notifications; it stops when any of that ends.

#include "app/state.hpp"

namespace tegul::app {

// After every update. A ring that could not start is not tried again until
// it stops being wanted.
void ringing_pass(App& app);

}  // namespace tegul::app

// A tiny program that opens the room module beside itself, as the program
// does, and says whether the room library came up with it.
#include <cstdio>

#include "calls/room_library/rooms.hpp"

int main() {
  const bool up = tegul::calls::room_library_available();
  std::printf("%s\n", up ? "room library available" : "room library unavailable");
  std::fflush(stdout);
  tegul::calls::room_library_shut_down();
  return up ? 0 : 1;
}

#pragma once
// Bruno's animated banner, off until ordered (POST "/_fake/animated-art"
// with "on" or "off", or set_animated_art): while on, his public profile
// names the banner and says it animates, and the banner's file (an animated
// GIF of two frames, purple then orange, 300 ms each) is served to a
// signed-in user.

#include <cstdint>
#include <string>

#include "net/records/user.hpp"

namespace tegul::testing {

class FakeTegul;

// The two frames' colours, for tests that look for them on the screen.
inline constexpr std::uint32_t animated_banner_first = 0x6a3093, animated_banner_second = 0xf4a261;

// Where Bruno's banner is served.
std::string animated_banner_path(const FakeTegul& fake);

// Puts the order and the banner's route into the fake's service.
void serve_profile_art(FakeTegul& fake);

// The answer of a public profile: Bruno's names his banner (in its "user"
// member, as the service sends it) while the art is on.
std::string profile_answer(const FakeTegul& fake, const records::PublicProfile& profile);

}  // namespace tegul::testing

#pragma once
// Small services the application offers other parts of the program: the
// texts of unreadable plug-in files, and a member entry for the made-up
// people of the theme preview.

#include <string>
#include <string_view>
#include <vector>

#include "net/records/guild.hpp"
#include "net/records/user.hpp"

namespace tegul::app {

// "módulo do plugin ilegível" in the interface language in force now.
std::string plugin_module_unreadable_error();
// "catálogo de plugins ilegível" in the interface language in force now; the
// cause is for the log, never for the user.
std::string_view plugin_catalogue_unreadable_error(std::string_view cause);
// A server member made of a profile for the theme preview: joined now, no
// nickname and no title.
records::Member demo_profile_entry(const records::UserProfile& profile, bool owner, std::vector<records::Role> roles);

}  // namespace tegul::app

/*
 * Supplies translated error texts and builds a member record stamped with the current time.
 */
#include "app/small_services.hpp"

#include <chrono>
#include <utility>

#include "i18n/tr.hpp"

namespace tegul::app {

std::string plugin_module_unreadable_error() { return i18n::tr("módulo do plugin ilegível"); }

std::string_view plugin_catalogue_unreadable_error(std::string_view) {
  return i18n::tr_view("catálogo de plugins ilegível");
}

records::Member demo_profile_entry(const records::UserProfile& profile, bool owner, std::vector<records::Role> roles) {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // Rounding down keeps the remainder between 0 and 999,999,999 nanoseconds: 12.25 s gives 12 and
  // 250,000,000. Both parts come from one clock reading, so they agree.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  records::Member member;
  member.user = profile;
  member.joined_at.seconds = seconds.count();
  member.joined_at.nanos = static_cast<std::uint32_t>(std::chrono::nanoseconds(since_epoch - seconds).count());
  member.is_owner = owner;
  member.roles = std::move(roles);
  return member;
}

}  // namespace tegul::app

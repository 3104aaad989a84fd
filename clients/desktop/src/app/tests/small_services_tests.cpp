/*
 * Checks the plug-in error texts in Portuguese and English, then the member records built for demo
 * profiles. The error functions take no language argument; they follow the current language, which
 * a scoped object sets.
 */
#include <gtest/gtest.h>

#include "app/small_services.hpp"
#include "i18n/language.hpp"

namespace tegul::app {
namespace {

// The destructor sets Portuguese, not the language found on entry, so an inner scope would leave
// an outer English one in Portuguese.
struct LanguageScope {
  explicit LanguageScope(settings::Language language) { i18n::set_current_language(language); }
  ~LanguageScope() { i18n::set_current_language(settings::Language::pt_br); }
};

TEST(SmallServices, PluginFileErrorsFollowTheLanguageInForce) {
  {
    LanguageScope portuguese(settings::Language::pt_br);
    EXPECT_EQ(plugin_module_unreadable_error(), "módulo do plugin ilegível");
    // The detail passed in does not show in the expected text.
    EXPECT_EQ(plugin_catalogue_unreadable_error("expected value at line 1 column 2"), "catálogo de plugins ilegível");
  }
  LanguageScope english(settings::Language::en);
  EXPECT_EQ(plugin_module_unreadable_error(), "unreadable plug-in module");
  EXPECT_EQ(plugin_catalogue_unreadable_error("trailing characters"), "unreadable plug-in catalog");
}

TEST(SmallServices, DemoMembersJoinNowWithTheirRolesAndOnlyTheFirstOwns) {
  records::UserProfile first;
  first.username = "lia.martins";
  first.display_name = "Lia Martins";
  records::UserProfile second;
  second.username = "bia.souza";
  records::Role role;
  role.name = "Leitores";
  const auto before = std::chrono::system_clock::now();
  const records::Member owner = demo_profile_entry(first, true, {role});
  const records::Member member = demo_profile_entry(second, false, {});
  EXPECT_TRUE(owner.is_owner);
  EXPECT_FALSE(member.is_owner);
  EXPECT_EQ(owner.user, first);
  EXPECT_EQ(owner.roles, std::vector<records::Role>{role});
  EXPECT_FALSE(owner.nickname.has_value());
  EXPECT_FALSE(owner.title.has_value());
  // The cast drops the fraction: a start at 100.9 s gives 100, so a join in that same second, held
  // as 100 plus nanos, still passes.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
  EXPECT_GE(owner.joined_at.seconds, seconds);
  EXPECT_LE(owner.joined_at.seconds, seconds + 60);
  EXPECT_LT(owner.joined_at.nanos, 1'000'000'000u);
}

}  // namespace
}  // namespace tegul::app

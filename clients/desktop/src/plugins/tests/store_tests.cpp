/*
 * These tests cover listing and uninstalling. Most lay plug-in folders out by hand with install(),
 * which goes round the store and so can build broken, linked or hand-edited ones. The listing is
 * worked out from each folder's manifest and state, the shared trust.json and the secrets in the
 * in-memory vault. Uninstalling reaches across the same places, so its tests also check what must
 * survive: other plug-ins, their secrets and anything outside the plug-ins folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store_fixture.hpp"

namespace tegul::plugins {
namespace {

TEST_F(StoreFixture, WithoutAPluginsFolderNothingIsInstalled) {
  auto listing = plugin_store_list(*host);
  ASSERT_TRUE(listing.has_value());
  EXPECT_TRUE(listing->empty());
  // Listing only reads: it must not create the folder it looks for.
  EXPECT_FALSE(fs::exists(host->dir));
}

TEST_F(StoreFixture, ListsOnlyCompletePluginsInIdByteOrder) {
  // Made in another order than the one expected. By byte value digits come before letters and "-"
  // before "1", hence "9z", "a", "a-b", "a1", "b".
  for (const char* id : {"b", "a1", "a", "a-b", "9z"}) install(id, manifest(id));
  install("nowasm", manifest("nowasm"), std::nullopt, false);
  install("named", manifest("other"));              // folder and id differ
  install("broken", manifest("broken", "1", "x"));  // not JSON
  // Spelled out because manifest() can only write api_version 0.
  install("oldapi", R"({"id":"oldapi","name":"x","version":"1","api_version":1,"description":""})");
  install("empty", "");
  // The right name is not enough: here plugin.wasm is a folder, so the plug-in is incomplete.
  fs::create_directories(host->dir / "wasmdir" / "plugin.wasm");
  testing::write_file(host->dir / "wasmdir" / "manifest.json", manifest("wasmdir"));
  testing::write_file(host->dir / "trust.json", "{}");

  auto listing = plugin_store_list(*host);
  // Entries that cannot be used are skipped one by one and do not make the whole listing fail.
  ASSERT_TRUE(listing.has_value()) << listing.error();
  EXPECT_EQ(ids(listing), (std::vector<std::string>{"9z", "a", "a-b", "a1", "b"}));
  // Nothing wrote a state for this plug-in, and a missing state means off.
  EXPECT_FALSE((*listing)[0].enabled);
  EXPECT_FALSE((*listing)[0].revoked);
}

TEST_F(StoreFixture, ValuesFollowTheManifestAndSecretsAreOnlyMarked) {
  install("eco", manifest("eco", "1.0.0", fields),
          R"({"enabled":true,"values":{"style":"curto","token":"in-clear","gone":"x"}})");
  host->secrets->set(plugin_secret_name("eco", "token"), "s3cret");
  // A secret set to empty text counts as not set, so "other" is missing from secrets_set below.
  host->secrets->set(plugin_secret_name("eco", "other"), "");

  auto listing = plugin_store_list(*host);
  ASSERT_TRUE(listing.has_value());
  ASSERT_EQ(listing->size(), 1u);
  const InstalledPlugin& eco = listing->front();
  // Only text fields of the manifest appear: "lang" from its default and "style" from the state.
  // The undeclared "gone" and the token found in the file are both left out.
  EXPECT_EQ(eco.values, (std::map<std::string, std::string>{{"lang", "pt"}, {"style", "curto"}}));
  EXPECT_EQ(eco.secrets_set, (std::set<std::string>{"token"}));
  EXPECT_TRUE(eco.enabled);
  EXPECT_EQ(eco.manifest.fields.size(), 4u);
}

TEST_F(StoreFixture, AnUnreadableStateCountsAsTheDefault) {
  // Both duplicates say true, so taking either one would list the plug-in as on. It comes out off
  // because the repeated key makes the whole file unreadable.
  install("eco", manifest("eco", "1.0.0", fields), R"({"enabled":true,"enabled":true})");
  install("eco2", manifest("eco2"));
  // A folder stands where the state file should be.
  fs::create_directories(host->dir / "eco2" / "state.json");
  // Neither 0xFF nor 0xFE can occur in UTF-8 text.
  install("eco3", manifest("eco3"), "\xff\xfe{}");

  auto listing = plugin_store_list(*host);
  ASSERT_TRUE(listing.has_value());
  ASSERT_EQ(ids(listing), (std::vector<std::string>{"eco", "eco2", "eco3"}));
  for (const InstalledPlugin& p : *listing) EXPECT_FALSE(p.enabled) << p.manifest.id;
  // "lang" falls back to its default, and "style", which has none, to empty text.
  EXPECT_EQ((*listing)[0].values, (std::map<std::string, std::string>{{"lang", "pt"}, {"style", ""}}));
}

TEST_F(StoreFixture, ARevokedVersionIsShownOffAndRevoked) {
  install("eco", manifest("eco", "1.0.0"), R"({"enabled":true})");
  install("mix", manifest("mix", "2.0.0"), R"({"enabled":true})");
  testing::write_file(host->dir / "trust.json",
                      R"({"index_version":3,"revoked":[{"id":"eco","version":"1.0.0"},{"id":"mix","version":"1.0.0"}]})");

  auto listing = plugin_store_list(*host);
  ASSERT_TRUE(listing.has_value());
  ASSERT_EQ(listing->size(), 2u);
  EXPECT_TRUE((*listing)[0].revoked);
  // The file still says enabled; the revocation overrides it in the listing.
  EXPECT_FALSE((*listing)[0].enabled);
  EXPECT_FALSE((*listing)[1].revoked);  // another version of it is revoked, not this one
  EXPECT_TRUE((*listing)[1].enabled);
}

TEST_F(StoreFixture, UninstallDeletesTheSecretsAndTheFolder) {
  install("eco", manifest("eco", "1.0.0", fields));
  install("eco2", manifest("eco2", "1.0.0", fields));
  host->secrets->set(plugin_secret_name("eco", "token"), "a");
  host->secrets->set(plugin_secret_name("eco", "other"), "b");
  // Uninstall picks the secrets to delete from the manifest's secret fields, and "lang" is a text
  // field, so this entry stays although it carries the plug-in's id.
  host->secrets->set(plugin_secret_name("eco", "lang"), "kept");  // no secret field of this name
  host->secrets->set(plugin_secret_name("eco2", "token"), "c");
  ASSERT_TRUE(vault->write("ardosia-plugin", "eco:stale", "old").has_value());

  auto removed = plugin_uninstall(*host, "eco");
  ASSERT_TRUE(removed.has_value()) << removed.error();
  EXPECT_FALSE(fs::exists(host->dir / "eco"));
  EXPECT_FALSE(secret("eco:token"));
  EXPECT_FALSE(secret("eco:other"));
  EXPECT_EQ(secret("eco:lang"), "kept");
  EXPECT_EQ(secret("eco2:token"), "c");
  EXPECT_TRUE(fs::exists(host->dir / "eco2" / "plugin.wasm"));

  // Already gone, or never there: nothing to do.
  EXPECT_TRUE(plugin_uninstall(*host, "eco").has_value());
  EXPECT_TRUE(plugin_uninstall(*host, "never").has_value());
}

TEST_F(StoreFixture, UninstallRefusesWhatCouldReachOutsideThePluginsFolder) {
  // A folder outside, shaped like a plug-in, with a file to lose.
  const fs::path outside = config / "outside";
  fs::create_directories(outside);
  testing::write_file(outside / "manifest.json", manifest("outside", "1.0.0", fields));
  testing::write_file(outside / "keep.txt", "keep");
  install("eco", manifest("eco"));
  host->secrets->set(plugin_secret_name("outside", "token"), "t");
  host->secrets->set(plugin_secret_name("linked", "token"), "t");

  // Some of these could still reach the installed "eco" if taken loosely: "eco/" names the same
  // folder, "Eco" does so where file names ignore case, and the last one, five characters with a
  // zero byte in the middle, reads as "eco" once treated as a C string.
  for (const std::string& id :
       std::vector<std::string>{"../outside", "..", ".", "", "eco/../../outside", outside.string(), "eco/", "Eco",
                                "eco\\x", std::string("eco\0x", 5)}) {
    auto removed = plugin_uninstall(*host, id);
    ASSERT_FALSE(removed.has_value()) << id;
    EXPECT_EQ(removed.error(), "plugin desconhecido") << id;
  }

  // A link in the plug-ins folder to a folder elsewhere, named like the id:
  // refused, and neither the link's target nor the secrets are touched.
  fs::create_directory_symlink(outside, host->dir / "linked");
  // The id now matches the link's name, so a mismatch between folder and manifest cannot be what
  // causes the refusal.
  testing::write_file(outside / "manifest.json", manifest("linked", "1.0.0", fields));
  auto removed = plugin_uninstall(*host, "linked");
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error(), "plugin desconhecido");
  EXPECT_TRUE(fs::is_symlink(host->dir / "linked"));
  EXPECT_EQ(secret("linked:token"), "t");

  // A plain file named like an id is no plug-in folder either.
  testing::write_file(host->dir / "afile", "data");
  EXPECT_FALSE(plugin_uninstall(*host, "afile").has_value());
  EXPECT_TRUE(fs::exists(host->dir / "afile"));

  // A link inside a plug-in folder is removed as a link; its target stays.
  fs::create_directory_symlink(outside, host->dir / "eco" / "escape");
  // The folder is deleted recursively, which must not follow the link into `outside`.
  EXPECT_TRUE(plugin_uninstall(*host, "eco").has_value());
  EXPECT_FALSE(fs::exists(host->dir / "eco"));

  // Checked last, so it covers all the uninstalls above, refused and successful.
  EXPECT_EQ(testing::read_file(outside / "keep.txt"), "keep");
  EXPECT_EQ(secret("outside:token"), "t");
}

TEST_F(StoreFixture, UninstallAndListForgetsOnlyThatPluginsModules) {
  install("eco", manifest("eco"));
  install("eco2", manifest("eco2"));
  // Only the keys matter here, so the modules can be null. "aa" appears under both ids to show
  // that entries are dropped by plug-in id and not by the second part of the key.
  host->modules[{"eco", "aa"}] = nullptr;
  host->modules[{"eco", "bb"}] = nullptr;
  host->modules[{"eco2", "aa"}] = nullptr;

  auto refused = plugin_uninstall_and_list(*host, "../eco");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "plugin desconhecido");
  // A refused uninstall must leave the loaded modules alone too.
  EXPECT_EQ(host->modules.size(), 3u);

  auto listing = plugin_uninstall_and_list(*host, "eco");
  ASSERT_TRUE(listing.has_value()) << listing.error();
  EXPECT_EQ(ids(listing), (std::vector<std::string>{"eco2"}));
  ASSERT_EQ(host->modules.size(), 1u);
  EXPECT_EQ(host->modules.begin()->first.first, "eco2");
}

TEST_F(StoreFixture, ListWithEntriesKeepsTheEntriesAsGiven) {
  install("eco", manifest("eco"));
  std::vector<models::IndexPlugin> entries(2);
  // Deliberately not in alphabetical order and not installed: the entries must come back unsorted
  // and unfiltered, and must not show up among the installed plug-ins.
  entries[0].id = "zeta";
  entries[1].id = "alfa";
  auto [listing, kept] = plugin_list_with_catalogue(*host, entries);
  EXPECT_EQ(ids(listing), (std::vector<std::string>{"eco"}));
  EXPECT_EQ(kept, entries);
}

}  // namespace
}  // namespace tegul::plugins

/*
 * Checks how the outcome of a plugin store job becomes a plugins_changed message, and what the
 * chat screen takes from it. plugin_list_outcome brings a bare listing, a listing with catalogue
 * entries or an error text into one shape, which plugins_changed_message puts in a message. A job
 * that did not finish comes in as a JobError and gets a fixed text. The last test sends such
 * messages through app_update and keeps its own pointer to the chat state, so it sees what the app
 * changed.
 */
#include <gtest/gtest.h>

#include "app/core.hpp"
#include "app_message/payloads.hpp"
#include "screens/chat/state.hpp"

namespace tegul::app {
namespace {

// A given fit becomes the plugin's fit_to_limit hook, which the chat screen later shows as
// max_message_chars. Without one the hook stays unset.
plugins::InstalledPlugin installed(std::string id, bool enabled, std::optional<std::uint64_t> fit) {
  plugins::InstalledPlugin p;
  p.manifest.id = id;
  p.manifest.name = "Plugin " + id;
  if (fit) p.manifest.hooks.fit_to_limit = plugins::FitToLimit{*fit};
  p.enabled = enabled;
  return p;
}

// The result refers into the message's payload, so callers keep the message in a variable while
// they read it.
const PluginsChanged& changed_of(const AppMessage& m) {
  EXPECT_EQ(m.kind, AppMessageKind::plugins_changed);
  return **m.get<PluginsChangedBox>();
}

TEST(PluginMessages, AListingJobThatDidNotFinishSaysThePluginsAreUnavailable) {
  AppMessage m = plugins_changed_message(tl::unexpected(plat::rt::JobError::failed));
  ASSERT_FALSE(changed_of(m).outcome);
  EXPECT_EQ(changed_of(m).outcome.error(), "plugins indisponíveis");
}

TEST(PluginMessages, AFinishedJobsOutcomeGoesInUnchanged) {
  // An error text of the job itself, a bare listing, and a listing with the
  // catalogue's entries.
  AppMessage failed = plugins_changed_message(plugin_list_outcome(plugins::PluginStoreListing(tl::unexpected(std::string("sem acesso")))));
  EXPECT_EQ(changed_of(failed).outcome.error(), "sem acesso");

  AppMessage bare = plugins_changed_message(plugin_list_outcome(plugins::PluginStoreListing(
      std::vector{installed("a", true, std::nullopt), installed("b", false, 900)})));
  ASSERT_TRUE(changed_of(bare).outcome);
  EXPECT_EQ(changed_of(bare).outcome->installed.size(), 2u);
  EXPECT_FALSE(changed_of(bare).outcome->catalogue) << "no catalogue part outside the catalogue and install tasks";

  models::IndexPlugin entry;
  entry.id = "a";
  AppMessage with_entries = plugins_changed_message(plugin_list_outcome(
      std::pair{plugins::PluginStoreListing(std::vector{installed("a", true, std::nullopt)}), std::vector{entry}}));
  ASSERT_TRUE(changed_of(with_entries).outcome->catalogue);
  EXPECT_EQ(changed_of(with_entries).outcome->catalogue->at(0).id, "a");
}

TEST(PluginMessages, TheChatScreenTakesTheListingAndTheRunsAnswer) {
  App app;
  auto chat = std::make_shared<chat::ChatState>();
  // Set beforehand so that the end of the run has something to clear.
  chat->plugin_busy = true;
  app.screen = screen::Chat{chat};

  app_update(app, plugins_changed_message(plugin_list_outcome(plugins::PluginStoreListing(
                      std::vector{installed("a", true, 8000), installed("b", false, std::nullopt)}))));
  ASSERT_EQ(chat->installed_plugins.size(), 2u);
  EXPECT_EQ(chat->installed_plugins[0].id, "a");
  EXPECT_EQ(chat->installed_plugins[0].name, "Plugin a");
  EXPECT_EQ(chat->installed_plugins[0].max_message_chars, 8000u);
  EXPECT_FALSE(chat->installed_plugins[1].enabled);
  // Worked out from the enabled flags: of a (on) and b (off), only a is listed.
  EXPECT_EQ(chat->enabled_plugins, std::vector<std::string>{"a"});

  // A failed listing keeps what the screen had.
  app_update(app, plugins_changed_message(tl::unexpected(plat::rt::JobError::failed)));
  EXPECT_EQ(chat->installed_plugins.size(), 2u);

  chat::PluginRun target;
  target.plugin = "a";
  target.entry = chat::PluginEntry::compose;
  // The run ends in an error, and that must free the screen for another run just as a result
  // would.
  app_update(app, plugin_finished_message(target, chat::PluginError{"o plugin não terminou"}));
  EXPECT_FALSE(chat->plugin_busy);
}

}  // namespace
}  // namespace tegul::app

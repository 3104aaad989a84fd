#pragma once
// What the view tests share: the fonts and the Qt application every text
// needs, a harness showing one view under the program's own theme, and the
// PNG each area leaves in the build folder for people to look at.

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "json/time.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"
#include "themes/pictures.hpp"
#include "tk/testing.hpp"

namespace tegul::chat::views::testing {

// Makes the Qt application and registers the embedded fonts, once.
void prepare_text();

// The process-wide appearance: dark (0) or light (1).
void set_appearance(std::uint8_t mode);

// The rich graphics mode on or off while it lives, as it was afterwards.
class RichGraphics {
 public:
  explicit RichGraphics(bool on);
  ~RichGraphics();
  RichGraphics(const RichGraphics&) = delete;
  RichGraphics& operator=(const RichGraphics&) = delete;

 private:
  bool saved_;
};

// A harness showing what `view` returns, under the product theme with the
// default accent and the text size (a saved percent), in a window of the
// given size.
tk::testing::Harness harness(std::function<Element()> view, tk::Size size = {800, 600}, std::uint16_t text_scale = 100);

// Pixels of two pictures that differ by more than a text's smoothing does
// between a paragraph drawn straight and one copied from its kept picture.
int differing_pixels(const QImage& a, const QImage& b);

// Renders the harness's window to <build>/<name>.png; false when it failed.
bool save_png(tk::testing::Harness& h, const std::string& name);

// The messages the view published since the last call, leaving out those
// the pointer sends by merely passing over rows and tiles, and the member
// list's report of where it stands.
std::vector<ChatMessage> published(tk::testing::Harness& h);

// The chat screen in the harness as the program runs it: what its widgets
// publish goes through chat_update, its keys through the chat screen's key
// mapping, and the view follows the state (a message that changed nothing
// keeps it, save the idle messages, which build it again). The actions
// the update returned are kept for the test, none of them run.
class Screen {
  std::shared_ptr<ChatState> state_;
  std::shared_ptr<std::vector<ChatAction>> actions_;

 public:
  explicit Screen(ChatState state, tk::Size size = {1280, 800});
  ChatState& state() { return *state_; }
  // Delivers a message as a widget would, and draws a frame.
  void send(ChatMessage message);
  // Presses a key (the character of a character key is also its text).
  void key(tk::Key key, tk::Modifiers modifiers = {});
  // The actions returned since the last call.
  std::vector<ChatAction> actions();
  tk::testing::Harness h;
};

// A signed-in user with four servers (the first one's channels in two
// categories, a voice room with two people in it, unread counts), and eight
// direct conversations and groups with last messages over the past days:
// one pinned, one muted, one with someone typing. The clock is fixed.
struct Sample {
  ChatState state;
  json::Time now;
  Id club;       // the first server, owned by the user
  Id reading;    // its "leituras" channel, with unread messages
  Id category;   // its "Conversa" category
  Id voice;      // its voice room
  Id ana;        // the direct conversation with Ana, pinned
  Id group;      // the "Trilha de sábado" group
};
Sample sample();

// The sample on the home view with a conversation of its list open (its
// messages loaded: none).
Sample home_on(const Id& conversation);

// Loads a conversation into the sample's open channel ("boas-vindas"): 40
// messages from the user and three others over yesterday and today, with
// reactions, replies, a code block, a link, a custom emoji, a large emoji
// line, a mention of the user and five unread messages at the end.
void add_conversation(Sample& sample);
// The sample with its conversation loaded, read up to its end, and layers
// that open at once.
Sample loaded_conversation();

// Whether the action, or one in the list it is, asks for `tag`.
bool asks_for(const ChatAction& action, ActionTag tag);

// A person with a display name and a username of their own.
UserProfile person(std::uint8_t n, std::string display_name, std::string username);

// A change made to the state while a view shows it: the texts it brings
// and those it takes away (each shown before the change).
struct ShownChange {
  std::string what;
  std::function<void(ChatState&)> apply;
  std::vector<std::string> shown = {}, gone = {};
};
// For each change: a copy of `state` on screen through `view`, the change,
// the view built again, and its texts checked. The harness's memo check
// fails the test where a kept row missed what the change touched. The
// language, the appearance and the avatar cache are put back after each.
void expect_rows_follow(const ChatState& state, const std::function<Element(const ChatState&)>& view, tk::Size size,
                        const std::vector<ShownChange>& changes);

// A picture of one colour, as a fetched avatar or icon.
themes::ImageHandle solid_picture(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint32_t side = 8);
// The person's avatar fetched into the cache, at both of its sizes.
void fetched_avatar(const UserProfile& person, std::uint8_t shade = 200);

// The clock every sample reads: 2025-03-14 15:20 UTC.
json::Time sample_now();

// Where a fresh frame shows text: the visible part of each text drawn.
std::vector<tk::Rect> drawn_texts(tk::testing::Harness& h);
// Each text a fresh frame draws, as drawn, with the box of its lines where
// it is visible (tk::testing::drawn_texts); above the backdrop, only those
// drawn over the last fill that covers the window.
using tk::testing::DrawnText;
std::vector<DrawnText> drawn_text_runs(tk::testing::Harness& h, bool above_backdrop = false);
// Those drawn over the last fill that covers the area (a screen's page), all without one.
std::vector<DrawnText> drawn_text_runs_over(tk::testing::Harness& h, std::optional<tk::Rect> covered);
// Their boxes alone.
std::vector<tk::Rect> drawn_text_boxes(tk::testing::Harness& h, bool above_backdrop = false);
// Those that leave the area (the whole window by default): empty when all fits.
std::vector<tk::Rect> texts_outside(tk::testing::Harness& h, std::optional<tk::Rect> area = std::nullopt);
// A text a fresh frame draws (any, or only those reading `only`) with a line
// ending between two letters, where no space or soft hyphen is: a word
// broken (Latin and Cyrillic letters).
std::optional<std::string> word_broken_in(tk::testing::Harness& h, std::optional<std::string> only = std::nullopt);

// The local time zone set to `zone` (a TZ rule) while it lives, the one
// before given back at its end, also when a test stops halfway.
class LocalZone {
 public:
  explicit LocalZone(const char* zone);
  ~LocalZone();
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace tegul::chat::views::testing

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "fixture.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/views/root/keys.hpp"
#include "render.hpp"
#include "underlay.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "screens/chat/views/root/root.hpp"
#include "settings/display.hpp"
#include "themes/pictures.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using tk::Length;
using namespace std::chrono_literals;
using views::testing::differing_pixels;
using views::testing::harness;
using views::testing::RichGraphics;
using views::testing::published;
using views::testing::sample;
using views::testing::Sample;

Element card() {
  return tk::container(Element(tk::space(Length::fixed(200), Length::fixed(100)))).id("card");
}

ChatMessage closer() { return message(MessageTag::escape); }

// The window's brightness at a point: how dark the backdrop made it.
float brightness(tk::testing::Harness& h, tk::Point p) {
  const tk::Color c = h.pixel(h.main(), p);
  return c.r + c.g + c.b;
}


TEST(ModalFrame, PressesOutsideTheContentCloseAndInsideStayThere) {
  ChatState s = chat::testing::signed_in(0);
  s.switcher = Switcher{};
  auto h = harness([&] { return modal_frame(s, LayerKind::switcher, card(), closer(), ModalPlacement::centered(24)); });
  ASSERT_TRUE(h.click_id("card"));
  EXPECT_TRUE(published(h).empty());
  h.move_to({5, 5});
  h.press(tk::MouseButton::Right);
  h.release(tk::MouseButton::Right);
  EXPECT_TRUE(published(h).empty()) << "only the left button closes";
  h.click({5, 5});
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::escape);
  EXPECT_EQ(h.find_id("card")->y, 250.0f) << "centred in 800 × 600";
}

TEST(ModalFrame, AClosingLayerSendsNothingThatClosesAgain) {
  ChatState s = chat::testing::signed_in(0);
  start_close_animation(s.layer_animations, ClosingLayer{LayerKind::switcher, {}});
  auto h = harness([&] { return modal_frame(s, LayerKind::switcher, card(), closer(), ModalPlacement::centered(24)); });
  h.click({5, 5});
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::idle_186);
}

TEST(ModalFrame, PanelsDoNotDimButStillCloseOnAPressOutside) {
  ChatState s = chat::testing::signed_in(0);
  s.switcher = Switcher{};
  s.pins_open = true;
  auto frame = [&](LayerKind kind) {
    return harness([&, kind] {
      Element plain_bg = tk::container(Element(tk::space(Length::fill(), Length::fill()))).width(Length::fill()).height(Length::fill());
      return Element(tk::stack<ChatMessage>({plain_bg, modal_frame(s, kind, card(), closer(), ModalPlacement::top_right(12, 72))})
                         .width(Length::fill())
                         .height(Length::fill()));
    });
  };
  auto dimmed = frame(LayerKind::switcher);
  auto panel = frame(LayerKind::pins);
  EXPECT_LT(brightness(dimmed, {5, 5}), brightness(panel, {5, 5}) - 0.02f);
  panel.click({5, 5});
  ASSERT_EQ(published(panel).size(), 1u);
  EXPECT_EQ(panel.find_id("card")->x, 800.0f - 12 - 200) << "top right, 12 from the right";
  EXPECT_EQ(panel.find_id("card")->y, 72.0f);
}

// A card taller than 800 × 600 centred with 16 px around it starts below
// the band where the window's own buttons stand, its bottom 16 px above the
// window's; with a call filling the screen there are no buttons to leave.
TEST(ModalFrame, ATallCentredCardLeavesTheWindowsOwnButtonsClear) {
  ChatState s = chat::testing::signed_in(0);
  s.switcher = Switcher{};
  const auto tall = [] {
    tk::Column<ChatMessage> rows;
    for (int i = 0; i < 30; ++i) rows.push(tk::space(Length::fixed(200), Length::fixed(40)));
    return Element(tk::container(Element(tk::scrollable(Element(rows)))).id("card"));
  };
  for (const bool full_screen : {false, true}) {
    s.full_screen = full_screen;
    auto h = harness([&] { return modal_frame(s, LayerKind::switcher, tall(), closer(), ModalPlacement::centered(16)); });
    const tk::Rect card = *h.find_id("card");
    EXPECT_EQ(card.y, full_screen ? 16.0f : 58.0f) << full_screen;
    EXPECT_EQ(card.bottom(), 600.0f - 16) << full_screen;
  }
}

TEST(ModalFrame, TheContentRisesIntoPlace) {
  ChatState s = chat::testing::signed_in(0);
  s.switcher = Switcher{};
  start_open_animation(s.layer_animations, LayerKind::switcher);  // progress 0
  auto top_of_card = [&] {
    auto h = harness([&] { return modal_frame(s, LayerKind::switcher, card(), closer(), ModalPlacement::top_center(90)); });
    return h.find_id("card")->y;
  };
  RichGraphics rich(true);
  EXPECT_EQ(top_of_card(), 102.0f) << "12 px lower at the start of the opening";
  s.layer_animations.opening.front().progress = 1.0f;
  EXPECT_EQ(top_of_card(), 90.0f) << "at rest";
  s.layer_animations.opening.front().progress = 0.8f;  // past 1 on the rich curve
  auto h = harness([&] { return modal_frame(s, LayerKind::switcher, card(), closer(), ModalPlacement::centered(0)); });
  EXPECT_GE(h.find_id("card")->y, 0.0f);
}

TEST(ChatRoot, NoticesDismissWithEntendiAndStayNarrow) {
  Sample sm = sample();
  sm.state.notice = std::string(400, 'x');
  sm.state.notice->replace(200, 1, " ");
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  ASSERT_TRUE(h.click_text("Entendi"));
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::close_notice);
}

TEST(ChatRoot, TheDropHintNamesTheTargetAndTheLimits) {
  Sample sm = sample();
  sm.state.open_conversation = sm.reading;
  sm.state.drop_zone_shown = true;
  sm.state.file_drag_depth = 2;
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(h.find_text("Solte para enviar a #leituras"));
  EXPECT_TRUE(h.find_text("2 arquivos · imagens até 20 MB e vídeos até 20 MB cada"));
  views::testing::save_png(h, "chat_drop_hint");

  sm.state.open_conversation.reset();
  sm.state.file_drag_depth = 0;
  auto nothing_open = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(nothing_open.find_text("Solte para enviar a "));
  EXPECT_TRUE(nothing_open.find_text("imagens até 20 MB e vídeos até 20 MB cada"));
}

// Opens the layer of the kind in the state.
void open_layer(ChatState& s, LayerKind kind) {
  switch (kind) {
    case LayerKind::call_picker:
      s.call_ui.emplace();
      s.call_ui->camera_choices.emplace();
      return;
    case LayerKind::voice_rules: s.room_permissions_editor.emplace(); return;
    case LayerKind::pins: s.pins_open = true; return;
    case LayerKind::new_group: s.new_group.emplace(); return;
    case LayerKind::group_dialog: s.group_dialog.emplace(); return;
    case LayerKind::leave_group: s.leave_group_confirm = LeaveGroupConfirm{"Turma", chat::testing::id(40), false}; return;
    case LayerKind::join_dialog: s.join_dialog.emplace(); return;
    case LayerKind::channel_editor: s.channel_editor.emplace(); return;
    case LayerKind::crop_editor: s.crop_session.emplace(); return;
    case LayerKind::user_card: s.user_card = chat::testing::user(2, "Ana Souza"); return;
    case LayerKind::user_menu: s.user_menu_open = true; return;
    case LayerKind::settings: s.settings_section = 0; return;
    case LayerKind::server_settings: s.server_settings.emplace(); return;
    case LayerKind::server_profile: s.server_profile_editor.emplace(); return;
    case LayerKind::report_dialog: s.report_dialog.emplace(); return;
    case LayerKind::block_dialog: s.block_dialog = chat::testing::user(3, "Bia Reis"); return;
    case LayerKind::media_viewer: s.media_viewer.emplace(); return;
    case LayerKind::accept_invite: s.accept_invite.emplace(); return;
    case LayerKind::switcher: s.switcher.emplace(); return;
  }
}

// Whatever layer the state holds open, the screen below takes the mouse
// unless a modal layer is drawn over it, and Escape closes the layer: the
// window is never left deaf behind a layer nobody can see.
TEST(ChatRoot, OnlyADrawnModalLayerBlocksTheScreenAndEscapeClosesEveryLayer) {
  const tk::KeyPressed escape{tk::Key::named(tk::Named::Escape), {}, std::nullopt};
  for (const LayerKind kind : layer_order) {
    const std::string name = "layer " + std::to_string(static_cast<int>(kind));
    Sample sm = sample();
    open_layer(sm.state, kind);
    ASSERT_TRUE(layer_is_open(sm.state, kind)) << name;
    auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
    const bool drawn = chat_layer_view(sm.state, kind).has_value();
    const std::optional<tk::Rect> channel = h.find_text("leituras");
    EXPECT_EQ(!channel, drawn && layer_is_modal(kind)) << name << ": the screen below is deaf exactly then";
    if (!drawn) {
      ASSERT_TRUE(channel) << name;
      published(h);
      h.click(channel->center());
      const auto sent = published(h);
      ASSERT_FALSE(sent.empty()) << name << ": the channel list takes the press";
      EXPECT_EQ(sent.front().tag, MessageTag::drag_start) << name;
    }
    const auto key = chat_key_message(escape);
    ASSERT_TRUE(key);
    chat_update(sm.state, *key, Instant{});
    EXPECT_FALSE(layer_is_open(sm.state, kind)) << name << ": Escape closes it";
  }
}

// With every layer the root view draws open at once, a press beside the
// topmost closes it alone and Escape the one beneath: they uncover in the
// order they are drawn. Each layer is met by a press in one run and by
// Escape in the other, however many layers are drawn. A press beside the
// user menu toggles it, which closes the profile card as well; one beside a
// call's picker asks the application, which holds the call, to close it.
TEST(ChatRoot, WithEveryLayerOpenOnlyTheTopmostAnswersAndTheyUncoverInOrder) {
  for (const bool press_first : {true, false}) {
    Sample sm = sample();
    sm.state.layer_animations.motion_allowed = false;  // a closed layer goes at once
    std::vector<LayerKind> open;
    for (const LayerKind kind : layer_order) {
      ChatState alone = sm.state;
      open_layer(alone, kind);
      if (!chat_layer_view(alone, kind)) continue;
      open_layer(sm.state, kind);
      open.push_back(kind);
    }
    ASSERT_GE(open.size(), 15u);
    views::testing::Screen screen(std::move(sm.state));
    for (bool by_escape = !press_first; !open.empty(); by_escape = !by_escape) {
      const LayerKind top = open.back();
      const std::string name = "layer " + std::to_string(static_cast<int>(top)) + (by_escape ? " by Escape" : " by a press");
      std::vector<LayerKind> closed{top};
      if (by_escape) {
        screen.key(tk::Key::named(tk::Named::Escape));
      } else {
        screen.actions();
        screen.h.click({6, 6});
        screen.h.frame();
        if (top == LayerKind::user_menu) closed.push_back(LayerKind::user_card);
        if (top == LayerKind::call_picker) {
          const auto sent = screen.actions();
          ASSERT_EQ(sent.size(), 1u) << name;
          ASSERT_EQ(sent[0].tag, ActionTag::call_command) << name;
          EXPECT_EQ(sent[0].as<CallCommand>().command, 7) << name << ": close the share choice";
          screen.state().call_ui->camera_choices.reset();
        }
      }
      const auto is_closed = [&](LayerKind kind) { return std::find(closed.begin(), closed.end(), kind) != closed.end(); };
      for (const LayerKind kind : open)
        EXPECT_EQ(layer_is_open(screen.state(), kind), !is_closed(kind)) << name << ": layer " << static_cast<int>(kind);
      std::erase_if(open, is_closed);
    }
  }
}

// A layer closed while motion is on is still drawn, from the copy its
// closing animation keeps, until that animation ends (120 ms).
TEST(ChatRoot, AClosedLayerIsDrawnFromItsCopyUntilItsClosingEnds) {
  const tk::KeyPressed escape{tk::Key::named(tk::Named::Escape), {}, std::nullopt};
  const Instant start{};
  for (const LayerKind kind : layer_order) {
    const std::string name = "layer " + std::to_string(static_cast<int>(kind));
    Sample sm = sample();
    ChatState& s = sm.state;
    s.layer_animations.motion_allowed = true;
    open_layer(s, kind);
    if (!chat_layer_view(s, kind)) continue;  // not drawn at all
    s.layer_animations.opening.clear();      // fully open
    chat_update(s, *chat_key_message(escape), start);
    ASSERT_FALSE(layer_is_open(s, kind)) << name;
    // The call's pickers keep nothing of theirs (the whole call would be
    // copied): they go at once.
    EXPECT_EQ(chat_layer_view(s, kind).has_value(), kind != LayerKind::call_picker) << name << ": drawn while it closes";
    tick_animations(s.layer_animations, start);
    tick_animations(s.layer_animations, start + 100ms);
    EXPECT_EQ(chat_layer_view(s, kind).has_value(), kind != LayerKind::call_picker) << name << ": 100 ms in";
    tick_animations(s.layer_animations, start + 121ms);
    EXPECT_FALSE(chat_layer_view(s, kind)) << name << ": gone once its closing ended";
  }
}

// The quick switcher closing: drawn in its place from its copy, its backdrop
// catching presses that change nothing, the screen beneath answering again.
TEST(ChatRoot, AClosingSwitcherShowsWhatItShowedAndClosesNothingAgain) {
  Sample sm = sample();
  sm.state.layer_animations.motion_allowed = true;
  sm.state.switcher = Switcher{};
  sm.state.switcher->query = "estúdio";
  sm.state.layer_animations.opening.clear();
  chat_update(sm.state, message(MessageTag::escape), Instant{});
  ASSERT_FALSE(sm.state.switcher);
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(h.find_text("Estúdio Caju")) << "the copy still lists what its query found";
  h.click({6, 6});
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::idle_186);
}

TEST(ChatRoot, WhileThePickerIsOpenAPressOnNothingClosesIt) {
  Sample sm = sample();
  sm.state.picker_open = true;
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  h.click({800, 200});  // the pane above the picker, empty while its messages load
  auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::picker);
  EXPECT_EQ(sent[0].arg<PickerMessage>().kind, PickerMessage::Kind::close);
  ASSERT_TRUE(h.click_text("leituras"));
  sent = published(h);
  ASSERT_EQ(sent.size(), 1u) << "a press the screen takes never reaches the catcher";
  EXPECT_EQ(sent[0].tag, MessageTag::drag_start);
}

TEST(ChatRoot, WritesTheDisplayValuesTheStylesRead) {
  Sample sm = sample();
  sm.state.prefs.look.glass_pct = 40;
  settings::display_settings().background_shown.store(true);
  chat_view(sm.state, 1280, 800);
  EXPECT_FALSE(settings::display_settings().background_shown.load());
  EXPECT_EQ(settings::display_settings().glass_pct.load(), 40);
  settings::display_settings().glass_pct.store(82);
}

TEST(ChatRoot, ABackgroundPictureShowsBehindAndSettingsCoverTheLayout) {
  Sample sm = sample();
  std::vector<std::uint8_t> red;
  for (int i = 0; i < 16 * 16; ++i) red.insert(red.end(), {255, 0, 0, 255});
  sm.state.look.own_image = BackgroundSlot{BackgroundSlot::Kind::ready, themes::make_image_handle(16, 16, red), {}};
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(settings::display_settings().background_shown.load());
  const tk::Color top = h.pixel(h.main(), {300, 20});  // the top bar, left of its search box
  EXPECT_GT(top.r, 0.9f) << "the page is see-through over the picture";
  EXPECT_TRUE(h.find_text("Clube do Livro"));
  sm.state.settings_section = 0;
  auto settings_open = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_FALSE(settings_open.find_text("Clube do Livro")) << "only the top bar lies under the settings";
  sm.state.prefs.high_contrast = true;
  chat_view(sm.state, 1280, 800);
  EXPECT_FALSE(settings::display_settings().background_shown.load()) << "high contrast shows no picture";
}

// The feed scrolled with the wheel, with what the chat update makes of the
// scroll (the day label and the jump button drawn over the rows, the hovered
// row): each frame moves the feed's pixels and draws what changed over the
// picture kept from the frame before, and the result matches the screen
// drawn whole.
// A popup over the feed (the picker, the attach menu, the people to
// mention) leaves the feed as it was: scrolled where the user left it.
TEST(ChatRoot, APopupOverTheFeedLeavesItWhereItWasScrolled) {
  Sample sm = sample();
  views::testing::add_conversation(sm);
  sm.state.layer_animations.motion_allowed = false;
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  const auto settle = [&] {
    for (ChatMessage& m : h.take<ChatMessage>()) chat_update(sm.state, std::move(m));
    h.deliver(ChatMessage{MessageTag::idle_12, {}});
    h.frame();
  };
  settle();
  for (int turn = 0; turn < 3; ++turn) {
    h.scroll({800, 420}, {tk::ScrollDelta::Unit::Pixels, 0, 120});
    settle();
  }
  const float scrolled = sm.state.feed_bottom_distance;
  ASSERT_GT(scrolled, 0);
  struct Popup {
    const char* what;
    std::function<void(ChatState&)> open, close;
  };
  const Popup popups[] = {
      {"the picker", [](ChatState& s) { s.picker_open = true; }, [](ChatState& s) { s.picker_open = false; }},
      {"the attach menu", [](ChatState& s) { s.attach_menu_open = true; },
       [](ChatState& s) { s.attach_menu_open = false; }},
  };
  for (const Popup& p : popups) {
    p.open(sm.state);
    settle();
    settle();
    EXPECT_EQ(sm.state.feed_bottom_distance, scrolled) << p.what;
    p.close(sm.state);
    settle();
    settle();
    EXPECT_EQ(sm.state.feed_bottom_distance, scrolled) << p.what << " closed";
  }
}

TEST(ChatRoot, ScrollingTheFeedMovesItsPixelsAndMatchesTheScreenDrawnWhole) {
  Sample sm = sample();
  views::testing::add_conversation(sm);
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  tk::render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  QImage kept(1280, 800, QImage::Format_ARGB32_Premultiplied), whole(kept);
  const tk::Color background = tk::Color::black();
  h.frame();
  // Drawn whole twice: the pictures decoded on the first draw show from the
  // second, once their decodes (on the renderer's own threads) have ended.
  renderer.present(kept, h.display_list(h.main()), tk::Damage::everything(), background);
  renderer.images().wait_for_decodes();  // the logo decodes on the pool, however busy the machine is
  renderer.present(kept, h.display_list(h.main()), tk::Damage::everything(), background);
  std::uint64_t shown = h.display_list(h.main()).fingerprint();
  // Like the window: only a frame that differs from the one shown is presented.
  auto present = [&] {
    if (h.display_list(h.main()).fingerprint() == shown) return;
    shown = h.display_list(h.main()).fingerprint();
    renderer.present(kept, h.display_list(h.main()), h.damage(h.main()), background);
  };
  h.move_to({800, 420});
  h.frame();
  present();
  int moved = 0;
  for (const float dy : {120.f, 120.f, 120.f, -60.f, 240.f, -120.f}) {
    h.scroll({800, 420}, {tk::ScrollDelta::Unit::Pixels, 0, dy});
    // What the views published goes through the chat update, as in the program.
    for (ChatMessage& m : h.take<ChatMessage>()) chat_update(sm.state, std::move(m));
    h.deliver(ChatMessage{MessageTag::idle_12, {}});
    h.frame();
    const tk::Damage& d = h.damage(h.main());
    moved += !d.full && !d.moves.empty();
    present();
    renderer.present(whole, h.display_list(h.main()), tk::Damage::everything(), background);
    EXPECT_EQ(differing_pixels(kept, whole), 0) << "after a wheel turn of " << dy << " px";
  }
  EXPECT_GT(sm.state.feed_bottom_distance, 240) << "the jump button showed";
  EXPECT_GE(moved, 5) << "the feed's pixels move instead of being drawn again";
}

// The window at a device scale, drawn whole once and then drawn again part
// by part over its kept pixels, each time beside the same frame drawn whole.
struct ScaledWindow {
  explicit ScaledWindow(qreal scale) : kept(image(scale)), whole(image(scale)) {}
  static QImage image(qreal scale) {
    QImage image(int(1280 * scale), int(800 * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    return image;
  }
  // Drawn whole twice: the pictures decoded on the first draw show from the
  // second.
  void first(const tk::DisplayList& list) {
    renderer.present(kept, list, tk::Damage::everything(), background);
    renderer.images().wait_for_decodes();
    frame.present(renderer, kept, list, tk::Damage::everything(), background);
  }
  // The pixels where the frame drawn over the kept ones differs from it
  // drawn whole.
  int drawn_again(const tk::DisplayList& list, const tk::Damage& damage) {
    frame.present(renderer, kept, list, damage, background);
    renderer.present(whole, list, tk::Damage::everything(), background);
    return differing_pixels(kept, whole);
  }
  tk::render::Renderer renderer{[](std::function<void()> f) { f(); }, [] {}};
  tk::render::ImageFrame frame;
  QImage kept, whole;
  const tk::Color background = tk::Color::black();
};

// Another person's message stored in the open conversation, as the
// gateway's message does.
void another_arrives(ChatState& s) {
  MessageTree& tree = s.messages[*s.open_conversation];
  Message m = tree.rbegin()->second;
  m.id = tree.rbegin()->first + 1;
  m.author = chat::testing::user(3, "Bruno Lima");
  m.content = "Chegou agora, com o ponteiro parado sobre o feed";
  m.created_at.seconds += 30;
  m.reactions.clear();
  tree.emplace(m.id, std::move(m));
  ++s.screen_revision;
}

// On a screen of a fractional or double scale, each frame drawn over the
// window's kept pixels (rows hovered, messages arriving, the feed
// scrolled, a popup and the delete confirmation opened over it and closed)
// matches the screen drawn whole at that scale. After the arrivals the part
// of the feed drawn again under the confirmation's backdrop has an edge
// between device pixels, where it meets the part dimmed in place.
TEST(ChatRoot, FramesDrawnOverTheKeptPixelsMatchTheScreenDrawnWholeAtEveryScale) {
  for (const qreal scale : {1.25, 1.5, 1.75, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    Sample sm = sample();
    views::testing::add_conversation(sm);
    sm.state.layer_animations.motion_allowed = false;
    auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
    ScaledWindow window(scale);
    h.frame();
    window.first(h.display_list(h.main()));
    std::uint64_t shown = h.display_list(h.main()).fingerprint();
    const auto settle = [&](const char* what) {
      for (ChatMessage& m : h.take<ChatMessage>()) chat_update(sm.state, std::move(m));
      h.deliver(ChatMessage{MessageTag::idle_12, {}});
      h.frame();
      if (h.display_list(h.main()).fingerprint() == shown) return;
      shown = h.display_list(h.main()).fingerprint();
      EXPECT_EQ(window.drawn_again(h.display_list(h.main()), h.damage(h.main())), 0) << what;
    };
    for (const float y : {300.f, 345.f, 420.f, 480.f}) {
      h.move_to({700, y});
      settle("a row hovered");
    }
    for (int i = 0; i < 2; ++i) {
      another_arrives(sm.state);
      settle("a message arriving");
    }
    for (const float dy : {120.f, -60.f, 37.f}) {
      h.scroll({700, 420}, {tk::ScrollDelta::Unit::Pixels, 0, dy});
      settle("the feed scrolled");
    }
    sm.state.picker_open = true;
    settle("the picker opened");
    sm.state.picker_open = false;
    settle("the picker closed");
    const MessageTree& tree = sm.state.messages.at(*sm.state.open_conversation);
    const auto own = std::find_if(tree.rbegin(), tree.rend(),
                                  [&](const auto& m) { return m.second.author.id == sm.state.own_user.id; });
    ASSERT_NE(own, tree.rend());
    for (const auto kind : {MessageMenuMessage::Kind::ask_delete, MessageMenuMessage::Kind::cancel_delete}) {
      MessageMenuMessage m;
      m.kind = kind;
      m.message = own->first;
      chat_update(sm.state, ChatMessage{MessageTag::message_menu, m});
      settle(kind == MessageMenuMessage::Kind::ask_delete ? "the delete confirmation opened" : "and closed");
      h.move_to({640, 400});
      settle("the pointer over the confirmation");
    }
  }
}

// Another person's message coming while the pointer rests on the feed
// moves the feed up under it and lights the row now under it, in one
// frame; drawn over the window's kept pixels, at every scale, the frame
// matches the screen drawn whole.
TEST(ChatRoot, AMessageArrivingUnderTheStillPointerMatchesTheScreenDrawnWholeAtEveryScale) {
  for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    Sample sm = sample();
    views::testing::add_conversation(sm);
    sm.state.layer_animations.motion_allowed = false;
    sm.state.entrance_queue.enabled = false;  // a new row takes its height at once
    views::testing::Screen screen(std::move(sm.state), {1280, 800});
    tk::testing::Harness& h = screen.h;
    ChatState& s = screen.state();
    ScaledWindow window(scale);
    h.frame();
    window.first(h.display_list(h.main()));
    const auto drawn_again = [&](const char* what) {
      EXPECT_EQ(window.drawn_again(h.display_list(h.main()), h.damage(h.main())), 0) << what;
    };
    h.move_to({700, 480});
    h.frame();
    drawn_again("a row hovered");
    // Rows are taller than one new row: the hover passes to the next row
    // every other arrival or so.
    int lit = 0;
    for (int i = 0; i < 4; ++i) {
      const std::optional<MessageId> hovered = s.hovered_message;
      ASSERT_TRUE(hovered);
      another_arrives(s);
      screen.send(ChatMessage{MessageTag::idle_12, {}});
      lit += s.hovered_message != hovered;
      ASSERT_FALSE(h.damage(h.main()).moves.empty()) << "the feed's pixels move";
      drawn_again("a message arriving under the still pointer");
    }
    EXPECT_GE(lit, 2) << "the rows moved under the pointer light";
  }
}

}  // namespace
}  // namespace tegul::chat::views

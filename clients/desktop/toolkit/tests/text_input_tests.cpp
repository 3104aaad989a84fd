// The single-line text input: editing by keys and mouse, clipboard, secure
// fields, input methods, focus operations and the blinking caret.

#include <gtest/gtest.h>

#include <limits>

#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;
using namespace std::chrono_literals;

struct Edited {
  std::string value;
};
struct Submitted {};
struct Focus {};
// The program puts a value of its own in the field.
struct Replaced {
  std::string value;
};
using Msg = std::variant<Edited, Submitted, Focus, Replaced>;

struct Field {
  std::string value;
  int submits = 0;
  bool secure = false;
  bool enabled = true;
};

// A program with one controlled field (and room around it to click into).
Application<Field, Msg> field_app(Field start) {
  Application<Field, Msg> app;
  app.boot = [start] {
    window::Settings s;
    s.size = {400, 200};
    return std::pair{start, window::open(s).discard<Msg>()};
  };
  app.update = [](Field& f, Msg m) -> Task<Msg> {
    if (auto* e = std::get_if<Edited>(&m)) f.value = e->value;
    if (auto* r = std::get_if<Replaced>(&m)) f.value = r->value;
    if (std::holds_alternative<Submitted>(m)) ++f.submits;
    if (std::holds_alternative<Focus>(m)) return widget::focus("field");
    return {};
  };
  app.view = [](Field& f, WindowId) -> Element<Msg> {
    auto input = text_input<Msg>("Escreva algo", f.value).id("field").secure(f.secure).on_submit(Submitted{});
    if (f.enabled) input.on_input([](std::string v) { return Msg{Edited{std::move(v)}}; });
    return container<Msg>(
               column<Msg>({input.into(), button<Msg>(text("focus")).on_press(Focus{})}).spacing(10).width(Length::fill()))
        .padding(20);
  };
  return app;
}

struct Typing : ::testing::Test {
  tk::testing::Harness h{field_app({})};
  // The last value the program received.
  std::string value() {
    for (auto& m : h.take<Msg>())
      if (auto* e = std::get_if<Edited>(&m)) last.value = e->value;
    return last.value;
  }
  void key(Named k, Modifiers m = {}) {
    h.press_key(Key::named(k), m);
    h.release_key(Key::named(k), m);
  }
  void ctrl(const char* c, bool shift = false) {
    Modifiers m;
    m.ctrl = true;
    m.shift = shift;
    h.press_key(Key::character(c), m);
  }
  Rect box() { return *h.find_id("field"); }
  Field last;
};

Modifiers shift() {
  Modifiers m;
  m.shift = true;
  return m;
}
Modifiers ctrl_mods(bool shift = false) {
  Modifiers m;
  m.ctrl = true;
  m.shift = shift;
  return m;
}

TEST_F(Typing, KeysEditTheValueAndEnterSubmitsWithoutALineBreak) {
  h.click(box().center());
  h.type_text("olá mundo");
  EXPECT_EQ(value(), "olá mundo");
  struct Step {
    std::vector<std::pair<Named, Modifiers>> keys;
    std::string then_type;
    std::string expected;
  };
  const Step steps[] = {
      {{{Named::Backspace, {}}}, "", "olá mund"},
      {{{Named::Home, {}}}, ">", ">olá mund"},
      // One step over "á" moves past both of its bytes.
      {{{Named::ArrowRight, {}}, {Named::ArrowRight, {}}, {Named::ArrowRight, {}}}, "!", ">olá! mund"},
      {{{Named::Delete, {}}}, "", ">olá!mund"},
      {{{Named::End, {}}, {Named::Backspace, ctrl_mods()}}, "", ">olá!"},
      {{{Named::ArrowLeft, shift()}, {Named::ArrowLeft, shift()}}, "?", ">ol?"},
      {{{Named::Home, {}}, {Named::Delete, {}}}, "", "ol?"},
  };
  for (const auto& s : steps) {
    for (auto [k, m] : s.keys) key(k, m);
    if (!s.then_type.empty()) h.type_text(s.then_type);
    EXPECT_EQ(value(), s.expected);
  }
  EXPECT_EQ(h.press_key(Key::named(Named::Enter)), Status::Captured);
  EXPECT_EQ(value(), "ol?");  // no line break, ever
  int submits = 0;
  h.take_messages();
  h.press_key(Key::named(Named::Enter));
  for (auto& m : h.take<Msg>()) submits += std::holds_alternative<Submitted>(m);
  EXPECT_EQ(submits, 1);
}

// When the program replaces the value, a caret that stood at the end of
// the old one stands at the end of the new one, and typing goes on there; a
// caret elsewhere keeps its place.
TEST_F(Typing, AValueTheProgramPutsInKeepsACaretAtTheEndAtItsEnd) {
  h.click(box().center());
  h.type_text("ola mundo");
  EXPECT_EQ(value(), "ola mundo");
  h.deliver(Msg{Replaced{"Olá, mundo inteiro"}});
  h.frame();
  h.type_text("!");
  EXPECT_EQ(value(), "Olá, mundo inteiro!");

  key(Named::Home);
  h.deliver(Msg{Replaced{"Bom dia"}});
  h.frame();
  h.type_text(">");
  EXPECT_EQ(value(), ">Bom dia");
}

// Backspace, Delete and the arrows take what a reader sees as one
// character, never a piece of it.
TEST_F(Typing, KeysTakeWholeCharactersNeverHalfOfOne) {
  struct Case {
    const char* name;
    std::string before, one;  // "a", then these, then "b"; `one` is taken
  };
  const Case cases[] = {
      {"flag", "", "\U0001F1E7\U0001F1F7"},
      {"second flag of two", "\U0001F1E7\U0001F1F7", "\U0001F1F5\U0001F1F9"},
      {"flag after an emoji", "\U0001F44D", "\U0001F1E7\U0001F1F7"},
      {"accent after its letter", "", "e\u0301"},
      {"family joined by joiners", "", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
      {"thumb with a skin tone", "", "\U0001F44D\U0001F3FD"},
      {"syllable of three jamo", "", "\u1112\u1161\u11AB"},
  };
  h.click(box().center());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kept = "a" + c.before + "b";
    h.set_clipboard("a" + c.before + c.one + "b");
    ctrl("a");
    ctrl("v");
    key(Named::End);
    key(Named::ArrowLeft);
    key(Named::Backspace);
    EXPECT_EQ(value(), kept);
    ctrl("a");
    ctrl("v");
    key(Named::End);
    key(Named::ArrowLeft);
    key(Named::ArrowLeft);
    key(Named::Delete);
    EXPECT_EQ(value(), kept);
    key(Named::End);
    key(Named::ArrowLeft);
    key(Named::ArrowLeft, shift());
    ctrl("c");
    EXPECT_EQ(h.clipboard(), c.before.empty() ? "a" : c.before);
  }
}

TEST_F(Typing, TheFieldIsFoundByItsPlaceholderEvenWhenFilled) {
  auto found = h.find_text("Escreva algo");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, box());
  ASSERT_TRUE(h.click_text("Escreva algo"));
  h.type_text("abc");
  EXPECT_EQ(value(), "abc");
  EXPECT_EQ(h.find_text("Escreva algo"), box());
}

TEST_F(Typing, SelectAllCopyCutAndPasteUseTheClipboard) {
  h.click(box().center());
  h.type_text("one two");
  ctrl("a");
  ctrl("c");
  EXPECT_EQ(h.clipboard(), "one two");
  key(Named::End);
  key(Named::ArrowLeft, ctrl_mods(true));  // select "two"
  ctrl("x");
  EXPECT_EQ(h.clipboard(), "two");
  EXPECT_EQ(value(), "one ");
  h.press_key(Key::character("v"), ctrl_mods());
  EXPECT_EQ(value(), "one two");
  // Pasted line breaks become spaces: the field stays one line.
  h.set_clipboard("three\nfour\r\nfive");
  h.press_key(Key::character("v"), ctrl_mods());
  EXPECT_EQ(value(), "one twothree four five");
  // The older keys do the same: Ctrl+Insert copies, Shift+Delete cuts,
  // Shift+Insert pastes.
  key(Named::ArrowLeft, ctrl_mods(true));  // select "five"
  key(Named::Insert, ctrl_mods());
  EXPECT_EQ(h.clipboard(), "five");
  EXPECT_EQ(value(), "one twothree four five");
  key(Named::ArrowLeft, ctrl_mods(true));  // and "four "
  key(Named::Delete, shift());
  EXPECT_EQ(h.clipboard(), "four five");
  EXPECT_EQ(value(), "one twothree ");
  key(Named::Insert, shift());
  key(Named::Insert, shift());
  EXPECT_EQ(value(), "one twothree four fivefour five");
}

TEST(TypingSecure, ASecureFieldShowsNothingAndCopiesNothing) {
  Field start;
  start.secure = true;
  tk::testing::Harness h(field_app(start));
  h.click(h.find_id("field")->center());
  h.type_text("segredo");
  h.take_messages();
  Modifiers ctrl;
  ctrl.ctrl = true;
  h.press_key(Key::character("a"), ctrl);
  h.press_key(Key::character("c"), ctrl);
  EXPECT_FALSE(h.clipboard());
  h.press_key(Key::character("x"), ctrl);
  EXPECT_TRUE(h.take_messages().empty());  // cutting would delete: nothing happens
  // What is drawn is bullets, never the value.
  h.frame();
  for (auto& c : h.display_list(h.main()).commands())
    if (auto* t = std::get_if<draw::Text>(&c)) EXPECT_EQ(t->paragraph.shaped()->text().find("segredo"), std::string::npos);
  EXPECT_TRUE(h.input_method(h.main())->secure);
}

TEST_F(Typing, MousePlacesTheCaretDragsSelectionsAndPicksWordsAndAll) {
  h.click(box().center());
  h.type_text("alpha beta gamma");
  value();
  Rect b = box();
  // A press at the far left puts the caret at the start.
  h.click({b.x + 2, b.center().y});
  h.type_text("#");
  EXPECT_EQ(value(), "#alpha beta gamma");
  // A drag from the start to the far right selects everything.
  h.advance(1s);
  h.move_to({b.x + 2, b.center().y});
  h.press(MouseButton::Left);
  h.move_to({b.right() - 2, b.center().y});
  h.release(MouseButton::Left);
  h.type_text("x");
  EXPECT_EQ(value(), "x");
  h.type_text(" hello world");
  value();
  h.advance(1s);
  // Two presses pick the word under the cursor, three everything.
  auto word_at = [&](float x) {
    h.advance(1s);
    h.click({x, b.center().y});
    h.advance(100ms);
    h.click({x, b.center().y});
  };
  word_at(b.x + 5 + 40);  // inside "hello"
  h.type_text("HI");
  EXPECT_EQ(value(), "x HI world");
  h.advance(1s);
  h.click({b.x + 40, b.center().y});
  h.advance(100ms);
  h.click({b.x + 40, b.center().y});
  h.advance(100ms);
  h.click({b.x + 40, b.center().y});
  h.type_text("all");
  EXPECT_EQ(value(), "all");
}

TEST_F(Typing, InputMethodsComposeAtTheCaretAndCommit) {
  h.click(box().center());
  h.type_text("ab");
  key(Named::ArrowLeft);
  value();
  // Composing shows the text but does not change the value.
  EXPECT_EQ(h.preedit("にほ", 3), Status::Captured);
  EXPECT_TRUE(h.take_messages().empty());
  h.frame();
  bool shown = false;
  for (auto& c : h.display_list(h.main()).commands())
    if (auto* t = std::get_if<draw::Text>(&c)) shown |= t->paragraph.shaped()->text() == "aにほb";
  EXPECT_TRUE(shown);
  // The caret, inside the composition, is what the input method is told.
  auto im = h.input_method(h.main());
  ASSERT_TRUE(im);
  Rect b = box();
  EXPECT_GT(im->caret.x, b.x);
  EXPECT_LT(im->caret.right(), b.right());
  EXPECT_GE(im->caret.y, b.y);
  // Keys belong to the input method while it composes.
  EXPECT_EQ(h.press_key(Key::named(Named::Backspace)), Status::Captured);
  EXPECT_TRUE(h.take_messages().empty());
  h.commit("日本");
  EXPECT_EQ(value(), "a日本b");
  h.type_text("!");
  EXPECT_EQ(value(), "a日本!b");
  // An empty commit ends a composition without inserting anything.
  h.preedit("x");
  h.commit("");
  EXPECT_EQ(value(), "a日本!b");
  // A composition replaces the selection, as typing does.
  ctrl("a");
  h.preedit("か");
  EXPECT_EQ(value(), "");
}

TEST_F(Typing, FocusFollowsOperationsClicksAndEscapeAcrossRebuilds) {
  EXPECT_FALSE(h.focused());
  EXPECT_EQ(h.press_key(Key::character("a"), {}, "a"), Status::Ignored);
  ASSERT_TRUE(h.click_text("focus"));  // a task focuses the field by its id
  EXPECT_EQ(h.focused(), "field");
  h.type_text("kept");  // each keystroke rebuilds the view: the focus stays
  EXPECT_EQ(value(), "kept");
  EXPECT_EQ(h.focused(), "field");
  EXPECT_EQ(h.press_key(Key::named(Named::Escape)), Status::Ignored) << "what holds the field may close on it too";
  h.release_key(Key::named(Named::Escape));
  EXPECT_FALSE(h.focused());
  h.click(box().center());
  EXPECT_EQ(h.focused(), "field");
  h.click({390, 190});  // elsewhere
  EXPECT_FALSE(h.focused());
  EXPECT_FALSE(h.input_method(h.main()).has_value() && h.input_method(h.main())->caret.width > 0 && h.focused());
}

// An empty field narrower than its placeholder shows the placeholder's start
// ending in an ellipsis, inside the field; a wide enough one shows it whole.
TEST(TypingPlaceholder, APlaceholderLongerThanTheFieldEndsInAnEllipsis) {
  const std::string hint = "Buscar pessoas, conversas, servidores, canais ou mensagens";
  for (float width : {180.f, 600.f}) {
    SCOPED_TRACE(width);
    auto h = tk::testing::for_view<Msg>(
        [&] { return container<Msg>(text_input<Msg>(hint, "").size(16).width(Length::fixed(width))).padding(10).into(); },
        {700, 100});
    h.frame();
    const DisplayList& list = h.display_list(h.main());
    std::optional<std::string> drawn;
    Rect at;
    for (std::size_t i = 0; i < list.commands().size(); ++i) {
      if (const auto* t = std::get_if<draw::Text>(&list.commands()[i])) {
        drawn = t->paragraph.shaped()->text();
        at = list.extents()[i].drawn;
      }
    }
    ASSERT_TRUE(drawn);
    if (width < 400) {
      const std::string ellipsis = "\xE2\x80\xA6";
      ASSERT_TRUE(drawn->ends_with(ellipsis)) << *drawn;
      EXPECT_TRUE(hint.starts_with(drawn->substr(0, drawn->size() - ellipsis.size()))) << *drawn;
      EXPECT_GT(drawn->size(), ellipsis.size() + 6) << "as much as fits";
      const Rect field = *h.find_text(hint);
      EXPECT_LE(at.right(), field.right() + 4) << "its ink stays in the field";
    } else {
      EXPECT_EQ(*drawn, hint);
    }
  }
}

// A value longer than its field: while focused the field follows the caret
// to the end; once the focus leaves it shows the value's start again, and
// the focus coming back by a click places the caret under the pointer.
TEST(TypingLong, AFieldWithoutTheFocusShowsTheStartOfItsValue) {
  struct Long {
    std::string value = "o começo de um texto bem mais longo que o campo";
  };
  Application<Long, std::string> app;
  app.boot = [] {
    window::Settings s;
    s.size = {400, 100};
    return std::pair{Long{}, window::open(s).discard<std::string>()};
  };
  app.update = [](Long& l, std::string m) -> Task<std::string> {
    l.value = std::move(m);
    return {};
  };
  app.view = [](Long& l, WindowId) -> Element<std::string> {
    return container<std::string>(text_input<std::string>("", l.value)
                                      .id("field")
                                      .padding(0)
                                      .width(Length::fixed(120))
                                      .on_input([](std::string v) { return v; }))
        .padding(20)
        .into();
  };
  tk::testing::Harness h(app);
  // Where the value's text starts, against the field's left edge.
  const auto start = [&] {
    h.frame();
    const DisplayList& list = h.display_list(h.main());
    for (const auto& c : list.commands())
      if (const auto* t = std::get_if<draw::Text>(&c)) return t->at.x - h.find_id("field")->x;
    return std::numeric_limits<float>::quiet_NaN();
  };
  EXPECT_FLOAT_EQ(start(), 0) << "never focused";
  h.operate(*operation::focus("field"));
  h.type_text("!");
  EXPECT_LT(start(), -100) << "typing at the end shows the end";
  h.click({380, 80});
  ASSERT_FALSE(h.focused());
  EXPECT_FLOAT_EQ(start(), 0) << "the focus left";
  h.click({h.find_id("field")->x + 3, h.find_id("field")->center().y});
  ASSERT_EQ(h.focused(), std::optional<std::string>("field"));
  EXPECT_FLOAT_EQ(start(), 0) << "a click near the start puts the caret there";
  h.type_text("X");
  const std::vector<std::string> typed = h.take<std::string>();
  ASSERT_FALSE(typed.empty());
  EXPECT_LT(typed.back().find('X'), 2u) << "typed where it was clicked: " << typed.back();
}

TEST(TypingDisabled, AFieldWithoutAnInputMessageTakesNoFocusAndNoKeys) {
  Field start;
  start.enabled = false;
  start.value = "fixo";
  tk::testing::Harness h(field_app(start));
  h.click(h.find_id("field")->center());
  EXPECT_FALSE(h.focused());
  EXPECT_EQ(h.press_key(Key::character("a"), {}, "a"), Status::Ignored);
  EXPECT_EQ(h.cursor_shape(h.main()), Interaction::Idle);
}

TEST_F(Typing, TheCaretBlinksEveryHalfSecondWhileFocused) {
  h.click(box().center());
  h.frame();
  auto caret_drawn = [&] {
    h.frame();
    int quads = 0;
    for (auto& c : h.display_list(h.main()).commands())
      if (auto* q = std::get_if<draw::FillQuad>(&c); q && q->quad.bounds.width == 1) ++quads;
    return quads > 0;
  };
  EXPECT_TRUE(caret_drawn());
  EXPECT_EQ(h.redraw_requested_at(h.main()), h.clock().now() + 500ms);
  h.advance(500ms);
  EXPECT_FALSE(caret_drawn());
  h.advance(500ms);
  EXPECT_TRUE(caret_drawn());
  // Typing shows the caret again at once.
  h.advance(500ms);
  h.type_text("a");
  EXPECT_TRUE(caret_drawn());
  // While another window has the keyboard the caret rests, hidden, asking
  // for no frames; it shows again, the field still focused, on return.
  h.send(h.main(), WindowEvent{window_event::Unfocused{}});
  EXPECT_FALSE(caret_drawn());
  EXPECT_FALSE(h.redraw_requested_at(h.main()));
  h.advance(2s);
  EXPECT_FALSE(caret_drawn());
  h.send(h.main(), WindowEvent{window_event::Focused{}});
  EXPECT_TRUE(caret_drawn());
  EXPECT_EQ(h.focused(), "field");
  h.type_text("b");
  EXPECT_EQ(value(), "ab");
}

}  // namespace

// ---- one focused field at a time ----

namespace one_focus {

using namespace tk;

struct Edited {
  int field;
  std::string value;
};
struct ShowThird {};  // shows the third field and focuses it in the same update
struct Block {
  bool on;
};
using Msg = std::variant<Edited, ShowThird, Block>;

struct Form {
  std::string values[3];
  bool third = false;
  bool blocked = false;
};

// Two fields, the first two beneath a layer that can block them, and a third
// that an update shows and focuses at once.
Application<Form, Msg> form_app() {
  Application<Form, Msg> app;
  app.boot = [] {
    window::Settings s;
    s.size = {400, 300};
    return std::pair{Form{}, window::open(s).discard<Msg>()};
  };
  app.update = [](Form& f, Msg m) -> Task<Msg> {
    if (auto* e = std::get_if<Edited>(&m)) f.values[e->field] = e->value;
    if (auto* b = std::get_if<Block>(&m)) f.blocked = b->on;
    if (std::holds_alternative<ShowThird>(m)) {
      f.third = true;
      return widget::focus("c");
    }
    return {};
  };
  app.view = [](Form& f, WindowId) -> Element<Msg> {
    auto field = [&f](int i, const char* id) {
      return text_input<Msg>(std::string("campo ") + id, f.values[i])
          .id(id)
          .on_input([i](std::string v) { return Msg{Edited{i, std::move(v)}}; })
          .into();
    };
    auto items = column<Msg>({inert<Msg>(f.blocked, column<Msg>({field(0, "a"), field(1, "b")}).spacing(20).into()).into()})
                     .spacing(20)
                     .width(Length::fill());
    if (f.third) items.push(field(2, "c"));
    return container<Msg>(items.into()).padding(20);
  };
  return app;
}

// The ids of every field in reach that has the focus.
std::vector<std::string> focused_fields(tk::testing::Harness& h) {
  struct All final : Operation {
    std::vector<std::string> ids;
    void focusable(operation::Focusable& s, const std::string* id) override {
      if (s.is_focused()) ids.push_back(id ? *id : "?");
    }
  } all;
  h.operate(all);
  return all.ids;
}

// How many carets the window draws.
int carets(tk::testing::Harness& h) {
  h.frame();
  int n = 0;
  for (auto& c : h.display_list(h.main()).commands())
    if (auto* q = std::get_if<draw::FillQuad>(&c); q && q->quad.bounds.width == 1) ++n;
  return n;
}

using Ids = std::vector<std::string>;

TEST(OneFocusedField, APressedFieldTakesTheFocusFromTheOthersInEitherOrder) {
  tk::testing::Harness h{form_app()};
  const Rect a = *h.find_id("a"), b = *h.find_id("b");
  h.click(a.center());
  h.click(b.center());  // the later field takes the press before the earlier one sees it
  EXPECT_EQ(focused_fields(h), Ids{"b"});
  EXPECT_EQ(carets(h), 1);
  h.type_text("y");
  h.click(a.center());
  EXPECT_EQ(focused_fields(h), Ids{"a"});
  EXPECT_EQ(carets(h), 1);
  h.type_text("x");
  std::string values[3];
  for (auto& m : h.take<Msg>())
    if (auto* e = std::get_if<Edited>(&m)) values[e->field] = e->value;
  EXPECT_EQ(values[0], "x");
  EXPECT_EQ(values[1], "y") << "each key went to the one focused field";
}

TEST(OneFocusedField, AnUpdateThatShowsAFieldAndFocusesItFindsItThere) {
  tk::testing::Harness h{form_app()};
  h.click(h.find_id("a")->center());
  h.deliver(Msg{ShowThird{}});
  EXPECT_EQ(focused_fields(h), Ids{"c"});
  EXPECT_EQ(carets(h), 1);
  EXPECT_EQ(h.press_key(Key::character("z"), {}, "z"), Status::Captured);
  bool typed = false;
  for (auto& m : h.take<Msg>())
    if (auto* e = std::get_if<Edited>(&m)) typed = e->field == 2 && e->value == "z";
  EXPECT_TRUE(typed) << "the key reached the field shown and focused";
}

TEST(OneFocusedField, AFieldBeneathABlockedLayerKeepsItsFocusWithoutDrawingIt) {
  tk::testing::Harness h{form_app()};
  h.click(h.find_id("a")->center());
  ASSERT_EQ(carets(h), 1);
  h.deliver(Msg{Block{true}});
  EXPECT_EQ(carets(h), 0) << "no caret out of the keyboard's reach";
  EXPECT_EQ(h.press_key(Key::character("q"), {}, "q"), Status::Ignored);
  h.deliver(Msg{Block{false}});
  EXPECT_EQ(focused_fields(h), Ids{"a"}) << "the focus is back where it was";
  EXPECT_EQ(carets(h), 1);
  EXPECT_EQ(h.press_key(Key::character("w"), {}, "w"), Status::Captured);
}

}  // namespace one_focus

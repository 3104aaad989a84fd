#pragma once
// A single-line text input. The program owns the value: every edit
// publishes the new value through on_input and the input shows whatever
// value the next view gives it. Without on_input it is disabled.
//
// What it does by itself: selection by mouse (press, drag, shift-press,
// double press for a word, triple for everything) and by keys (arrows,
// Home, End, with Shift to extend and Ctrl to move by words), deleting
// (Backspace, Delete, with Ctrl by words), Ctrl+A, copy, cut and paste
// (Ctrl+C, X, V, and Ctrl+Insert, Shift+Delete, Shift+Insert; line breaks
// pasted become spaces, and a secure input copies nothing),
// Enter publishing on_submit (no key inserts a line break), Escape leaving
// the field, a blinking caret, and text composed by the platform's input
// method (shown underlined at the caret until it is committed; the caret
// rectangle is reported back so the method's window sits beside it).
// Focus, selection and caret are kept across rebuilds and reached by the
// input's id (widget::focus and the other editing operations). A press that
// gives an input the focus takes it from every other field of the window.

#include <any>
#include <functional>
#include <optional>
#include <string>

#include "tk/builder.hpp"
#include "tk/operation.hpp"
#include "tk/text.hpp"
#include "tk/theme.hpp"

namespace tk {

struct TextInputStatus {
  enum class Kind : std::uint8_t { Active, Hovered, Focused, Disabled } kind = Kind::Active;
  bool hovered = false;  // also told while focused
};

struct TextInputStyle {
  Background background = Color::transparent();
  Border border{};
  Color icon, placeholder, value, selection;
};
using TextInputStyleFn = std::function<TextInputStyle(const Theme&, TextInputStatus)>;

namespace style {
TextInputStyle text_input(const Theme& theme, TextInputStatus status);
}  // namespace style

// A glyph (from an icon font) on the left of the text.
struct TextInputIcon {
  std::string glyph;
  Font font;
  float size = 17;
  float spacing = 9;  // between the icon and the text
};

namespace widget {

class TextInput final : public Widget {
 public:
  struct State final : operation::Focusable, operation::TextEditing {
    bool focused = false;
    bool blink_restart = false;  // the caret shows again from the next event
    Instant blink_from{};
    bool caret_shown = true;
    // The window has the keyboard; while another one has it the caret rests,
    // hidden (focus, caret and selection stay for its return).
    bool window_active = true;
    // The selection: from anchor to head, byte offsets into the value
    // (npos: the end). Equal: a caret.
    std::size_t anchor = std::string::npos, head = std::string::npos;
    // Text the input method is composing, shown at the caret.
    std::string preedit;
    std::optional<std::size_t> preedit_cursor;
    bool dragging = false;
    bool shift = false;  // held, as the last key event told
    int clicks = 0, last_clicks = 0;
    Instant last_press{};
    KeptParagraph value_text, placeholder_text, icon_text;
    KeptParagraph placeholder_cut;  // its start with "…", when the field is narrower
    bool placeholder_elided = false;
    std::string shown;   // what value_text shows (the value, bullets, composition)
    float scroll = 0;    // how far the text is moved left to keep the caret in view
    std::size_t length = 0;  // of the value at the last layout

    bool is_focused() const override { return focused; }
    void focus() override;
    void unfocus() override;
    void move_cursor_to_front() override { anchor = head = 0; }
    void move_cursor_to_end() override { anchor = head = std::string::npos; }
    void move_cursor_to(std::size_t position) override { anchor = head = position; }
    void select_all() override {
      anchor = 0;
      head = std::string::npos;
    }
    void select_range(std::size_t from, std::size_t to) override {
      anchor = from;
      head = to;
    }
  };

  std::string id_, placeholder_, value_;
  bool secure_ = false;
  std::optional<TextInputIcon> icon_;
  std::function<std::any(std::string)> on_input_;  // null: disabled
  std::optional<std::any> on_submit_;
  Font font_;
  float size_ = 0;  // 0: the default size
  float line_height_ = 1.3f;
  Padding padding_{5};
  Length width_ = Length::fill();
  TextInputStyleFn style_ = &style::text_input;

  Lengths size() const override { return {width_, Length::shrink()}; }
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  const std::string* id() const override { return id_.empty() ? nullptr : &id_; }
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;

  // Where the text goes inside the field, in window coordinates.
  Rect text_area(const Tree& tree, Layout layout) const;
  // The caret in window coordinates.
  Rect caret(const Tree& tree, Layout layout) const;

 private:
  bool enabled() const { return static_cast<bool>(on_input_); }
  std::size_t to_display(const State& s, std::size_t value_index) const;
  std::size_t to_value(const State& s, std::size_t display_index) const;
  Status handle(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell) const;
  Status key(State& s, const KeyPressed& k, Shell& shell) const;
  void edit(State& s, Shell& shell, std::string value, std::size_t caret) const;
  void insert(State& s, Shell& shell, const std::string& text) const;
};

}  // namespace widget

template <class M>
class TextInput : public Builder<widget::TextInput, M, TextInput<M>>,
                  public with::Padding<TextInput<M>>,
                  public with::Width<TextInput<M>>,
                  public with::TextFont<TextInput<M>>,
                  public with::Id<TextInput<M>>,
                  public with::Style<TextInput<M>, TextInputStyleFn> {
 public:
  TextInput(std::string placeholder, std::string value)
      : Builder<widget::TextInput, M, TextInput<M>>(std::make_shared<widget::TextInput>()) {
    this->w_->placeholder_ = std::move(placeholder);
    this->w_->value_ = std::move(value);
  }
  // The message for each edit, made from the new value.
  TextInput& on_input(std::function<M(std::string)> f) {
    this->widget().on_input_ = [f = std::move(f)](std::string v) { return std::any(f(std::move(v))); };
    return *this;
  }
  TextInput& on_submit(M m) {
    this->widget().on_submit_ = std::any(std::move(m));
    return *this;
  }
  // Shows a bullet for each character; nothing can be copied from it.
  TextInput& secure(bool s = true) {
    this->widget().secure_ = s;
    return *this;
  }
  TextInput& icon(TextInputIcon i) {
    this->widget().icon_ = std::move(i);
    return *this;
  }
  TextInput& size(float px) {
    this->widget().size_ = px;
    return *this;
  }
};

template <class M>
TextInput<M> text_input(std::string placeholder, std::string value) {
  return TextInput<M>(std::move(placeholder), std::move(value));
}

}  // namespace tk

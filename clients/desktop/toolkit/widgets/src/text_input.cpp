// Single-line text inputs.

#include <algorithm>
#include <cctype>
#include <chrono>

#include "tk/painter.hpp"
#include "tk/widget/text.hpp"
#include "tk/widget/text_input.hpp"

namespace tk {

namespace style {
// Draws and edits a one-line text field whose value belongs to the program: an edit leaves value_
// alone and publishes the new string through on_input_. Selection, scroll and composition live in
// the tree's State, as byte offsets into value_ that may be npos for the end, so they pass through
// floor_char before use. Layout shapes the shown text and sets the scroll; drawing and hit tests
// reuse those paragraphs, so whatever moves the caret asks for a new layout. Events go from update
// through handle to key and insert, and changes to the text end in edit.
TextInputStyle text_input(const Theme& theme, TextInputStatus status) {
  const auto& e = theme.extended();
  TextInputStyle s;
  s.background = e.background.base.color;
  s.border = {e.background.strong.color, 1, Radius(2)};
  s.icon = e.background.weak.text;
  s.placeholder = e.background.strong.color;
  s.value = theme.palette().text;
  s.selection = e.primary.weak.color;
  switch (status.kind) {
    case TextInputStatus::Kind::Hovered: s.border.color = e.background.base.text; break;
    case TextInputStatus::Kind::Focused: s.border.color = e.primary.strong.color; break;
    case TextInputStatus::Kind::Disabled:
      s.background = e.background.weak.color;
      s.value = s.placeholder;
      break;
    case TextInputStatus::Kind::Active: break;
  }
  return s;
}
}  // namespace style

namespace widget {

namespace {

using namespace std::chrono_literals;
constexpr auto blink = 500ms;
constexpr auto multi_click = 400ms;
const std::string bullet = "\u2022";

// UTF-8 bytes of the form 10xxxxxx go on with a character; they never start one.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The offset moved back onto a character boundary, and never past the end.
std::size_t floor_char(const std::string& s, std::size_t i) {
  // This also turns npos into the end of the text.
  if (i >= s.size()) return s.size();
  while (i > 0 && continuation(s[i])) --i;
  return i;
}
std::size_t next_char(const std::string& s, std::size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && continuation(s[i])) ++i;
  return i;
}
std::size_t prev_char(const std::string& s, std::size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && continuation(s[i])) --i;
  return i;
}
std::size_t code_points(const std::string& s, std::size_t end) {
  std::size_t n = 0;
  // Counts the bytes that start a character: "aé" has three bytes, and with an end of 3 the result
  // is 2.
  for (std::size_t i = 0; i < end && i < s.size(); ++i) n += !continuation(s[i]);
  return n;
}
// The offset of the n-th character.
std::size_t nth_char(const std::string& s, std::size_t n) {
  std::size_t i = 0;
  while (n-- > 0 && i < s.size()) i = next_char(s, i);
  return i;
}
// Letters, digits and anything beyond ASCII make words.
bool word_byte(char c) {
  // The cast is needed: std::isalnum is undefined for a negative char, which bytes beyond ASCII
  // can be.
  auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) || c == '_';
}

// What may be typed or pasted: no line breaks (they become spaces) and no
// other control characters.
std::string single_line(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The \r of a \r\n pair is dropped and its \n makes the space, so "a\r\nb" becomes "a b" with
    // one space, not two.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r' || c == '\t') out += ' ';
    else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  }
  return out;
}

float scaled_size(float size, const Theme& theme) { return (size > 0 ? size : default_text_size()) * theme.text_scale(); }

}  // namespace

// ---- focus and editing state ----

void TextInput::State::focus() {
  // A field that gains the focus this way has its caret at the end; one that already had it keeps
  // its selection.
  if (!focused) anchor = head = std::string::npos;
  focused = true;
  blink_restart = true;
}

void TextInput::State::unfocus() {
  focused = false;
  dragging = false;
  // The start of the text shows again, without waiting for a layout.
  scroll = 0;
  preedit.clear();
  preedit_cursor.reset();
}

// ---- positions ----

std::size_t TextInput::to_display(const State& s, std::size_t v) const {
  v = floor_char(value_, v);
  // Each code point shows as one bullet of three bytes, so in a secure field offset 3 in "aé"
  // becomes 2 * 3 = 6.
  std::size_t d = secure_ ? code_points(value_, v) * bullet.size() : v;
  if (!s.preedit.empty()) {
    std::size_t at = floor_char(value_, s.head);
    std::size_t at_d = secure_ ? code_points(value_, at) * bullet.size() : at;
    // Strictly greater: the caret's own offset stays at the start of the composition, where layout
    // splits the text and from where the composition's cursor is counted.
    if (d > at_d) d += s.preedit.size();
  }
  return d;
}

// The reverse of to_display. Any place inside the composition, its two ends included, stands for
// the caret: with "abcd", the caret at 2 and "xyz" being composed, display offset 4 gives 2, and 6
// gives 3.
std::size_t TextInput::to_value(const State& s, std::size_t d) const {
  if (!s.preedit.empty()) {
    std::size_t at = floor_char(value_, s.head);
    std::size_t at_d = secure_ ? code_points(value_, at) * bullet.size() : at;
    if (d >= at_d && d <= at_d + s.preedit.size()) return at;
    if (d > at_d) d -= s.preedit.size();
  }
  return secure_ ? nth_char(value_, d / bullet.size()) : floor_char(value_, d);
}

// ---- layout and drawing ----

Size TextInput::layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const {
  auto& s = tree.state<State>();
  const float px = scaled_size(size_, ctx.theme);
  const float scale = ctx.theme.text_scale();
  // A caret at the end of the value stays at its end when the program puts
  // another value in the field (an edit of the field's own moves it first).
  if (value_.size() != s.length && s.anchor == s.head && s.head == s.length) s.anchor = s.head = std::string::npos;
  s.length = value_.size();

  // What the field shows: the value (or a bullet per character), with the
  // composition underlined at the caret.
  std::string base;
  if (secure_) {
    // One bullet per code point, the same count to_display and to_value work with; the two must
    // agree or the caret lands in the wrong place.
    for (std::size_t i = code_points(value_, value_.size()); i > 0; --i) base += bullet;
  } else {
    base = value_;
  }
  std::vector<Span> spans;
  if (s.preedit.empty()) {
    spans.emplace_back(base);
  } else {
    std::size_t at = to_display(s, floor_char(value_, s.head));
    spans.emplace_back(base.substr(0, at));
    Span composing{s.preedit};
    composing.underline = true;
    spans.push_back(composing);
    spans.emplace_back(base.substr(at));
  }
  // Holds the composition as well as the value, so draw drops the placeholder as soon as composing
  // starts, even while the value is still empty.
  s.shown.clear();
  for (auto& sp : spans) s.shown += sp.text;
  ParagraphSpec spec{spans, hash_spans(spans), font_, size_, line_height_, Alignment::Start, Wrapping::None, 1};
  // Shaped without a width limit: text longer than the field is scrolled, not wrapped.
  Paragraph shown = shape_kept(s.value_text, spec, infinite, scale);
  Span placeholder{placeholder_};
  ParagraphSpec pspec{{&placeholder, 1}, hash_spans({&placeholder, 1}), font_, size_, line_height_, Alignment::Start,
                      Wrapping::None, 1};
  Paragraph hint = shape_kept(s.placeholder_text, pspec, infinite, scale);
  float icon_room = 0;
  if (icon_) {
    Span glyph{icon_->glyph};
    ParagraphSpec ispec{{&glyph, 1}, hash_spans({&glyph, 1}), icon_->font, icon_->size, 1.0f, Alignment::Start,
                        Wrapping::None, 1};
    icon_room = shape_kept(s.icon_text, ispec, infinite, scale).size().width + icon_->spacing;
  }

  Limits l = limits.width(width_);
  // The extra 1 is room for the caret, one unit wide, after the last character.
  const float content_width = std::max(shown.size().width, hint.size().width) + 1;
  Size intrinsic{content_width + icon_room + padding_.horizontal(), px * line_height_ + padding_.vertical()};
  Size size = l.resolve(width_, Length::shrink(), intrinsic);

  // Keep the caret in view, and no empty room after the text's end; a
  // field without the focus shows the start of its text.
  const float area = std::max(0.f, size.width - padding_.horizontal() - icon_room);
  // A placeholder longer than the field ends in an ellipsis, not cut mid-word.
  s.placeholder_elided = hint.size().width > area + 0.5f;
  if (s.placeholder_elided) shape_elided(s.placeholder_cut, hint, placeholder, pspec, area, scale);
  // While composing, the caret stands at the input method's cursor within the composition, or at
  // the composition's end if none was given.
  std::size_t caret_d = to_display(s, s.head) + (s.preedit.empty() ? 0 : s.preedit_cursor.value_or(s.preedit.size()));
  const float caret_x = shown.caret(caret_d).x;
  // Scrolls no further than the caret needs: with an area of 100 and the caret at 130, the scroll
  // becomes 31 and the caret is drawn at 99, the last unit in view.
  if (!s.focused) s.scroll = 0;
  else if (caret_x - s.scroll > area - 1) s.scroll = caret_x - area + 1;
  else if (caret_x < s.scroll) s.scroll = caret_x;
  // Text that got shorter pulls the scroll back: at a width of 150 in an area of 100 it is at most
  // 51, and text that fits is not scrolled at all.
  s.scroll = std::clamp(s.scroll, 0.f, std::max(0.f, shown.size().width + 1 - area));
  return size;
}

// The room for text inside the padding and after the icon. It must take off the same amounts as
// layout does, since drawing, the caret and the hit tests all place the text by it. The icon's
// width comes from the paragraph kept at layout.
Rect TextInput::text_area(const Tree& tree, Layout layout) const {
  const auto& s = tree.state<State>();
  Rect b = layout.bounds();
  float icon_room = icon_ && s.icon_text.paragraph ? s.icon_text.paragraph.size().width + icon_->spacing : 0;
  return {b.x + padding_.left + icon_room, b.y + padding_.top, std::max(0.f, b.width - padding_.horizontal() - icon_room),
          std::max(0.f, b.height - padding_.vertical())};
}

Rect TextInput::caret(const Tree& tree, Layout layout) const {
  const auto& s = tree.state<State>();
  Rect area = text_area(tree, layout);
  const Paragraph& p = s.value_text.paragraph;
  std::size_t d = to_display(s, s.head) + (s.preedit.empty() ? 0 : s.preedit_cursor.value_or(s.preedit.size()));
  Rect c = p.caret(d);
  float top = area.y + (area.height - p.size().height) / 2;
  return {area.x - s.scroll + c.x, top + c.y, 1, c.height};
}

void TextInput::draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& inherited, Layout layout,
                     Cursor cursor, const Rect&) const {
  const auto& s = tree.state<State>();
  const Rect bounds = layout.bounds();
  const bool hovered = cursor.is_over(bounds);
  // Out of the keyboard's reach a focused field draws as one without the focus.
  const bool focused = s.focused && inherited.focus_shown;
  TextInputStatus status{TextInputStatus::Kind::Active, hovered};
  if (!enabled()) status.kind = TextInputStatus::Kind::Disabled;
  else if (focused) status.kind = TextInputStatus::Kind::Focused;
  else if (hovered) status.kind = TextInputStatus::Kind::Hovered;
  TextInputStyle look = style_ ? style_(theme, status) : style::text_input(theme, status);
  draw_background(p, bounds, look.background, look.border, {});

  if (icon_ && s.icon_text.paragraph) {
    const Paragraph& glyph = s.icon_text.paragraph;
    p.draw_paragraph(glyph, {bounds.x + padding_.left, bounds.y + (bounds.height - glyph.size().height) / 2}, look.icon);
  }
  const Rect area = text_area(tree, layout);
  // Without the clip, scrolled text would run over the icon and the padding.
  p.push_clip(area);
  const Paragraph& shown = s.value_text.paragraph;
  const Point origin{area.x - s.scroll, area.y + (area.height - shown.size().height) / 2};
  if (s.shown.empty()) {
    const Paragraph& hint = s.placeholder_elided ? s.placeholder_cut.paragraph : s.placeholder_text.paragraph;
    p.draw_paragraph(hint, {area.x, area.y + (area.height - hint.size().height) / 2}, look.placeholder);
  } else {
    std::size_t lo = std::min(floor_char(value_, s.anchor), floor_char(value_, s.head));
    std::size_t hi = std::max(floor_char(value_, s.anchor), floor_char(value_, s.head));
    if (focused && lo != hi && s.preedit.empty())
      for (Rect r : shown.selection(to_display(s, lo), to_display(s, hi)))
        p.fill_quad(Quad{r.translate({origin.x, origin.y}), {}, {}, false}, look.selection);
    p.draw_paragraph(shown, origin, look.value);
  }
  // Compared after floor_char, since npos and the value's size are the same place. With a
  // selection the caret is left out, unless a composition is going on.
  const bool collapsed = floor_char(value_, s.anchor) == floor_char(value_, s.head);
  if (focused && s.caret_shown && (collapsed || !s.preedit.empty()))
    p.fill_quad(Quad{caret(tree, layout), {}, {}, false}, look.value);
  p.pop_clip();
}

void TextInput::operate(Tree& tree, Layout layout, Operation& op) const {
  auto& s = tree.state<State>();
  op.container(id(), layout.bounds(), [&](Operation& o) {
    o.focusable(s, id());
    o.text_editing(s, id());
    // The placeholder names the field (a search for it finds the whole field).
    if (!placeholder_.empty()) o.text(id(), layout.bounds(), placeholder_);
  });
  // The operation was handed the state and may have changed the focus, so the interest is set
  // after it has run.
  tree.set_interest(Tree::Interest::Focus, s.focused);
}

Interaction TextInput::mouse_interaction(const Tree&, Layout layout, Cursor cursor, const Rect&) const {
  if (!cursor.is_over(layout.bounds())) return Interaction::None;
  return enabled() ? Interaction::Text : Interaction::Idle;
}

// ---- events ----

void TextInput::edit(State& s, Shell& shell, std::string value, std::size_t caret) const {
  // The caret is an offset into the new value, while value_ still holds the old one. No check is
  // made of on_input_ here: handle lets keys and composition through only when enabled().
  s.anchor = s.head = caret;
  s.blink_restart = true;
  shell.publish(on_input_(std::move(value)));
  shell.request_redraw();
}

// Puts the cleaned text in place of the selection. With 1 to 4 selected in "hello", inserting
// "i\n" gives "hi o" and the caret at 3. Empty text still removes a selection; with none, nothing
// is published.
void TextInput::insert(State& s, Shell& shell, const std::string& text) const {
  std::string clean = single_line(text);
  std::size_t a = floor_char(value_, s.anchor), h = floor_char(value_, s.head);
  std::size_t lo = std::min(a, h), hi = std::max(a, h);
  if (clean.empty() && lo == hi) return;
  std::string v = value_.substr(0, lo) + clean + value_.substr(hi);
  edit(s, shell, std::move(v), lo + clean.size());
}

// Tries named keys first, then Ctrl shortcuts, and typed text last, so that a shortcut's letter is
// not inserted. Captured makes handle ask for a new layout; Ignored lets the key go on to others.
Status TextInput::key(State& s, const KeyPressed& k, Shell& shell) const {
  // While the input method composes, keys are its business.
  if (!s.preedit.empty()) return Status::Captured;
  // With AltGr held, ctrl counts as up, so a character typed with it gets to the text step and is
  // not taken for a shortcut.
  const bool ctrl = k.modifiers.ctrl && !k.modifiers.altgr;
  const bool shift = k.modifiers.shift;
  const std::size_t a = floor_char(value_, s.anchor), h = floor_char(value_, s.head);
  const std::size_t lo = std::min(a, h), hi = std::max(a, h);
  const Paragraph& p = s.value_text.paragraph;
  // If the lengths differ, the paragraph was shaped for another value and its offsets may not fit
  // this one. The steps then go by code points, for word moves too.
  const bool fresh = p && s.length == value_.size();  // the paragraph shows this value
  auto step_left = [&](bool words) -> std::size_t {
    // In a secure field a step by words goes all the way to the start, as stopping between words
    // would show where they are.
    if (secure_) return words ? 0 : prev_char(value_, h);
    if (!fresh) return prev_char(value_, h);
    return to_value(s, p.previous(to_display(s, h), words ? Movement::Word : Movement::Character));
  };
  auto step_right = [&](bool words) -> std::size_t {
    if (secure_) return words ? value_.size() : next_char(value_, h);
    if (!fresh) return next_char(value_, h);
    return to_value(s, p.next(to_display(s, h), words ? Movement::Word : Movement::Character));
  };
  // Shift leaves the anchor where it is: with anchor 2 and head 5, Shift+Left selects 2 to 4.
  // Without it both ends move and the selection is gone.
  auto move = [&](std::size_t to) {
    s.head = to;
    if (!shift) s.anchor = to;
    s.blink_restart = true;
    shell.request_redraw();
    return Status::Captured;
  };
  // A secure field gives nothing to the clipboard.
  auto copy = [&](bool cut) {
    if (secure_ || lo == hi) return Status::Captured;
    if (shell.write_clipboard) shell.write_clipboard(value_.substr(lo, hi - lo));
    if (cut) edit(s, shell, value_.substr(0, lo) + value_.substr(hi), lo);
    return Status::Captured;
  };
  auto paste = [&] {
    if (shell.read_clipboard)
      if (auto text = shell.read_clipboard()) insert(s, shell, *text);
    return Status::Captured;
  };

  if (auto* named = k.key.as_named()) {
    // The older clipboard keys: Ctrl+Insert copies, Shift+Insert pastes,
    // Shift+Delete cuts a selection.
    const bool only_shift = shift && !ctrl && !k.modifiers.alt;
    // These come before the switch, whose Delete case would remove the selection without copying
    // it. Shift+Delete with nothing selected does go on to that case.
    if (*named == Named::Insert && ctrl && !shift) return copy(false);
    if (*named == Named::Insert && only_shift) return paste();
    if (*named == Named::Delete && only_shift && lo != hi) return copy(true);
    switch (*named) {
      case Named::Enter:
        if (on_submit_) shell.publish(*on_submit_);
        return Status::Captured;
      case Named::Escape:
        // Leaving the field is not all Escape does: it goes on to what holds
        // the field, which may close on it.
        s.unfocus();
        shell.request_redraw();
        return Status::Ignored;
      case Named::Backspace:
        if (lo != hi) edit(s, shell, value_.substr(0, lo) + value_.substr(hi), lo);
        else if (h > 0) {
          std::size_t from = step_left(ctrl);
          edit(s, shell, value_.substr(0, from) + value_.substr(h), from);
        }
        return Status::Captured;
      case Named::Delete:
        if (lo != hi) edit(s, shell, value_.substr(0, lo) + value_.substr(hi), lo);
        else if (h < value_.size()) {
          // The text goes from after the caret, so the caret keeps its offset, unlike with
          // Backspace.
          std::size_t to = step_right(ctrl);
          edit(s, shell, value_.substr(0, h) + value_.substr(to), h);
        }
        return Status::Captured;
      case Named::ArrowLeft:
        // A plain arrow with a selection only closes it, at the edge it points to: from 2 to 5,
        // Left goes to 2 and Right to 5. With Ctrl the step is taken from the head instead.
        if (!shift && lo != hi && !ctrl) return move(lo);
        return move(step_left(ctrl));
      case Named::ArrowRight:
        if (!shift && lo != hi && !ctrl) return move(hi);
        return move(step_right(ctrl));
      case Named::Home: return move(0);
      case Named::End: return move(value_.size());
      default: break;
    }
  }
  if (ctrl && !k.modifiers.alt) {
    if (k.key.is("a")) {
      s.anchor = 0;
      s.head = value_.size();
      shell.request_redraw();
      return Status::Captured;
    }
    if (k.key.is("c") || k.key.is("x")) return copy(k.key.is("x"));
    if (k.key.is("v")) return paste();
    // Other Ctrl keys stop here, before the text step, and are left to whoever holds the field.
    return Status::Ignored;
  }
  if (k.text && !k.text->empty()) {
    std::string clean = single_line(*k.text);
    // Text of control characters only, such as the one Escape stands for, cleans to nothing and is
    // not taken. Cleaning again in insert changes nothing.
    if (clean.empty()) return Status::Ignored;
    insert(s, shell, clean);
    return Status::Captured;
  }
  return Status::Ignored;
}

Status TextInput::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                         const Rect&) const {
  Status status = handle(tree, event, layout, cursor, shell);
  // Keys come down the path to the focused field only.
  const auto& s = tree.state<State>();
  // Set after handle, which is what changes the focus and the drag.
  shell.set_interest(tree, Tree::Interest::Focus, s.focused);
  shell.set_interest(tree, Tree::Interest::Pointer, s.dragging);
  return status;
}

Status TextInput::handle(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell) const {
  auto& s = tree.state<State>();
  const Rect bounds = layout.bounds();
  // Focusing, edits and caret moves only raise this flag; the next event takes the time and shows
  // the caret at once, so it does not vanish while one types.
  if (s.blink_restart) {
    s.blink_restart = false;
    s.blink_from = shell.now();
    s.caret_shown = true;
  }

  if (auto* press = mouse_event<ButtonPressed>(event)) {
    if (!cursor.is_over(bounds)) {
      // A press elsewhere takes the focus away but is not captured, so what lies under it still
      // gets it.
      if (s.focused) {
        s.unfocus();
        shell.request_redraw();
      }
      return Status::Ignored;
    }
    if (press->button != MouseButton::Left || !enabled()) return Status::Ignored;
    if (!s.focused) {
      // Set directly, not through State::focus(), which would put both ends at the text's end; the
      // press below decides where they go.
      s.focused = true;
      s.blink_from = shell.now();
      s.caret_shown = true;
      shell.take_focus(s);
    }
    const Rect area = text_area(tree, layout);
    const Paragraph& p = s.value_text.paragraph;
    const float top = area.y + (area.height - p.size().height) / 2;
    // From the window's coordinates to the paragraph's: with the area at 10 and a scroll of 30, a
    // press at 25 hits the text at 45.
    std::size_t at = to_value(s, p.hit_test({cursor.position->x - area.x + s.scroll, cursor.position->y - top}));
    // Presses in quick succession: a word, then everything.
    const auto now = shell.now();
    // Presses that come with counts of 1, 2 and 1 become 1, 2 and 3 here, if the last follows
    // within multi_click. After a 3, the next single press starts over at 1.
    s.clicks = press->clicks >= 2 ? 2 : 1;
    if (press->clicks == 1 && s.last_clicks == 2 && now - s.last_press <= multi_click) s.clicks = 3;
    s.last_press = now;
    s.last_clicks = s.clicks;
    if (s.clicks == 3 || (s.clicks == 2 && secure_)) {
      s.anchor = 0;
      s.head = value_.size();
    } else if (s.clicks == 2) {
      // Goes byte by byte, which splits no character, as word_byte takes all bytes beyond ASCII.
      // In "foo bar" a press at 5 selects 4 to 7.
      std::size_t from = at, to = at;
      while (from > 0 && word_byte(value_[from - 1])) --from;
      while (to < value_.size() && word_byte(value_[to])) ++to;
      s.anchor = floor_char(value_, from);
      s.head = floor_char(value_, to);
    } else {
      s.head = at;
      // With Shift held the old anchor stays and the selection reaches to the press. The flag
      // comes from the keyboard events below.
      if (!s.shift) s.anchor = at;
      s.dragging = true;
    }
    s.blink_restart = true;
    shell.request_redraw();
    shell.capture_event();
    return Status::Captured;
  }
  if (auto* moved = mouse_event<CursorMoved>(event); moved && s.dragging) {
    const Rect area = text_area(tree, layout);
    const Paragraph& p = s.value_text.paragraph;
    const float top = area.y + (area.height - p.size().height) / 2;
    // Only the head follows the drag; the anchor stays where the press put it.
    s.head = to_value(s, p.hit_test({moved->position.x - area.x + s.scroll, moved->position.y - top}));
    shell.invalidate_layout();  // the caret may need the text scrolled
    shell.request_redraw();
    return Status::Ignored;
  }
  if (auto* release = mouse_event<ButtonReleased>(event); release && release->button == MouseButton::Left) {
    s.dragging = false;
    return Status::Ignored;
  }
  if (auto* k = std::get_if<KeyboardEvent>(&event)) {
    // Noted for any keyboard event, releases too, whether or not the field then handles it;
    // presses of the mouse rely on it.
    std::visit([&](const auto& e) { s.shift = e.modifiers.shift; }, *k);
    if (auto* press = std::get_if<KeyPressed>(k); press && s.focused && enabled()) {
      Status st = key(s, *press, shell);
      if (st == Status::Captured) {
        shell.invalidate_layout();
        shell.capture_event();
      }
      return st;
    }
    return Status::Ignored;
  }
  if (s.focused && enabled()) {
    if (auto* pre = input_method_event<input_method::Preedit>(event)) {
      std::size_t a = floor_char(value_, s.anchor), h = floor_char(value_, s.head);
      if (!pre->text.empty() && a != h) {
        // Composing replaces the selection, as typing does.
        std::size_t lo = std::min(a, h), hi = std::max(a, h);
        // This also puts the head at lo, where the composition is shown from now on.
        edit(s, shell, value_.substr(0, lo) + value_.substr(hi), lo);
      }
      // The composition is only shown: it enters the value at Commit. An empty text ends it.
      s.preedit = pre->text;
      s.preedit_cursor = pre->cursor;
      shell.invalidate_layout();
      shell.request_redraw();
      shell.capture_event();
      return Status::Captured;
    }
    if (auto* commit = input_method_event<input_method::Commit>(event)) {
      // Cleared before the insert, or the field would show the composition next to the text it
      // became.
      s.preedit.clear();
      s.preedit_cursor.reset();
      insert(s, shell, commit->text);
      shell.invalidate_layout();
      shell.request_redraw();
      shell.capture_event();
      return Status::Captured;
    }
  }
  if (window_event_as<window_event::Unfocused>(event) || window_event_as<window_event::Focused>(event)) {
    const bool active = window_event_as<window_event::Focused>(event) != nullptr;
    if (s.focused && active != s.window_active) {
      s.blink_restart = active;
      shell.request_redraw();
    }
    s.window_active = active;
    return Status::Ignored;
  }
  if (auto* redraw = window_event_as<window_event::RedrawRequested>(event); redraw && s.focused) {
    // The caret blinks from the last edit or move on, while the window has
    // the keyboard; the input method is told where the caret is.
    if (s.window_active) {
      // Counts the half-second phases since blink_from; the caret shows in the even ones. After
      // 1200 ms the phase is 2, so it shows, and the next redraw is asked for at 1500 ms. A redraw
      // timed before blink_from counts as phase 0.
      auto phase = redraw->at < s.blink_from ? 0 : (redraw->at - s.blink_from) / blink;
      s.caret_shown = phase % 2 == 0;
      shell.request_redraw_at(s.blink_from + blink * (phase + 1));
    } else {
      // No further redraw is asked for here, so blinking rests until the window has the keyboard
      // again.
      s.caret_shown = false;
    }
    shell.request_input_method({caret(tree, layout), secure_});
  }
  return Status::Ignored;
}

}  // namespace widget
}  // namespace tk

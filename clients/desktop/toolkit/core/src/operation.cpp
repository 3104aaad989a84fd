#include "tk/operation.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace tk::operation {

namespace {

bool same(const std::string* id, const std::string& wanted) { return id && *id == wanted; }

// A scrollable met on the walk, with the view it shows.
struct ScrollPlace {
  Scrollable* state = nullptr;
  Rect view;
};

// Follows the scrollables and containers the walk is inside, so that a
// field met on the way can be brought into view in each scrollable around
// it. A field announces itself inside its own container. The box around a
// field belongs to it while it holds no other field: once the walk leaves
// the nearest such box, it knows, and the box comes into view with the
// field on each axis it fits the view on.
class Enclosing : public Operation {
 public:
  void scrollable(Scrollable& state, const std::string*, Rect bounds, Rect, Vector) override {
    announced_ = {&state, bounds};
  }
  void box(Rect) override { boxed_ = true; }
  void container(const std::string*, Rect bounds, const std::function<void(Operation&)>& children) override {
    // A scrollable's content is walked inside the container it opens next.
    const bool scrolls = announced_.state != nullptr;
    if (scrolls) chain_.push_back(std::exchange(announced_, {}));
    frames_.push_back({bounds, std::exchange(boxed_, false), scrolls});
    children(*this);
    const Frame frame = frames_.back();
    frames_.pop_back();
    if (!frames_.empty()) frames_.back().fields += frame.fields;
    // Only the containers around the field's own one decide its box.
    if (field_ && frames_.size() + 1 < field_depth_) settle(frame);
    if (frames_.empty()) field_.reset();
    if (scrolls) chain_.pop_back();
  }
  void focusable(Focusable& state, const std::string* id) final {
    if (!frames_.empty()) ++frames_.back().fields;
    if (met(state, id) && !taken_ && !frames_.empty()) {
      taken_ = true;
      field_ = frames_.back().bounds;
      field_depth_ = frames_.size();
    }
  }

 protected:
  // A field met on the walk; answers whether it is to come into view (the
  // first one that is does).
  virtual bool met(Focusable& state, const std::string* id) = 0;
  bool moved() const { return moved_; }

 private:
  struct Frame {
    Rect bounds;
    bool boxed = false, scrolls = false;
    int fields = 0;
  };

  void settle(const Frame& frame) {
    if (frame.scrolls || frame.fields > 1) return reveal(*field_);
    if (!frame.boxed) return;
    Rect target = *field_;
    if (!chain_.empty()) {
      const Rect view = chain_.back().view;
      if (frame.bounds.width <= view.width) {
        target.x = frame.bounds.x;
        target.width = frame.bounds.width;
      }
      if (frame.bounds.height <= view.height) {
        target.y = frame.bounds.y;
        target.height = frame.bounds.height;
      }
    }
    reveal(target);
  }

  // Scrolls the innermost scrollable by the least that shows the target,
  // then each one around it to show what the one inside shows of it.
  void reveal(Rect target) {
    field_.reset();
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
      const Vector moved = it->state->scroll_into_view(target, it->view);
      moved_ = moved_ || !(moved == Vector{});
      target = target.translate({-moved.x, -moved.y});
      const Rect shown = target.intersection(it->view);
      if (shown.width > 0 && shown.height > 0) target = shown;
    }
  }

  std::vector<ScrollPlace> chain_;
  ScrollPlace announced_;
  bool boxed_ = false;
  std::vector<Frame> frames_;
  // The field waiting for its box, and how many containers deep it is.
  std::optional<Rect> field_;
  std::size_t field_depth_ = 0;
  bool taken_ = false, moved_ = false;
};

class Focus final : public Enclosing {
 public:
  explicit Focus(std::optional<std::string> id) : id_(std::move(id)) {}

 private:
  bool met(Focusable& state, const std::string* id) override {
    if (id_ && same(id, *id_)) {
      state.focus();
      return true;
    }
    state.unfocus();
    return false;
  }
  std::optional<std::string> id_;
};

class RevealFocused final : public Enclosing {
 public:
  std::any finish() override { return moved(); }

 private:
  bool met(Focusable& state, const std::string*) override { return state.is_focused(); }
};

class Editing final : public Operation {
 public:
  enum class What { SelectAll, End, Front };
  Editing(std::string id, What what) : id_(std::move(id)), what_(what) {}
  void text_editing(TextEditing& state, const std::string* id) override {
    if (!same(id, id_)) return;
    switch (what_) {
      case What::SelectAll: state.select_all(); break;
      case What::End: state.move_cursor_to_end(); break;
      case What::Front: state.move_cursor_to_front(); break;
    }
  }

 private:
  std::string id_;
  What what_;
};

class Scroll final : public Operation {
 public:
  Scroll(std::string id, std::optional<RelativeOffset> rel, std::optional<AbsoluteOffset> abs)
      : id_(std::move(id)), rel_(rel), abs_(abs) {}
  Scroll(std::string id, ElementKey row, Alignment align) : id_(std::move(id)), row_(row), align_(align) {}
  void scrollable(Scrollable& state, const std::string* id, Rect, Rect, Vector) override {
    if (!same(id, id_)) return;
    if (rel_) state.snap_to(*rel_);
    if (abs_) state.scroll_to(*abs_);
    if (row_) state.scroll_to_row(*row_, align_);
  }

 private:
  std::string id_;
  std::optional<RelativeOffset> rel_;
  std::optional<AbsoluteOffset> abs_;
  std::optional<ElementKey> row_;
  Alignment align_ = Alignment::Start;
};

class IntoView final : public Operation {
 public:
  IntoView(std::string id, std::string target) : id_(std::move(id)), target_(std::move(target)) {}
  void scrollable(Scrollable& state, const std::string* id, Rect bounds, Rect, Vector) override {
    if (!done_ && same(id, id_)) scroll_ = {&state, bounds};
  }
  void container(const std::string* id, Rect bounds, const std::function<void(Operation&)>& children) override {
    if (done_) return;
    if (scroll_.state && same(id, target_)) {
      scroll_.state->scroll_into_view(bounds, scroll_.view);
      done_ = true;
      return;
    }
    children(*this);
  }

 private:
  std::string id_, target_;
  ScrollPlace scroll_;
  bool done_ = false;
};

class Focused final : public Operation {
 public:
  void focusable(Focusable& state, const std::string* id) override {
    if (!found_ && state.is_focused() && id) found_ = *id;
  }
  std::any finish() override { return found_; }

 private:
  std::optional<std::string> found_;
};

class FindBounds final : public Operation {
 public:
  explicit FindBounds(std::string id) : id_(std::move(id)) {}
  void container(const std::string* id, Rect bounds, const std::function<void(Operation&)>& children) override {
    if (found_) return;
    if (same(id, id_)) {
      found_ = bounds;
      return;
    }
    children(*this);
  }
  void text(const std::string* id, Rect bounds, const std::string&) override {
    if (!found_ && same(id, id_)) found_ = bounds;
  }
  std::any finish() override { return found_; }

 private:
  std::string id_;
  std::optional<Rect> found_;
};

// Whether a text reads as the wanted one: the marks that set a run apart
// for the bidirectional order (U+2066 to U+2069) show nothing, so they do
// not count.
bool reads_as(std::string_view text, std::string_view wanted) {
  const auto is_isolate = [](std::string_view t, std::size_t i) {
    return i + 2 < t.size() && t[i] == '\xE2' && t[i + 1] == '\x81' && t[i + 2] >= '\xA6' && t[i + 2] <= '\xA9';
  };
  std::size_t i = 0, j = 0;
  for (;;) {
    while (is_isolate(text, i)) i += 3;
    while (is_isolate(wanted, j)) j += 3;
    if (i == text.size() || j == wanted.size()) return i == text.size() && j == wanted.size();
    if (text[i++] != wanted[j++]) return false;
  }
}

class FindText final : public Operation {
 public:
  explicit FindText(std::string content) : content_(std::move(content)) {}
  void container(const std::string*, Rect, const std::function<void(Operation&)>& children) override {
    if (!found_) children(*this);
  }
  void text(const std::string*, Rect bounds, const std::string& content) override {
    if (!found_ && reads_as(content, content_)) found_ = bounds;
  }
  std::any finish() override { return found_; }

 private:
  std::string content_;
  std::optional<Rect> found_;
};

}  // namespace

std::unique_ptr<Operation> focus(std::string id) { return std::make_unique<Focus>(std::move(id)); }
std::unique_ptr<Operation> unfocus_all() { return std::make_unique<Focus>(std::nullopt); }
std::unique_ptr<Operation> select_all(std::string id) {
  return std::make_unique<Editing>(std::move(id), Editing::What::SelectAll);
}
std::unique_ptr<Operation> move_cursor_to_end(std::string id) {
  return std::make_unique<Editing>(std::move(id), Editing::What::End);
}
std::unique_ptr<Operation> move_cursor_to_front(std::string id) {
  return std::make_unique<Editing>(std::move(id), Editing::What::Front);
}
std::unique_ptr<Operation> reveal_focused() { return std::make_unique<RevealFocused>(); }
std::unique_ptr<Operation> focused() { return std::make_unique<Focused>(); }
std::unique_ptr<Operation> snap_to(std::string id, RelativeOffset offset) {
  return std::make_unique<Scroll>(std::move(id), offset, std::nullopt);
}
std::unique_ptr<Operation> scroll_to(std::string id, AbsoluteOffset offset) {
  return std::make_unique<Scroll>(std::move(id), std::nullopt, offset);
}
std::unique_ptr<Operation> scroll_to_row(std::string id, ElementKey key, Alignment align) {
  return std::make_unique<Scroll>(std::move(id), key, align);
}
std::unique_ptr<Operation> scroll_into_view(std::string id, std::string target) {
  return std::make_unique<IntoView>(std::move(id), std::move(target));
}
std::unique_ptr<Operation> find_bounds(std::string id) { return std::make_unique<FindBounds>(std::move(id)); }
std::unique_ptr<Operation> find_text(std::string content) { return std::make_unique<FindText>(std::move(content)); }

}  // namespace tk::operation

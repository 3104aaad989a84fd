#include "tk/operation.hpp"

#include <string_view>

namespace tk::operation {

namespace {

bool same(const std::string* id, const std::string& wanted) { return id && *id == wanted; }

class Focus final : public Operation {
 public:
  explicit Focus(std::optional<std::string> id) : id_(std::move(id)) {}
  void focusable(Focusable& state, const std::string* id) override {
    if (id_ && same(id, *id_)) state.focus();
    else state.unfocus();
  }

 private:
  std::optional<std::string> id_;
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
  struct Found {
    Scrollable* state = nullptr;
    Rect view;
  };
  std::string id_, target_;
  Found scroll_;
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

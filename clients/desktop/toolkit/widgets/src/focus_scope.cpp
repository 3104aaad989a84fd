// Focus scopes: the first field focused on showing, Tab kept inside.

#include "tk/widget/focus_scope.hpp"

#include <any>
#include <cstddef>
#include <optional>
#include <vector>

#include "tk/operation.hpp"

namespace tk::widget {
namespace {

// The fields of the scope in the order they are laid out.
class Fields final : public Operation {
 public:
  std::vector<operation::Focusable*> found;
  void focusable(operation::Focusable& state, const std::string*) override { found.push_back(&state); }
};

// Gives the focus to the field at `target` and takes it from the others;
// each field states its interest again while the walk passes it.
class FocusOne final : public Operation {
 public:
  explicit FocusOne(std::size_t target) : target_(target) {}
  void focusable(operation::Focusable& state, const std::string*) override {
    if (at_++ == target_) {
      if (!state.is_focused()) state.focus();
    } else if (state.is_focused()) {
      state.unfocus();
    }
  }

 private:
  std::size_t target_;
  std::size_t at_ = 0;
};

std::optional<std::size_t> focused_index(const std::vector<operation::Focusable*>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i]->is_focused()) return i;
  return std::nullopt;
}

}  // namespace

Status FocusScope::update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                          const Rect& viewport) const {
  // Keys come to the scope whether or not one of its fields has the focus,
  // so that Tab always stops here.
  shell.set_interest(tree, Tree::Interest::Focus, true);
  auto& state = tree.state<State>();
  state.gives_first = focus_first_;

  const auto* key = keyboard_event<KeyPressed>(event);
  const bool tab = key && key->key.is(Named::Tab);
  if (!state.entered || tab) {
    Fields fields;
    SingleChild::operate(tree, layout, fields);
    const std::optional<std::size_t> current = focused_index(fields.found);
    std::optional<std::size_t> target;
    const std::size_t n = fields.found.size();
    if (!state.entered) {
      if (focus_first_ && !current && n > 0) target = 0;
    } else if (n > 0) {
      if (key->modifiers.shift) target = current && *current > 0 ? *current - 1 : n - 1;
      else target = current ? (*current + 1) % n : 0;
    }
    state.entered = true;
    if (target) {
      FocusOne focus(*target);
      SingleChild::operate(tree, layout, focus);
      // A field the keys step onto comes into view where it is scrolled away.
      auto reveal = operation::reveal_focused();
      SingleChild::operate(tree, layout, *reveal);
      if (std::any_cast<bool>(reveal->finish())) shell.invalidate_layout();
      tree.gather();
      shell.interests_moved();
      shell.request_redraw();
    }
    if (tab) {
      shell.capture_event();
      return Status::Captured;
    }
  }
  return SingleChild::update(tree, event, layout, cursor, shell, viewport);
}

}  // namespace tk::widget

#pragma once
// A backend for tests and benches that does nothing: no windows, no
// clipboard, no input method. A test backend derives from it and overrides
// only what it watches or draws. Needs the runtime's own headers
// (runtime/src) on the include path.

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "runtime.hpp"

namespace tk::testing {

class QuietBackend : public detail::Backend {
 public:
  std::optional<std::string> open(WindowId, const window::Settings&) override { return std::nullopt; }
  void close(WindowId) override {}
  void set_title(WindowId, const std::string&) override {}
  void request_redraw(WindowId) override {}
  void present(WindowId, const DisplayList&, const Damage&, const Appearance&) override {}
  void set_input_method(WindowId, const std::optional<InputMethod>&) override {}
  std::shared_ptr<const void> allocate(const Image&) override { return nullptr; }
  std::any command(WindowId, const window::Command&) override { return {}; }
  void set_cursor(WindowId, Interaction) override {}
  void clipboard_write(const std::string&) override {}
  std::optional<std::string> clipboard_read() override { return {}; }
  bool clipboard_write_image(const Image&) override { return false; }
  void exit() override {}
  void wake() override {}
  void schedule(std::optional<Instant>) override {}
};

}  // namespace tk::testing

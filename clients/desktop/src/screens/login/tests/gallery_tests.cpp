// Pictures of the login screen for people to look at, in the build folder
// (pictures/login/): the four built-in palettes in light and rich graphics
// at 1280 × 800 and 1920 × 1080, and every interface language. Each picture
// is also checked for texts that leave the window or run into each other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/fonts.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/login/view.hpp"
#include "settings/display.hpp"
#include "tk/operation.hpp"
#include "tk/testing.hpp"
#include "ui/colors.hpp"
#include "ui/toolkit_theme.hpp"

namespace tegul::login {
namespace {

// Every text the window shows, with its bounds.
class TextBounds final : public tk::Operation {
 public:
  struct Found {
    std::string text;
    tk::Rect bounds;
  };
  void text(const std::string*, tk::Rect bounds, const std::string& content) override {
    found.push_back({content, bounds});
  }
  std::vector<Found> found;
};

bool contains(const tk::Rect& outer, const tk::Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

bool overlap(const tk::Rect& a, const tk::Rect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The program's fonts and the default text face, as start-up sets them.
void use_program_fonts() {
  tk::testing::ensure_application();
  static const bool registered = [] {
    auto fonts = assets::register_fonts();
    EXPECT_TRUE(fonts) << (fonts ? "" : assets::describe(fonts.error()));
    tk::set_default_font(tk::Font::named(std::string(assets::family_instrument_sans)), 16);
    return true;
  }();
  (void)registered;
}

// The process's appearance, language and graphics mode, put back afterwards.
class LoginGallery : public ::testing::Test {
 protected:
  void SetUp() override {
    use_program_fonts();
    rich_before = display().rich_graphics.load();
    language_before = i18n::current_language();
  }
  void TearDown() override {
    display().rich_graphics = rich_before;
    i18n::set_current_language(static_cast<i18n::Language>(language_before));
  }
  static settings::DisplaySettings& display() { return settings::display_settings(); }

  // Renders the form at the size, checks its texts and writes the picture.
  void render(const LoginState& form, tk::Size size, const std::string& file) {
    auto h = tk::testing::for_view<LoginMessage>([&form, size] { return login_view(form, size.width, size.height); },
                                                 size, ui::product_toolkit_theme(ui::default_accent));
    TextBounds texts;
    h.operate(texts);
    const tk::Rect window{0, 0, size.width, size.height};
    ASSERT_GT(texts.found.size(), 8u) << file;
    for (std::size_t i = 0; i < texts.found.size(); ++i) {
      const auto& a = texts.found[i];
      // Below 640 px of height the form scrolls, and its end is below the window.
      if (size.height >= 640)
        EXPECT_TRUE(contains(window, a.bounds)) << file << ": \"" << a.text << "\" leaves the window";
      for (std::size_t j = i + 1; j < texts.found.size(); ++j) {
        const auto& b = texts.found[j];
        // A glyph inside its field (the eye over the password) is meant to be there.
        if (contains(a.bounds, b.bounds) || contains(b.bounds, a.bounds)) continue;
        EXPECT_FALSE(overlap(a.bounds, b.bounds)) << file << ": \"" << a.text << "\" runs into \"" << b.text << "\"";
      }
    }
    EXPECT_TRUE(h.save_png(h.main(), tk::testing::output_path("login/" + file)));
  }

  bool rich_before = false;
  std::uint8_t language_before = 0;
  settings::DisplayPreviewScope keep;
};

// A registration form with the username taken and suggestions shown, and an
// error.
LoginState busy_registration() {
  // The service error's text as the core shows it, in the language in force.
  LoginState form = login_state_fresh(i18n::tr("Sem conexão com o servidor. Confira sua internet e tente de novo."));
  form.register_ = true;
  form.display_name = "Ana Lima";
  form.username.value = "ana.lima";
  form.username.status = UsernameStatus::Taken;
  form.username.suggestions = {"ana.lima2", "analima"};
  form.email = "ana@example.com";
  form.password = "uma frase longa";
  return form;
}

TEST_F(LoginGallery, EveryPaletteInBothGraphicsModesAndTwoSizes) {
  const char* palettes[] = {"escuro", "claro", "escuro-contraste", "claro-contraste"};
  for (std::uint8_t mode = 0; mode < 4; ++mode) {
    display().appearance = mode;
    for (bool rich : {false, true}) {
      display().rich_graphics = rich;
      for (tk::Size size : {tk::Size{1280, 800}, tk::Size{1920, 1080}}) {
        const std::string name = std::string(palettes[mode]) + (rich ? "-bonito-" : "-leve-") +
                                 std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
        render(login_state_fresh(), size, "entrar-" + name + ".png");
      }
    }
  }
  display().appearance = 0;
  display().rich_graphics = true;
  render(busy_registration(), {1280, 800}, "criar-conta-escuro-bonito-1280x800.png");
  render(busy_registration(), {900, 600}, "criar-conta-escuro-bonito-900x600.png");
}

TEST_F(LoginGallery, EveryLanguage) {
  const char* codes[] = {"pt-BR", "en", "es", "ja", "ru", "de", "fr"};
  display().appearance = 0;
  display().rich_graphics = true;
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<i18n::Language>(language));
    render(login_state_fresh(), {1280, 800}, std::string("idioma-") + codes[language] + "-entrar.png");
    render(busy_registration(), {1280, 800}, std::string("idioma-") + codes[language] + "-criar-conta.png");
  }
}

}  // namespace
}  // namespace tegul::login

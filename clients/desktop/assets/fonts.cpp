/*
 * Keeps the table of fonts built in as Qt resources and hands them to QFontDatabase. Each row
 * pairs a file name with the family that file must report. register_fonts fetches the bytes
 * through embedded_font_data, adds them as an application font and checks the family before it
 * lists the font in the result. The first failure ends the loop and comes back as a FontError,
 * which describe turns into a Portuguese line.
 */
#include "assets/fonts.hpp"

#include <array>

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QString>
#include <QStringList>

#include <fmt/format.h>

// The resource data sits in its own object file; naming its initialiser here both
// registers it and keeps the linker from dropping it out of the static library.
static void init_font_resources() {
  // A function-local static is set up once, even when several threads call, so later calls cost
  // only a check.
  static const bool done = [] {
    Q_INIT_RESOURCE(tegul_fonts);
    return true;
  }();
  (void)done;
}

namespace tegul::assets {

namespace {

constexpr std::array<EmbeddedFont, 9> fonts{{
    {"lucide.ttf", family_lucide, FontWeight::regular},
    {"InstrumentSans-Regular.ttf", family_instrument_sans, FontWeight::regular},
    {"InstrumentSans-Bold.ttf", family_instrument_sans, FontWeight::bold},
    {"BricolageGrotesque-Bold.ttf", family_bricolage_grotesque, FontWeight::bold},
    {"AtkinsonHyperlegibleNext-Regular.ttf", family_atkinson_hyperlegible_next, FontWeight::regular},
    {"AtkinsonHyperlegibleNext-Bold.ttf", family_atkinson_hyperlegible_next, FontWeight::bold},
    {"OpenDyslexic-Regular.ttf", family_open_dyslexic, FontWeight::regular},
    {"OpenDyslexic-Bold.ttf", family_open_dyslexic, FontWeight::bold},
    {"NotoColorEmoji.ttf", family_color_emoji, FontWeight::regular},
}};

QString from_view(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::span<const EmbeddedFont> embedded_fonts() { return fonts; }

std::span<const std::byte> embedded_font_data(std::string_view file) {
  init_font_resources();
  // The fonts are stored uncompressed, so the data can be used where it lies.
  const QResource resource(QStringLiteral(":/tegul/fonts/") + from_view(file));
  // An entry stored compressed gives no bytes, just like an unknown name, because the caller would
  // take the packed data for a font file. register_fonts reports Kind::missing for both.
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) {
    return {};
  }
  return {reinterpret_cast<const std::byte*>(resource.data()), static_cast<std::size_t>(resource.size())};
}

std::string describe(const FontError& error) {
  switch (error.kind) {
    case FontError::Kind::no_application:
      return "fontes embutidas registradas antes da aplicação gráfica";
    case FontError::Kind::missing:
      return fmt::format("fonte embutida ausente: {}", error.font);
    case FontError::Kind::rejected:
      return fmt::format("fonte embutida recusada: {}", error.font);
    case FontError::Kind::wrong_family:
      return fmt::format("fonte embutida com outra família: {}", error.font);
  }
  return {};
}

tl::expected<std::vector<RegisteredFont>, FontError> register_fonts() { return register_fonts(fonts); }

tl::expected<std::vector<RegisteredFont>, FontError> register_fonts(std::span<const EmbeddedFont> wanted) {
  // The cast gives null both when there is no application and when it is a plain QCoreApplication,
  // which brings no font support.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return tl::unexpected(FontError{FontError::Kind::no_application, {}});
  }
  std::vector<RegisteredFont> registered;
  registered.reserve(wanted.size());
  for (const EmbeddedFont& font : wanted) {
    const std::span<const std::byte> data = embedded_font_data(font.file);
    if (data.empty()) {
      return tl::unexpected(FontError{FontError::Kind::missing, std::string(font.file)});
    }
    // A raw view: the database keeps it, and the bytes stay put for the program's life.
    const int id = QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
    if (id < 0) {
      return tl::unexpected(FontError{FontError::Kind::rejected, std::string(font.file)});
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // One file may report several families; it is enough that the expected one is among them.
    if (!families.contains(from_view(font.family))) {
      // Takes back only this font; those added by earlier turns of the loop stay in the database.
      QFontDatabase::removeApplicationFont(id);
      return tl::unexpected(FontError{FontError::Kind::wrong_family, std::string(font.file)});
    }
    // The family is copied, but file stays a view of the caller's text, which must outlive the
    // result.
    registered.push_back({std::string(font.family), font.weight, font.file});
  }
  return registered;
}

}  // namespace tegul::assets

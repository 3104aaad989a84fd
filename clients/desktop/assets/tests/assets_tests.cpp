/*
 * Checks that the embedded fonts load, resolve to the right faces and hold the glyphs the program
 * draws, and that the icon table agrees with the font's own map. The Assets suite makes one
 * QGuiApplication and registers the fonts once, and its tests share both. Some tests go through
 * Qt's font database, others load the embedded bytes directly as a QRawFont. The last test sits in
 * a suite of its own because it needs a time without an application. Two tests also write PNG
 * pictures to the working directory.
 */
#include <memory>
#include <set>
#include <string>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <gtest/gtest.h>

#include "assets/fonts.hpp"
#include "assets/icons.hpp"

namespace {

using tegul::assets::FontWeight;

QString qstr(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A raw font over the embedded bytes themselves, so an installed copy of the same
// family cannot stand in for them.
QRawFont embedded_raw_font(std::string_view file, qreal pixel_size) {
  // An unknown file name gives an empty span, and from it a QRawFont that is not valid.
  const std::span<const std::byte> data = tegul::assets::embedded_font_data(file);
  // fromRawData copies nothing; that works because the embedded bytes last as long as the program.
  return QRawFont(QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())),
                  pixel_size);
}

// The state is static because a process can have only one QGuiApplication at a time and the fonts
// need adding only once, not for each test.
class Assets : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps a reference to argc and the argv pointer, so these must outlive it;
    // locals would be gone when this function returns.
    static int argc = 1;
    static char name[] = "assets_tests";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
    auto result = tegul::assets::register_fonts();
    // On failure this leaves the function at once, so registered stays empty.
    ASSERT_TRUE(result.has_value()) << tegul::assets::describe(result.error());
    registered = std::move(*result);
  }
  // Ends the application here, not during static destruction, and so clears the way for the suite
  // that runs without one.
  static void TearDownTestSuite() { app.reset(); }

  static inline std::unique_ptr<QGuiApplication> app;
  static inline std::vector<tegul::assets::RegisteredFont> registered;
};

TEST_F(Assets, RegistersEveryFontInStartUpOrder) {
  struct Expected {
    std::string family;
    FontWeight weight;
  };
  // The names are written out instead of taken from the family constants, so a changed constant
  // shows up as a difference.
  const std::vector<Expected> expected{
      {"lucide", FontWeight::regular},
      {"Instrument Sans", FontWeight::regular},
      {"Instrument Sans", FontWeight::bold},
      {"Bricolage Grotesque", FontWeight::bold},
      {"Atkinson Hyperlegible Next", FontWeight::regular},
      {"Atkinson Hyperlegible Next", FontWeight::bold},
      {"OpenDyslexic", FontWeight::regular},
      {"OpenDyslexic", FontWeight::bold},
      {"Noto Color Emoji", FontWeight::regular},
  };
  // Stops the test on a mismatch, since the loop indexes both lists by the same i.
  ASSERT_EQ(registered.size(), expected.size());
  const QStringList families = QFontDatabase::families();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(registered[i].file);
    EXPECT_EQ(registered[i].family, expected[i].family);
    EXPECT_EQ(registered[i].weight, expected[i].weight);
    EXPECT_TRUE(families.contains(qstr(expected[i].family)));
  }
}

TEST_F(Assets, RegistrationNamesTheFontThatFailed) {
  using Kind = tegul::assets::FontError::Kind;
  struct Case {
    tegul::assets::EmbeddedFont font;
    Kind kind;
  };
  // The first file does not exist, so it fails before any family is compared. The second is a real
  // file under a family it does not report, so it gets as far as Qt's database and is taken out
  // again.
  const Case cases[] = {
      {{"missing.ttf", "Instrument Sans", FontWeight::regular}, Kind::missing},
      {{"InstrumentSans-Bold.ttf", "Instrument Serif", FontWeight::bold}, Kind::wrong_family},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font.file);
    const auto result = tegul::assets::register_fonts(std::span(&c.font, 1));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(result.error().font, c.font.file);
  }
}

TEST_F(Assets, BoldAndRegularResolveToTheirOwnFaces) {
  struct Case {
    std::string_view family;
    QFont::Weight weight;
    const char* style;
  };
  // Bricolage Grotesque has only a bold row because only its bold file is embedded.
  const Case cases[] = {
      {tegul::assets::family_instrument_sans, QFont::Normal, "Regular"},
      {tegul::assets::family_instrument_sans, QFont::Bold, "Bold"},
      {tegul::assets::family_bricolage_grotesque, QFont::Bold, "Bold"},
      {tegul::assets::family_atkinson_hyperlegible_next, QFont::Normal, "Regular"},
      {tegul::assets::family_atkinson_hyperlegible_next, QFont::Bold, "Bold"},
      {tegul::assets::family_open_dyslexic, QFont::Normal, "Regular"},
      {tegul::assets::family_open_dyslexic, QFont::Bold, "Bold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.style);
    QFont font(qstr(c.family), 16, c.weight);
    const QRawFont raw = QRawFont::fromFont(font);
    // A face made bold by Qt would still call itself "Regular".
    EXPECT_EQ(raw.familyName(), qstr(c.family));
    EXPECT_EQ(raw.styleName(), QString::fromLatin1(c.style));
  }
}

TEST_F(Assets, TextFontsCoverTheInterfaceLanguages) {
  // Portuguese, Spanish, German and French letters in every text face; Cyrillic
  // where the family has it.
  const QString latin = QString::fromUtf8("ãõçáéíóúâêôàñ¿¡äöüßèëîïœÿ");
  const QString cyrillic = QString::fromUtf8("ёжщыэюя");
  for (const auto& font : tegul::assets::embedded_fonts()) {
    // The icon and emoji fonts hold no text letters; seven of the nine embedded files remain to be
    // checked.
    if (font.family == tegul::assets::family_lucide || font.family == tegul::assets::family_color_emoji) continue;
    SCOPED_TRACE(font.file);
    const QRawFont raw = embedded_raw_font(font.file, 16);
    // A QRawFont answers for this one face, with no fallback to other fonts. Going through QChar
    // works because each of these letters is a single UTF-16 unit.
    for (const QChar ch : latin) EXPECT_TRUE(raw.supportsCharacter(ch)) << QString(ch).toStdString();
    if (font.family == tegul::assets::family_open_dyslexic) {
      for (const QChar ch : cyrillic) EXPECT_TRUE(raw.supportsCharacter(ch)) << QString(ch).toStdString();
    }
  }
}

TEST_F(Assets, EmojiFontDrawsAGrinningFaceInColour) {
  const QRawFont raw = embedded_raw_font("NotoColorEmoji.ttf", 109);
  ASSERT_TRUE(raw.isValid());
  EXPECT_EQ(raw.familyName(), qstr(tegul::assets::family_color_emoji));
  EXPECT_TRUE(raw.supportsCharacter(0x1F600u));

  // The test runs with no system fonts, so this is the embedded face.
  QFont font(qstr(tegul::assets::family_color_emoji));
  font.setPixelSize(109);
  QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
  // A clear background keeps the untouched pixels at alpha 0, so the count below leaves them out.
  image.fill(Qt::transparent);
  {
    // The block ends the painter before the image is saved and read.
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setFont(font);
    // The point is the left end of the baseline, not the top corner. fromUcs4 turns the one code
    // point into the two UTF-16 units it needs.
    painter.drawText(QPointF(10, 120), QString::fromUcs4(U"\U0001F600", 1));
  }
  image.save(QStringLiteral("emoji-grinning-face.png"));
  // The face is yellow; a mask drawn in the pen's black would have no such pixel.
  int yellow = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Counts nearly opaque pixels that are strong in red and green and weak in blue: (250, 200,
      // 60) counts, black fails on red and white on blue.
      if (c.alpha() > 200 && c.red() > 180 && c.green() > 120 && c.blue() < 100) ++yellow;
    }
  }
  // The image has 160 x 160 = 25600 pixels, so about 4% of it must be yellow.
  EXPECT_GT(yellow, 1000);
}

TEST_F(Assets, IconTableMatchesTheFontsCodePointMap) {
  QFile file(QStringLiteral(TEGUL_ASSETS_FONT_DIR "/lucide-codepoints.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject map = QJsonDocument::fromJson(file.readAll()).object();
  // Broken JSON also ends up as an empty object, so this catches a damaged map as well as an empty
  // one.
  ASSERT_FALSE(map.isEmpty());

  const QRawFont lucide = embedded_raw_font("lucide.ttf", 24);
  ASSERT_TRUE(lucide.isValid());
  EXPECT_EQ(lucide.familyName(), QStringLiteral("lucide"));

  std::set<char32_t> seen;
  for (const auto& icon : tegul::assets::icon_glyphs()) {
    SCOPED_TRACE(std::string(icon.lucide_name));
    EXPECT_TRUE(seen.insert(icon.code_point).second) << "code point listed twice";
    // Without this stop, a missing name would go on to be compared as the number 0.
    ASSERT_TRUE(map.contains(qstr(icon.lucide_name))) << "no such glyph in the map";
    EXPECT_EQ(map.value(qstr(icon.lucide_name)).toInteger(), static_cast<qint64>(icon.code_point));

    ASSERT_TRUE(lucide.supportsCharacter(static_cast<uint>(icon.code_point)));
    const QList<quint32> glyph = lucide.glyphIndexesForString(QString::fromUcs4(&icon.code_point, 1));
    // The next line reads glyph[0], so the list must hold exactly one entry.
    ASSERT_EQ(glyph.size(), 1);
    EXPECT_FALSE(lucide.pathForGlyph(glyph[0]).isEmpty()) << "the glyph draws nothing";
  }
  // One row for each icon constant in icons.hpp; adding an icon means raising this number.
  EXPECT_EQ(seen.size(), 121u);
}

// Not a check: a sheet of every icon with its code point, for people to look at.
TEST_F(Assets, DrawsTheIconSheet) {
  const auto icons = tegul::assets::icon_glyphs();
  constexpr int cell = 64;
  constexpr int columns = 12;
  // Rounds up so a part-filled last row gets its space: 121 icons give (121 + 11) / 12 = 11 rows,
  // a sheet of 768 x 704 pixels.
  const int rows = static_cast<int>((icons.size() + columns - 1) / columns);
  QImage sheet(columns * cell, rows * cell, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.setPen(Qt::black);
  QFont icon_font(qstr(tegul::assets::family_lucide));
  icon_font.setPixelSize(28);
  QFont label_font(qstr(tegul::assets::family_instrument_sans));
  label_font.setPixelSize(11);
  for (std::size_t i = 0; i < icons.size(); ++i) {
    // Fills row by row: icon 25 lands in column 1, row 2, with its corner at (64, 128).
    const QRect box(static_cast<int>(i % columns) * cell, static_cast<int>(i / columns) * cell, cell, cell);
    painter.setFont(icon_font);
    // Keeps 16 pixels free at the bottom of the cell for the code point label.
    painter.drawText(box.adjusted(0, 4, 0, -16), Qt::AlignCenter, QString::fromUcs4(&icons[i].code_point, 1));
    painter.setFont(label_font);
    painter.drawText(box.adjusted(0, 0, 0, -2), Qt::AlignHCenter | Qt::AlignBottom,
                     QString::number(static_cast<uint>(icons[i].code_point), 16).toUpper());
  }
  // The painter must let go of the image before it is saved.
  painter.end();
  EXPECT_TRUE(sheet.save(QStringLiteral("icon-sheet.png")));
}

// Runs with no QGuiApplication: the Assets suite makes its own and ends it.
TEST(AssetsWithoutApplication, DataIsThereButRegistrationWaits) {
  // Reading the embedded bytes needs no application; only the font database does.
  EXPECT_TRUE(tegul::assets::embedded_font_data("missing.ttf").empty());
  EXPECT_FALSE(tegul::assets::embedded_font_data("lucide.ttf").empty());
  const auto result = tegul::assets::register_fonts();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, tegul::assets::FontError::Kind::no_application);
}

}  // namespace

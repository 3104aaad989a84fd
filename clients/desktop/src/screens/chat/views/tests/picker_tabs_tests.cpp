#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

#include "fixture.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "settings/values.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/views/composer/picker.hpp"
#include "themes/resources.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using views::testing::loaded_conversation;
using views::testing::Sample;
using views::testing::Screen;

constexpr MessageId last_message = 5039;

PickerMessage picker(PickerMessage::Kind kind, std::uint8_t value = 0) {
  PickerMessage p;
  p.kind = kind;
  p.value = value;
  return p;
}
ChatMessage to_chat(PickerMessage p) { return views::message(MessageTag::picker, std::move(p)); }
ChatMessage open_for(std::uint8_t target, MessageId message = 0) {
  PickerMessage p = picker(PickerMessage::Kind::open, target);
  p.message = message;
  return to_chat(p);
}
ChatMessage search(std::string text) {
  PickerMessage p = picker(PickerMessage::Kind::search);
  p.text = std::move(text);
  return to_chat(p);
}
ChatMessage scrolled_to(float offset) {
  PickerMessage p = picker(PickerMessage::Kind::scroll);
  p.offset = offset;
  return to_chat(p);
}
ChatMessage art_loaded(std::optional<records::MyArt> art) {
  ArtMessage m;
  m.kind = ArtMessage::Kind::own_art_loaded;
  m.failed = !art;
  m.offline = !art;  // as when the service gives no answer
  m.art = std::move(art);
  return views::message(MessageTag::art_fetched, std::move(m));
}

// The `n`-th thing of a kind with an id of its own.
Id numbered(std::uint8_t kind, std::uint32_t n) {
  Id out = id(kind);
  for (int i = 0; i < 4; ++i) out.bytes[10 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  return out;
}

// An emoji drawn as the picture a server's art would be.
themes::ImageHandle picture_of(const char* emoji, int side) {
  QImage image(side, side, QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  QFont font("Noto Color Emoji");
  font.setPixelSize(side * 3 / 4);
  painter.setFont(font);
  painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8(emoji));
  painter.end();
  const auto* bits = image.constBits();
  return themes::make_image_handle(side, side, std::vector<std::uint8_t>(bits, bits + image.sizeInBytes()));
}

// Custom emojis of the sample's first server ("Clube do Livro"), and
// stickers, named after their number and, when asked, pictured.
records::MyArt art(const Sample& sm, std::uint32_t emojis, std::uint32_t stickers, bool pictured) {
  static const char* drawn[] = {"\xF0\x9F\x90\xB1", "\xF0\x9F\x93\x9A", "\xE2\x98\x95", "\xF0\x9F\x8C\xB5",
                                "\xF0\x9F\x8E\xB8", "\xF0\x9F\x8D\x95", "\xF0\x9F\x8C\x99", "\xF0\x9F\x90\xA2"};
  static const char* names[] = {"gato", "livro", "cafe", "cacto", "violao", "pizza", "lua", "tartaruga"};
  records::MyArt out;
  for (std::uint32_t i = 0; i < emojis; ++i) {
    records::CustomEmoji e;
    e.id = numbered(210, i);
    e.guild_id = sm.club;
    e.name = std::string(names[i % 8]) + (i < 8 ? "" : "_" + std::to_string(i));
    out.emojis.push_back(e);
    if (pictured) themes::art_cache_put(themes::ArtKind::emoji, e.id.bytes, {picture_of(drawn[i % 8], 44), {}});
  }
  for (std::uint32_t i = 0; i < stickers; ++i) {
    records::Sticker st;
    st.id = numbered(211, i);
    st.guild_id = sm.club;
    st.name = std::string(names[(i + 3) % 8]) + (i < 8 ? "" : "_" + std::to_string(i));
    out.stickers.push_back(st);
    if (pictured) {
      const auto large = picture_of(drawn[(i + 3) % 8], 128);
      themes::art_cache_put(themes::ArtKind::sticker, st.id.bytes, {large, large});
    }
  }
  return out;
}

// How many texts and pictures the picker's grid draws (over the card, not
// the feed beneath it).
std::size_t drawn_cells(Screen& screen) {
  screen.h.frame();
  const auto grid = screen.h.find_id("palette-grid");
  const auto card = screen.h.find_id("picker");
  if (!grid || !card) return 0;
  const tk::DisplayList& list = screen.h.display_list(screen.h.main());
  std::size_t first = 0;
  for (std::size_t i = 0; i < list.commands().size(); ++i)
    if (std::holds_alternative<tk::draw::FillQuad>(list.commands()[i]) && list.extents()[i].bounds.contains(*card)) first = i;
  std::size_t n = 0;
  for (std::size_t i = first; i < list.commands().size(); ++i) {
    const bool cell = std::holds_alternative<tk::draw::Text>(list.commands()[i]) ||
                      std::holds_alternative<tk::draw::Picture>(list.commands()[i]);
    n += cell && grid->contains(list.extents()[i].bounds.center());
  }
  return n;
}

// The height of the text drawn inside an area (its glyphs' box).
float drawn_height(Screen& screen, const tk::Rect& area) {
  for (const tk::Rect& r : views::testing::drawn_texts(screen.h))
    if (area.contains(r.center())) return r.height;
  return 0;
}

bool requested_art(Screen& screen) {
  for (const ChatAction& a : screen.actions())
    if (a.tag == ActionTag::art_request) return true;
  return false;
}

TEST(PickerTabs, EachTabSizesItsGridFromThePane) {
  struct Case {
    float hint;
    int emoji_rows, server_rows;
    float sticker_height, gif_height;
  };
  const Case cases[] = {
      {0, 2, 2, 84, 110},       {150, 2, 2, 84, 110},    {203, 2, 2, 84, 110},  {300, 3, 4, 168, 150},
      {400, 5, 5, 252, 250},    {600, 5, 5, 252, 320},   {-50, 2, 2, 84, 110},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picker_emoji_rows(c.hint), c.emoji_rows) << c.hint;
    EXPECT_EQ(picker_server_rows(c.hint), c.server_rows) << c.hint;
    EXPECT_EQ(picker_sticker_height(c.hint), c.sticker_height) << c.hint;
    EXPECT_EQ(picker_gif_height(c.hint), c.gif_height) << c.hint;
  }
}

// The card keeps its size and place whatever tab shows and whatever each
// tab is waiting for, in a small window and in a large one, so the tab bar
// stays where the pointer is: a second press on a tab lands on a tab.
TEST(PickerTabs, TheCardKeepsItsPlaceAcrossTheTabs) {
  struct State {
    const char* what;
    std::function<void(Sample&)> set;
    bool art = false;  // the server's art arrives once the picker is open
  };
  const State states[] = {
      {"nothing loaded", [](Sample&) {}},
      {"art and GIFs in",
       [](Sample& sm) {
         sm.state.gifs.config = records::GifConfig{"giphy", "chave", "pg", "pt"};
         for (int n = 0; n < 12; ++n) {
           GifResult g;
           g.id = "gif" + std::to_string(n);
           g.preview_url = "https://media.example.com/" + g.id + ".gif";
           sm.state.gifs.results.push_back(g);
         }
         sm.state.gifs.status = {GifStatus::Kind::ready, {}};
       },
       true},
      {"GIFs loading",
       [](Sample& sm) {
         sm.state.gifs.config = records::GifConfig{"giphy", "chave", "pg", "pt"};
         sm.state.gifs.status = {GifStatus::Kind::loading, {}};
       }},
  };
  for (tk::Size size : {tk::Size{800, 480}, tk::Size{1280, 800}, tk::Size{1920, 1080}}) {
    for (const State& st : states) {
      SCOPED_TRACE(std::string(st.what) + " at " + std::to_string(int(size.width)));
      Sample sm = loaded_conversation();
      st.set(sm);
      Screen screen(sm.state, size);
      screen.send(open_for(0));
      if (st.art) screen.send(art_loaded(art(sm, 30, 20, false)));
      const auto card = screen.h.find_id("picker");
      ASSERT_TRUE(card);
      EXPECT_TRUE(screen.h.find_text("Emojis")->y >= 0);
      for (const char* tab : {"GIFs", "Figurinhas", "Servidor", "GIFs", "Emojis"}) {
        const auto at = screen.h.find_text(tab);
        ASSERT_TRUE(at) << tab;
        ASSERT_TRUE(screen.h.click_text(tab)) << tab;
        screen.h.frame();
        EXPECT_EQ(*screen.h.find_id("picker"), *card) << tab;
        EXPECT_EQ(*screen.h.find_text(tab), *at) << tab << ": its button stays under the pointer";
      }
      EXPECT_EQ(screen.state().picker_tab, picker_tab_emojis) << "every press landed on a tab";
      EXPECT_TRUE(screen.state().picker_open);
    }
  }
}

// The composer's picker has four tabs at 12 px; a reaction's only the
// emojis and the GIFs, at 13 px. A tab button switches the tab, and the
// first switch to the server's art asks for its lists.
TEST(PickerTabs, FourForTheComposerAndTwoForAReaction) {
  Sample sm = loaded_conversation();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  screen.send(open_for(1, last_message));
  const auto card = screen.h.find_id("picker");
  ASSERT_TRUE(card);
  const auto two = screen.h.find_text("Emojis");
  ASSERT_TRUE(two);
  EXPECT_TRUE(card->contains(two->center()));
  const float two_tabs = drawn_height(screen, *two);
  EXPECT_TRUE(screen.h.find_text("GIFs"));
  EXPECT_FALSE(screen.h.find_text("Servidor"));
  EXPECT_FALSE(screen.h.find_text("Figurinhas"));

  screen.send(open_for(0));
  const auto four = screen.h.find_text("Emojis");
  ASSERT_TRUE(four);
  EXPECT_LT(drawn_height(screen, *four), two_tabs) << "smaller labels for four tabs";
  EXPECT_GT(drawn_height(screen, *four), 0);
  for (const char* tab : {"Servidor", "Figurinhas", "GIFs"}) EXPECT_TRUE(screen.h.find_text(tab)) << tab;
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Figurinhas"));
  screen.h.frame();
  EXPECT_EQ(s.picker_tab, picker_tab_stickers);
  EXPECT_TRUE(requested_art(screen));
  EXPECT_TRUE(screen.h.find_text("Carregando…"));
  ASSERT_TRUE(screen.h.click_text("Servidor"));
  screen.h.frame();
  EXPECT_EQ(s.picker_tab, picker_tab_server);
  EXPECT_FALSE(requested_art(screen)) << "one load for both tabs";
  EXPECT_TRUE(screen.h.find_text("Carregando…"));
  ASSERT_TRUE(screen.h.click_text("Emojis"));
  screen.h.frame();
  EXPECT_EQ(s.picker_tab, picker_tab_emojis);
  EXPECT_TRUE(screen.h.find_text("Buscar emoji"));
}

// The server's emojis: loading, failing and trying again, then a grid that
// builds only the rows in view of a long list, searched; a click or Enter
// writes the short code at the end of the draft and the picker stays open.
TEST(PickerTabs, ServerEmojisLoadSearchAndWriteTheirCode) {
  Sample sm = loaded_conversation();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  s.draft = "olha";
  screen.send(open_for(0));
  screen.send(to_chat(picker(PickerMessage::Kind::tab, picker_tab_server)));
  EXPECT_TRUE(screen.h.find_text("Carregando…"));
  screen.send(search("ga"));
  EXPECT_TRUE(screen.h.find_text("Carregando…")) << "typing while loading";
  EXPECT_EQ(s.picker_search, "ga");

  screen.send(art_loaded(std::nullopt));
  EXPECT_TRUE(screen.h.find_text("Não consegui carregar. Confira a conexão.")) << "no answer came";
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Tentar de novo"));
  ArtMessage missing;
  missing.kind = ArtMessage::Kind::own_art_loaded;
  missing.failed = true;
  missing.text = "Erro 404 do servidor.";
  screen.send(views::message(MessageTag::art_fetched, std::move(missing)));
  EXPECT_TRUE(screen.h.find_text("Erro 404 do servidor.")) << "the service answered: its words, not the connection";
  EXPECT_FALSE(screen.h.find_text("Não consegui carregar. Confira a conexão."));
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Tentar de novo"));
  screen.h.frame();
  EXPECT_TRUE(requested_art(screen));
  EXPECT_TRUE(screen.h.find_text("Carregando…"));

  screen.send(art_loaded(art(sm, 2000, 0, false)));
  EXPECT_LE(drawn_cells(screen), 48u) << "six rows of eight at most";
  EXPECT_GT(drawn_cells(screen), 8u);
  EXPECT_TRUE(screen.h.find_text(":gato:")) << "the highlighted emoji's code";
  EXPECT_TRUE(screen.h.find_text("Clube do Livro")) << "and its server";

  screen.send(search(""));
  screen.send(scrolled_to(38 * 200));
  EXPECT_EQ(s.picker_first_row, 200u);
  EXPECT_LE(drawn_cells(screen), 48u);

  screen.send(search("tarta"));
  EXPECT_EQ(s.picker_first_row, 0u);
  ASSERT_TRUE(screen.h.click_id("palette-search"));
  screen.h.press_key(tk::Key::named(tk::Named::Enter));
  screen.h.frame();
  EXPECT_EQ(s.draft, "olha:tartaruga:");
  EXPECT_TRUE(s.picker_open);
  const auto results = emoji_picker_results(s);
  ASSERT_GT(results.size(), 8u);
  const auto grid = screen.h.find_id("palette-grid");
  ASSERT_TRUE(grid);
  screen.h.click({grid->x + 20, grid->y + 19 + 38});  // the second row's first cell
  screen.h.frame();
  EXPECT_EQ(s.draft, "olha:tartaruga::" + results[8]->name + ":");

  screen.send(search("nada-assim"));
  EXPECT_TRUE(screen.h.find_text("Nenhum emoji com esse nome."));
  screen.send(art_loaded(records::MyArt{}));
  screen.send(search(" "));
  EXPECT_TRUE(screen.h.find_text("Ainda não há emojis de servidor por aqui.")) << "blanks are no search";
}

// Stickers four to a row, 84 px apart, the area as high as the pane allows;
// the grid follows the picker's scroll counted in emoji rows; pointing at a
// sticker names it, a click sends it at once and closes the picker.
TEST(PickerTabs, StickersGoFourToARowAndLeaveAtOnce) {
  Sample sm = loaded_conversation();
  Screen screen(sm.state, {1280, 900});
  ChatState& s = screen.state();
  s.own_art_loaded = true;
  s.own_stickers = art(sm, 0, 9, false).stickers;
  screen.send(open_for(0));
  screen.send(to_chat(picker(PickerMessage::Kind::tab, picker_tab_stickers)));
  auto grid = screen.h.find_id("palette-grid");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->height, 3 * 84) << "three rows beside a wide pane";
  EXPECT_EQ(drawn_cells(screen), 9u) << "three rows, the last holding one";

  screen.send(art_loaded(art(sm, 0, 200, false)));
  screen.h.scroll(grid->center(), {tk::ScrollDelta::Unit::Pixels, 0, -342});
  screen.h.move_to({0, 0});  // no sticker's name showing
  screen.h.frame();
  EXPECT_EQ(s.picker_first_row, 9u) << "342 px: the ninth emoji row, the fourth sticker row";
  EXPECT_EQ(drawn_cells(screen), 12u) << "rows 4 to 6 in view, the next one's middle below the edge";

  // Another tab and back: the grid starts at the top again.
  screen.send(to_chat(picker(PickerMessage::Kind::tab, picker_tab_server)));
  screen.send(to_chat(picker(PickerMessage::Kind::tab, picker_tab_stickers)));
  EXPECT_EQ(s.picker_first_row, 0u);
  grid = screen.h.find_id("palette-grid");
  ASSERT_TRUE(grid);
  const records::Sticker first = *usable_stickers(s).front();
  screen.h.move_to({grid->x + 42, grid->y + 42});
  screen.h.frame();
  EXPECT_TRUE(screen.h.find_text(first.name)) << "the first sticker's name";
  screen.actions();
  screen.h.click({grid->x + 42, grid->y + 42});
  screen.h.frame();
  EXPECT_FALSE(s.picker_open);
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_EQ(actions[0].tag, ActionTag::art_request);
  EXPECT_EQ(actions[0].as<ArtRequest>().art, first.id);

  screen.send(open_for(0));
  screen.send(to_chat(picker(PickerMessage::Kind::tab, picker_tab_stickers)));
  screen.send(search("zzz"));
  EXPECT_TRUE(screen.h.find_text("Nenhuma figurinha com esse nome."));
  s.own_stickers.clear();
  screen.send(search(""));
  EXPECT_TRUE(screen.h.find_text("Nenhum dos seus servidores tem figurinhas ainda."));
}

// With a history the picker opens on the most used emojis, most used first,
// each exactly as it was used whatever the tone; choosing a group leaves it.
TEST(PickerTabs, MostUsedComeFirstAsTheyWereUsed) {
  Sample sm = loaded_conversation();
  sm.state.prefs.palette.tone = 3;
  const std::string thumb_dark = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF";
  sm.state.prefs.palette.emoji_used = {{"\xF0\x9F\x98\x82", 1, 3}, {"\xF0\x9F\x94\xA5", 5, 1}, {thumb_dark, 5, 2}};
  Screen screen(sm.state);
  ChatState& s = screen.state();
  screen.send(open_for(0));
  EXPECT_TRUE(screen.h.find_text("Mais usados"));
  const auto dark = screen.h.find_text(thumb_dark);
  const auto fire = screen.h.find_text("\xF0\x9F\x94\xA5");
  const auto laugh = screen.h.find_text("\xF0\x9F\x98\x82");
  ASSERT_TRUE(dark && fire && laugh);
  EXPECT_LT(dark->x, fire->x) << "the later of two as used";
  EXPECT_LT(fire->x, laugh->x) << "then fewer uses";
  EXPECT_EQ(drawn_cells(screen), 3u);
  EXPECT_FALSE(screen.h.find_text("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")) << "not put in the chosen tone";

  PickerMessage group = picker(PickerMessage::Kind::category);
  group.category = 1;
  screen.send(to_chat(group));
  EXPECT_FALSE(screen.h.find_text("Mais usados"));
  EXPECT_TRUE(screen.h.find_text("Pessoas"));
  EXPECT_TRUE(s.picker_category);
}

// For people to look at: the server emoji and sticker tabs, and a failed
// load, in both palettes.
TEST(PickerTabs, Pictures) {
  views::testing::RichGraphics rich(true);
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    const std::string palette = mode ? "_light" : "_dark";
    Sample sm = loaded_conversation();
    Screen screen(sm.state, {1280, 860});
    ChatState& s = screen.state();
    s.own_art_loaded = true;
    const records::MyArt shown = art(sm, 20, 11, true);
    s.own_emojis = shown.emojis;
    s.own_stickers = shown.stickers;
    screen.send(open_for(0));
    screen.send(to_chat(picker(PickerMessage::Kind::tab, picker_tab_server)));
    EXPECT_TRUE(views::testing::save_png(screen.h, "picker_server" + palette));
    screen.send(to_chat(picker(PickerMessage::Kind::tab, picker_tab_stickers)));
    if (const auto grid = screen.h.find_id("palette-grid")) screen.h.move_to({grid->x + 126, grid->y + 42});
    screen.h.frame();
    EXPECT_TRUE(views::testing::save_png(screen.h, "picker_stickers" + palette));
    screen.send(art_loaded(std::nullopt));
    EXPECT_TRUE(screen.h.find_text("Tentar de novo"));
    EXPECT_TRUE(views::testing::save_png(screen.h, "picker_load_error" + palette));
    screen.send(open_for(1, last_message));
    EXPECT_TRUE(views::testing::save_png(screen.h, "picker_reaction" + palette));
  }
  themes::art_cache_clear();
  views::testing::set_appearance(0);
}


// With the GIF service's credit in the header the four tab buttons are
// narrower than their labels: each label stays on one line (cut with an
// ellipsis) rather than breaking inside a word, in every language.
// Every tab label stays whole on one line, on the emoji tab and on the GIF
// tab with the service's credit shown, in the smallest window and with the
// largest text, in every language.
TEST(PickerTabs, LabelsStayWholeOnOneLineBesideTheGifCredit) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<::tegul::settings::Language>(language));
    for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
      for (const std::uint8_t tab : {std::uint8_t{0}, std::uint8_t{3}}) {
        SCOPED_TRACE(::testing::Message() << "language " << int(language) << " at " << text_scale << " on tab " << int(tab));
        Sample sm = loaded_conversation();
        sm.state.gifs.config = records::GifConfig{"giphy", "chave", "pg", "pt"};
        sm.state.prefs.text_scale = text_scale;
        Screen screen(sm.state, {800, 480});
        screen.send(open_for(0));
        screen.send(to_chat(picker(PickerMessage::Kind::tab, tab)));
        const auto card = screen.h.find_id("picker");
        const auto row = screen.h.find_text(i18n::tr("Emojis"));  // as tall as its button
        ASSERT_TRUE(card && row);
        std::size_t texts = 0;
        for (const tk::draw::Command& c : screen.h.display_list(screen.h.main()).commands()) {
          const auto* t = std::get_if<tk::draw::Text>(&c);
          if (!t) continue;
          const float middle = t->at.y + t->paragraph.size().height / 2;
          if (middle < row->y || middle >= row->bottom() || t->at.x < card->x || t->at.x >= card->right()) continue;
          ++texts;
          const std::string& text = t->paragraph.shaped()->text();
          EXPECT_EQ(t->paragraph.line_count(), 1u) << text;
          EXPECT_FALSE(text.ends_with("…")) << text;
        }
        EXPECT_GE(texts, 4u) << "the four tabs at least";
        if (tab == 3) {
          // The quick searches ("Любовь") stay whole and inside the card.
          for (const char* search : {"Bom dia", "Rindo", "Parabéns", "Obrigado", "Amor"}) {
            const auto chip = screen.h.find_text(i18n::tr(search));
            ASSERT_TRUE(chip) << search;
            EXPECT_TRUE(card->contains(*chip)) << i18n::tr(search);
            EXPECT_FALSE(views::testing::word_broken_in(screen.h, i18n::tr(search))) << i18n::tr(search);
            EXPECT_LT(chip->height, 1.5f * 11 * 1.3f * text_scale / 100) << i18n::tr(search) << ": one line";
          }
          const auto credit = screen.h.find_text(i18n::tr("Powered By GIPHY"));
          ASSERT_TRUE(credit) << "the credit shows on the GIF tab";
          EXPECT_TRUE(card->contains(*credit));
        }
        if (tab == 3 && text_scale == 130 && language == 0) views::testing::save_png(screen.h, "picker_gifs_800_130");
      }
    }
  }
  i18n::set_current_language(::tegul::settings::Language::pt_br);
}

}  // namespace
}  // namespace tegul::chat::views

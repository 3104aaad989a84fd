/*
 * Drives the theme store by sending messages to the chat's update function and checking the
 * changed state and the returned action; the requests themselves are not carried out. A loaded
 * catalogue leads to requests for card pictures, and using or previewing a theme leads to a
 * request for its package. The tests then play the answers back as further messages, with a theme
 * id, package hash or generation that does or does not fit the current state. A download shares
 * its pending pick and generation with the look, so some tests also go through look_update.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "screens/chat/update.hpp"
#include "settings/display.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::signed_in;
using Kind = ThemeStoreMessage::Kind;

// The chat message carries the store's message by shared pointer, so it is moved into a new one
// for each call.
ChatAction store(ChatState& s, ThemeStoreMessage m) {
  return chat_update(s, ChatMessage{MessageTag::theme_gallery, std::make_shared<ThemeStoreMessage>(std::move(m))});
}
ThemeStoreMessage msg(Kind kind, Id theme = {}) {
  ThemeStoreMessage m;
  m.kind = kind;
  m.theme_id = theme;
  return m;
}

// Id and hash both come from n, so theme(100) has the hash "h100". Another prefix gives the same
// theme with a different package.
records::StoreTheme theme(std::uint8_t n, std::string hash = "h") {
  records::StoreTheme t;
  t.id = id(n);
  t.name = "Tema " + std::to_string(n);
  t.package_sha256 = hash + std::to_string(n);
  t.preview_url = "https://exemplo.com/" + std::to_string(n) + ".png";
  return t;
}
// Ids run upward from 100, which leaves room for 156 themes before the cast to one byte would
// wrap.
std::vector<records::StoreTheme> catalogue(int count, std::string hash = "h") {
  std::vector<records::StoreTheme> list;
  for (int i = 0; i < count; ++i) list.push_back(theme(static_cast<std::uint8_t>(100 + i), hash));
  return list;
}
ChatAction loaded(ChatState& s, std::vector<records::StoreTheme> themes) {
  ThemeStoreMessage m = msg(Kind::catalogue_loaded);
  m.themes = std::move(themes);
  return store(s, std::move(m));
}

TEST(ThemeStore, OpeningLoadsTheCatalogueOnce) {
  ChatState s = signed_in();
  s.theme_store.notice = "falhou";
  EXPECT_EQ(store(s, msg(Kind::open_store)).tag, ActionTag::load_theme_catalogue);
  EXPECT_TRUE(s.theme_catalogue_loading);
  EXPECT_FALSE(s.theme_store.notice);
  s.theme_store.notice = "outra";
  // The first load is still running, so a second opening asks for nothing and leaves the notice
  // alone, whereas the first one cleared it.
  EXPECT_TRUE(store(s, msg(Kind::open_store)).is_nothing());
  EXPECT_EQ(s.theme_store.notice, "outra");

  ThemeStoreMessage failed = msg(Kind::catalogue_loaded);
  // Text in the answer means failure: loading ends and the text becomes the catalogue's error.
  failed.text = "sem rede";
  store(s, failed);
  EXPECT_FALSE(s.theme_catalogue_loading);
  EXPECT_EQ(s.theme_catalogue_error, "sem rede");
}

TEST(ThemeStore, OneThemeReadAgainReplacesItsRecordOrJoinsTheList) {
  ChatState s = signed_in();
  loaded(s, catalogue(2));
  ThemeStoreMessage one = msg(Kind::catalogue_theme_loaded);
  records::StoreTheme renamed = theme(101);
  renamed.name = "Tema novo";
  one.themes = std::vector<records::StoreTheme>{renamed};
  store(s, one);
  ASSERT_EQ(s.theme_store.themes.size(), 2u);
  EXPECT_EQ(s.theme_store.themes[1].name, "Tema novo");
  // Id 7 is not in the catalogue, so the record is added and the list grows from two to three.
  one.themes = std::vector<records::StoreTheme>{theme(7)};
  store(s, one);
  EXPECT_EQ(s.theme_store.themes.size(), 3u);
  ThemeStoreMessage failed = msg(Kind::catalogue_theme_loaded);
  failed.text = "Tema não encontrado.";
  store(s, failed);
  // A failed single read shows as the store's notice and leaves the three themes as they are.
  EXPECT_EQ(s.theme_store.notice, "Tema não encontrado.");
  EXPECT_EQ(s.theme_store.themes.size(), 3u);
}

TEST(ThemeStore, CardPicturesAreAskedForTheFirstFortyEightOnly) {
  ChatState s = signed_in();
  ChatAction first = loaded(s, catalogue(60));
  ASSERT_EQ(first.tag, ActionTag::batch);
  const auto& requests = first.as<ActionList>();
  ASSERT_EQ(requests.size(), 48u);
  EXPECT_EQ(requests[0].as<StoreRequest>(),
            (StoreRequest{StoreRequest::Kind::fetch_card_image, "h100", "https://exemplo.com/100.png", id(100), 0}));
  EXPECT_EQ(s.theme_store.card_images.size(), 48u);
  // Ids 100 to 147 are the first 48, so 148 is the first theme without a picture slot; it is still
  // in the list of 60.
  EXPECT_FALSE(s.theme_store.card_images.contains(id(148)));
  EXPECT_EQ(s.theme_store.themes.size(), 60u);

  EXPECT_TRUE(loaded(s, catalogue(60)).is_nothing());  // the same catalogue again

  // A picture for a package that changed meanwhile is dropped.
  auto changed = catalogue(60);
  changed[1].package_sha256 = "novo";
  ChatAction again = loaded(s, changed);
  ASSERT_EQ(again.tag, ActionTag::batch);
  // Only theme 101 has a new hash; the other 47 keep the pictures already asked for.
  ASSERT_EQ(again.as<ActionList>().size(), 1u);
  EXPECT_EQ(again.as<ActionList>()[0].as<StoreRequest>().theme_id, id(101));
  ThemeStoreMessage picture = msg(Kind::card_image_loaded, id(101));
  picture.package_sha256 = "h101";
  picture.image = themes::make_image_handle(1, 1, {0, 0, 0, 255});
  store(s, picture);
  // The answer names the right theme but its former package, so the slot goes on waiting until a
  // picture with the hash "novo" arrives.
  EXPECT_EQ(s.theme_store.card_images.at(id(101)).kind, ThemeCardImage::Kind::loading);
  picture.package_sha256 = "novo";
  store(s, picture);
  EXPECT_EQ(s.theme_store.card_images.at(id(101)).kind, ThemeCardImage::Kind::ready);

  // Themes that leave the catalogue lose their pictures.
  loaded(s, catalogue(2));
  EXPECT_EQ(s.theme_store.card_images.size(), 2u);
}

TEST(ThemeStore, UsingAThemeMarksTheLookBusyAndAsksForItsPackage) {
  ChatState s = signed_in();
  loaded(s, catalogue(3));
  const std::uint64_t before = s.look.pick_generation;
  // Put in place by hand to show that using a theme closes an open preview.
  s.theme_store.live_preview = LivePreview{"h100", id(100), {}, false, 2};
  ChatAction a = store(s, msg(Kind::use_theme, id(100)));
  ASSERT_EQ(a.tag, ActionTag::theme_store);
  // The request carries the raised generation, so that its answer can later be told from one to an
  // earlier pick.
  EXPECT_EQ(a.as<StoreRequest>(),
            (StoreRequest{StoreRequest::Kind::download_package, "h100", {}, id(100), before + 1}));
  EXPECT_EQ(s.look.pick_generation, before + 1);
  EXPECT_EQ(s.look.pending_pick, PendingPick::theme);
  EXPECT_EQ(s.theme_store.download, id(100));
  EXPECT_FALSE(s.theme_store.live_preview);

  // A second theme while the download runs, or a theme not in the catalogue: nothing.
  EXPECT_TRUE(store(s, msg(Kind::use_theme, id(101))).is_nothing());
  EXPECT_TRUE(store(s, msg(Kind::use_theme, id(9))).is_nothing());
  EXPECT_EQ(s.look.pick_generation, before + 1);
}

TEST(ThemeStore, NothingStartsWhileAThemeFileIsBeingOpened) {
  ChatState s = signed_in();
  loaded(s, catalogue(1));
  // A pending theme pick with no store download is the state of a theme file being opened; the
  // look has one pending pick for both, so the store must wait.
  s.look.pending_pick = PendingPick::theme;
  const std::uint64_t generation = s.look.pick_generation;
  EXPECT_TRUE(store(s, msg(Kind::use_theme, id(100))).is_nothing());
  EXPECT_EQ(s.look.pick_generation, generation);
  EXPECT_FALSE(s.theme_store.download);

  // A store failure must not end the file job.
  ThemeStoreMessage failed = msg(Kind::package_failed, id(100));
  // The generation matches on purpose: with no store download running, that alone must not be
  // enough to end the pick.
  failed.generation = generation;
  store(s, failed);
  EXPECT_EQ(s.look.pending_pick, PendingPick::theme);
}

TEST(ThemeStore, DownloadFailuresOfAnOlderGenerationAreIgnored) {
  ChatState s = signed_in();
  loaded(s, catalogue(1));
  store(s, msg(Kind::use_theme, id(100)));
  ThemeStoreMessage failed = msg(Kind::package_failed, id(100));
  failed.text = "pacote inválido";
  // One behind the current pick, as if the answer belonged to an earlier download: neither the
  // pending pick nor the notice may change.
  failed.generation = s.look.pick_generation - 1;
  store(s, failed);
  EXPECT_EQ(s.look.pending_pick, PendingPick::theme);
  EXPECT_FALSE(s.theme_store.notice);

  failed.generation = s.look.pick_generation;
  store(s, failed);
  EXPECT_EQ(s.look.pending_pick, PendingPick::none);
  EXPECT_FALSE(s.theme_store.download);
  EXPECT_EQ(s.theme_store.notice, "pacote inválido");
  store(s, msg(Kind::dismiss_notice));
  EXPECT_FALSE(s.theme_store.notice);
}

TEST(ThemeStore, TheDownloadedThemeArrivesAsAPickedThemeFile) {
  ChatState s = signed_in();
  loaded(s, catalogue(1));
  store(s, msg(Kind::use_theme, id(100)));
  LookMessage arrived;
  arrived.kind = LookMessage::Kind::theme_loaded;
  arrived.generation = s.look.pick_generation;
  arrived.text = "falhou";
  // The result of a download comes in as the look's theme_loaded message, as for a file. Even when
  // it carries an error, it has to clear the store's download along with the pending pick, or the
  // store would stay busy.
  look_update(s, arrived);
  EXPECT_EQ(s.look.pending_pick, PendingPick::none);
  EXPECT_FALSE(s.theme_store.download);
}

TEST(ThemeStore, ThePreviewKeepsItsSceneForTheSameTheme) {
  ChatState s = signed_in();
  loaded(s, catalogue(3));
  EXPECT_TRUE(store(s, msg(Kind::open_preview, id(9))).is_nothing());
  ChatAction a = store(s, msg(Kind::open_preview, id(100)));
  // The generation is 0 because preview answers are matched by theme id and package hash instead.
  EXPECT_EQ(a.as<StoreRequest>(), (StoreRequest{StoreRequest::Kind::fetch_live_preview, "h100", {}, id(100), 0}));
  ThemeStoreMessage scene = msg(Kind::preview_scene);
  scene.scene = 3;
  store(s, scene);
  EXPECT_EQ(s.theme_store.live_preview->scene, 3);
  // Opening the same theme again keeps scene 3; opening theme 101 below starts again at scene 0.
  store(s, msg(Kind::open_preview, id(100)));
  EXPECT_EQ(s.theme_store.live_preview->scene, 3);
  store(s, msg(Kind::open_preview, id(101)));
  EXPECT_EQ(s.theme_store.live_preview->scene, 0);
  ThemeStoreMessage mode = msg(Kind::preview_mode);
  mode.light = true;
  store(s, mode);
  EXPECT_TRUE(s.theme_store.live_preview->light);

  // An answer for another theme or package is dropped; an error settles it.
  ThemeStoreMessage answer = msg(Kind::live_preview_loaded, id(100));
  answer.package_sha256 = "h100";
  answer.text = "erro";
  store(s, answer);
  EXPECT_EQ(s.theme_store.live_preview->content.kind, PreviewContent::Kind::loading);
  answer.theme_id = id(101);
  answer.package_sha256 = "h101";
  store(s, answer);
  EXPECT_EQ(s.theme_store.live_preview->content.kind, PreviewContent::Kind::failed);
  EXPECT_EQ(s.theme_store.live_preview->content.error, "erro");

  // A catalogue without the previewed package closes the preview.
  loaded(s, catalogue(3, "novo"));
  EXPECT_FALSE(s.theme_store.live_preview);
  store(s, msg(Kind::open_preview, id(100)));
  store(s, msg(Kind::close_preview));
  EXPECT_FALSE(s.theme_store.live_preview);
}

TEST(ThemeStore, ThePreviewOpensInTheAppearanceShownNow) {
  ChatState s = signed_in();
  loaded(s, catalogue(1));
  // These settings are shared by the whole process, so the old value is saved here and stored back
  // at the end for the tests that follow.
  auto& appearance = settings::display_settings().appearance;
  const std::uint8_t before = appearance.load();
  // Following the system, which is light: the preview shows the light palette.
  s.prefs.theme = settings::ThemeMode::system;
  appearance.store(settings::appearance_light | settings::appearance_high_contrast);
  store(s, msg(Kind::open_preview, id(100)));
  EXPECT_TRUE(s.theme_store.live_preview->light);
  // High contrast stays set and only the light bit goes, which shows that this bit alone decides.
  // Opening the same theme again reads the appearance afresh.
  appearance.store(settings::appearance_high_contrast);
  store(s, msg(Kind::open_preview, id(100)));
  EXPECT_FALSE(s.theme_store.live_preview->light);
  appearance.store(before);
}

TEST(ThemeStore, PreviewsStopAfterFortyEightPackagesButOldOnesStillWork) {
  ChatState s = signed_in();
  // 49 themes with 49 different hashes, one more than the number of packages that may be
  // previewed.
  auto list = catalogue(49, "preview-limit-");
  loaded(s, list);
  // Opens a preview and answers it at once with a package of the matching hash, then returns a
  // copy of the content, which outlives the next preview.
  auto preview = [&](const records::StoreTheme& t) {
    store(s, msg(Kind::open_preview, t.id));
    auto package = std::make_shared<PreviewPackage>();
    package->package_sha256 = t.package_sha256;
    ThemeStoreMessage answer = msg(Kind::live_preview_loaded, t.id);
    answer.package_sha256 = t.package_sha256;
    answer.package = std::move(package);
    store(s, answer);
    return s.theme_store.live_preview->content;
  };
  for (int i = 0; i < 48; ++i) {
    PreviewContent c = preview(list[i]);
    ASSERT_EQ(c.kind, PreviewContent::Kind::ready) << i;
    EXPECT_NE(c.palettes, nullptr);
  }
  PreviewContent full = preview(list[48]);
  EXPECT_EQ(full.kind, PreviewContent::Kind::failed);
  EXPECT_EQ(full.error, "Você já viu muitos temas nesta sessão. Reabra o Tegul para ver mais.");
  // The first package was accepted before the limit was reached, so showing it again takes up no
  // new place.
  EXPECT_EQ(preview(list[0]).kind, PreviewContent::Kind::ready);
}

TEST(ThemeStore, RemovingTheThemeDuringADownloadEndsTheDownload) {
  ChatState s = signed_in();
  loaded(s, catalogue(2));
  store(s, msg(Kind::use_theme, id(100)));
  ASSERT_TRUE(s.theme_store.download);
  LookMessage remove;
  remove.kind = LookMessage::Kind::remove_theme;
  // Removal is a message to the look, yet it must clear the store's download too; otherwise the
  // next use_theme would be refused as a second one.
  look_update(s, remove);
  EXPECT_FALSE(s.theme_store.download) << "its answer is stale now; the store must not stay busy";
  EXPECT_EQ(store(s, msg(Kind::use_theme, id(101))).tag, ActionTag::theme_store);
}

}  // namespace
}  // namespace tegul::chat

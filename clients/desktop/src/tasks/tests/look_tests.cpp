// The look's tasks: theme and background files, stored backgrounds, and the
// store's packages and live previews.

#include <QBuffer>
#include <QImage>

#include "desktop/dialogs.hpp"
#include "env.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "support.hpp"
#include "tasks/look.hpp"
#include "themes/package_reader.hpp"
#include "zip_fixture.hpp"

namespace tegul::tasks::testing {
namespace {

namespace fs = std::filesystem;

// Checks how theme packages and background pictures get from a file dialog, the config folder or
// the store into a chat message. The bytes are built in memory, handed over through scripted
// dialogs or the HTTP fake, and the answer is unwrapped with look_of or store_of. TEGUL_CONFIG_DIR
// points at a temporary folder, so a test can look on disk for what a task kept. The pick number,
// generation or id given to a task comes back in its message, which ties an answer to its request.
const std::string theme_bytes = theme::testing::build_zip(
    {{"tema.json", R"({"schema_version":1,"name":"Cerrado","author":"Ana","accent":"urucum","density":"compact"})"}});

// Encodes a plain red square as PNG in memory through a QBuffer, which has to be open for writing
// before save. The conversion to std::string goes by length, so zero bytes inside the PNG survive.
std::string png_bytes(int side) {
  QImage image(side, side, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out.toStdString();
}

// Opens the nested boxes and returns a copy, so the result outlives the temporary message passed
// in. std::get throws if the chat message holds another alternative, so calling this also asserts
// that the answer came by the look's route.
chat::LookMessage look_of(const AppMessage& m) {
  return *std::get<chat::LookBox>((*m.get<app::ChatBox>())->payload);
}
// The same for the store's route. A package download uses both: success arrives as a look message,
// failure as a store message.
chat::ThemeStoreMessage store_of(const AppMessage& m) {
  return *std::get<chat::ThemeStoreBox>((*m.get<app::ChatBox>())->payload);
}

class Look : public TaskTest {
 protected:
  Look() : env({{"TEGUL_CONFIG_DIR", (dir / "config").string()}}) {}
  void write(const fs::path& p, std::string_view bytes) { tegul::testing::write_file(p, std::string(bytes)); }

  // Must stay declared before env: members are initialised in declaration order, and env is built
  // from this folder's path. Destruction runs the other way, so env goes first.
  tegul::testing::TempDir dir;
  tegul::testing::ScopedEnv env;
  static constexpr std::uint64_t pick_number = 3;
  std::shared_ptr<plat::desktop::ScriptedFileDialogs> dialogs = std::make_shared<plat::desktop::ScriptedFileDialogs>();
};

TEST_F(Look, AChosenThemeIsKeptAndArrivesForItsPick) {
  write(dir / "Cerrado.tegultema", theme_bytes);
  dialogs->answer_open({dir / "Cerrado.tegultema"});
  const auto loaded = look_of(run_one(theme_file_pick_task(pick_number, dialogs)));
  EXPECT_EQ(loaded.kind, chat::LookMessage::Kind::theme_loaded);
  EXPECT_EQ(loaded.generation, pick_number);
  ASSERT_TRUE(loaded.theme) << loaded.text;
  EXPECT_EQ(loaded.theme->record.name, "Cerrado");
  // The record's hash is the SHA-256 of the whole package file, and it also names the kept copy
  // under temas.
  EXPECT_EQ(loaded.theme->record.hash, themes::sha256_hex(theme_bytes));
  EXPECT_EQ(loaded.theme->density, settings::Density::compact);
  EXPECT_TRUE(fs::exists(dir / "config" / "temas" / (loaded.theme->record.hash + ".tegultema")));
  const auto& request = dialogs->open_requests().at(0);
  EXPECT_EQ(request.title, "Escolher tema");
  EXPECT_EQ(request.filters.at(0).name, "Tema do Tegul");
  EXPECT_EQ(request.filters.at(0).extensions, std::vector<std::string>{"tegultema"});

  // The only scripted answer was used above, so this dialog counts as closed. The cancellation
  // still carries its own pick number.
  const auto closed = look_of(run_one(theme_file_pick_task(pick_number + 1, dialogs)));
  EXPECT_EQ(closed.kind, chat::LookMessage::Kind::pick_cancelled);
  EXPECT_EQ(closed.generation, pick_number + 1);

  // The extension is right but the content is not, so the refusal comes from reading the package.
  // It arrives as text with no theme.
  write(dir / "ruim.tegultema", "isto não é um zip");
  dialogs->answer_open({dir / "ruim.tegultema"});
  const auto bad = look_of(run_one(theme_file_pick_task(pick_number + 2, dialogs)));
  EXPECT_FALSE(bad.theme);
  EXPECT_FALSE(bad.text.empty());
}

TEST_F(Look, AChosenBackgroundIsKeptWithItsPicture) {
  write(dir / "fundo.png", png_bytes(64));
  dialogs->answer_open({dir / "fundo.png"});
  const auto loaded = look_of(run_one(background_file_pick_task(4, dialogs)));
  EXPECT_EQ(loaded.kind, chat::LookMessage::Kind::background_loaded);
  ASSERT_TRUE(loaded.background) << loaded.text;
  ASSERT_TRUE(loaded.background->image);
  EXPECT_EQ(dialogs->open_requests().at(0).filters.at(0).extensions,
            (std::vector<std::string>{"png", "jpg", "jpeg", "gif", "webp"}));

  // Loads from the record alone, with no dialog involved, which shows that the pick really stored
  // the picture.
  const auto again = look_of(run_one(saved_background_load_task(loaded.background->record, true)));
  EXPECT_EQ(again.kind, chat::LookMessage::Kind::render_done);
  EXPECT_EQ(again.for_background, loaded.background->record);
  EXPECT_TRUE(again.image);

  // Same record except for a hash that nothing was stored under. The failure arrives as text with
  // no image.
  settings::SavedBackground missing = loaded.background->record;
  missing.hash = std::string(64, 'a');
  const auto failed = look_of(run_one(saved_background_load_task(missing, true)));
  EXPECT_FALSE(failed.image);
  EXPECT_FALSE(failed.text.empty());
}

TEST_F(Look, AStorePackageIsOpenedOnlyWhenItsHashIsTheStores) {
  sign_in();
  const std::string path = "/api/themes/" + other_id + "/package";
  service.on("GET", path, FakeResponse{200, {}, theme_bytes, FakeResponse::Mode::answer});
  const std::string hash = themes::sha256_hex(theme_bytes);
  const auto loaded = look_of(run_one(theme_package_task(client, hash, 8, uuid(other_id))));
  EXPECT_EQ(loaded.kind, chat::LookMessage::Kind::theme_loaded);
  EXPECT_EQ(loaded.generation, 8u);
  ASSERT_TRUE(loaded.theme) << loaded.text;

  // The same digest in upper case is refused although the bytes match, so the comparison is an
  // exact one of text and the store's hash has to be in lower case.
  std::string upper = hash;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto refused = store_of(run_one(theme_package_task(client, upper, 9, uuid(other_id))));
  EXPECT_EQ(refused.kind, chat::ThemeStoreMessage::Kind::package_failed);
  EXPECT_EQ(refused.text, "O tema baixado não confere com o da loja. Tente de novo.");
  EXPECT_EQ(refused.generation, 9u);
  EXPECT_EQ(refused.theme_id, uuid(other_id));

  service.on("GET", path, FakeResponse::json(503, R"({"error":"fora"})"));
  EXPECT_EQ(store_of(run_one(theme_package_task(client, hash, 10, uuid(other_id)))).text, "fora");
}

TEST_F(Look, ALivePreviewIsCheckedButNeverKept) {
  sign_in();
  const std::string path = "/api/themes/" + other_id + "/live";
  service.on("GET", path, FakeResponse{200, {}, theme_bytes, FakeResponse::Mode::answer});
  // "chave" is no digest of these bytes, yet the preview loads: here the key is only handed back
  // in package_sha256, not compared with the content.
  const auto ready = store_of(run_one(theme_live_preview_task(client, "chave", uuid(other_id))));
  EXPECT_EQ(ready.kind, chat::ThemeStoreMessage::Kind::live_preview_loaded);
  EXPECT_EQ(ready.package_sha256, "chave");
  ASSERT_TRUE(ready.package) << ready.text;
  // Not even the folder is created, since a preview must leave nothing behind.
  EXPECT_FALSE(fs::exists(dir / "config" / "temas"));

  // The size limit is inclusive. One byte more gets the size text, while a body of exactly the
  // limit passes that check and then fails as a package, because a run of 'x' is no zip.
  service.on("GET", path, FakeResponse{200, {}, std::string(live_preview_max_bytes + 1, 'x'), FakeResponse::Mode::answer});
  EXPECT_EQ(store_of(run_one(theme_live_preview_task(client, "chave", uuid(other_id)))).text,
            "A prévia deste tema veio grande demais.");
  service.on("GET", path, FakeResponse{200, {}, std::string(live_preview_max_bytes, 'x'), FakeResponse::Mode::answer});
  const auto checked = store_of(run_one(theme_live_preview_task(client, "chave", uuid(other_id))));
  EXPECT_FALSE(checked.package);
  EXPECT_NE(checked.text, "A prévia deste tema veio grande demais.") << "exactly 1 MiB goes on to the package rules";
}

}  // namespace
}  // namespace tegul::tasks::testing

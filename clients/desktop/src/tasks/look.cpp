/*
 * Turns files, stored backgrounds and store downloads into themes and pictures the chat screen can
 * use, and reports each outcome as a chat message. Coroutine bodies do the waiting, while reading,
 * decoding and palette building happen in jobs handed to job_or or plat::rt::blocking. The pick
 * and store paths meet in loaded_theme and theme_loaded, so both give the look the same record.
 * Picks and installs write to the folders under look_files_gate; the live preview writes nothing
 * and waits for the decode gate instead. Pick numbers, hashes and generations travel through
 * unchanged, so that a receiver can match an answer to its request.
 */
#include "tasks/look.hpp"

#include <spdlog/spdlog.h>

#include "config/folders.hpp"
#include "desktop/dialogs.hpp"
#include "models/profile.hpp"
#include "net/api/endpoints.hpp"
#include "runtime/sync.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/looks/look_texts.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "settings/display.hpp"
#include "media/decode_gate.hpp"
#include "tasks/requests.hpp"
#include "themes/package_reader.hpp"
#include "ui/theme_apply.hpp"

namespace tegul::tasks {
namespace {

using chat::LookMessage;
using chat::ThemeStoreMessage;
using plat::rt::Task;
namespace fs = std::filesystem;

constexpr std::string_view store_theme_display_name = "tema da loja";

bool rich_graphics() { return settings::display_settings().rich_graphics.load(std::memory_order_relaxed); }

AppMessage look_message(LookMessage message) {
  return chat_message({chat::MessageTag::look, std::make_shared<LookMessage>(std::move(message))});
}

// Carries the pick's number as the generation, the same field that theme_loaded and the background
// answer fill, so one comparison serves all three outcomes of a pick.
AppMessage pick_cancelled(std::uint64_t pick) {
  LookMessage m;
  m.kind = LookMessage::Kind::pick_cancelled;
  m.generation = pick;
  return look_message(std::move(m));
}

AppMessage store_message(ThemeStoreMessage message) {
  return chat_message({chat::MessageTag::theme_gallery, std::make_shared<ThemeStoreMessage>(std::move(message))});
}

// A prepared background as the chat screen shows it: a still picture with
// the slot its covers land in, or an animation's frames (the first one also
// as its still picture).
chat::BackgroundPicture picture_of(themes::PreparedBackground background) {
  chat::BackgroundPicture picture;
  if (auto* still = std::get_if<themes::StillBackground>(&background)) {
    picture.still = still->image;
    // A still picture leaves here with a slot in every case: the prepared one when there is one,
    // otherwise a new empty slot for a later cover. Animated pictures get no slot, and
    // live_preview_body tests for that before it asks for a cover.
    picture.live = still->cover ? still->cover : std::make_shared<themes::CoverCacheSlot>();
    picture.keep_proportions = still->fit == theme::BackgroundFit::contain;
    return picture;
  }
  auto& animated = std::get<themes::AnimatedBackground>(background);
  picture.keep_proportions = animated.fit == theme::BackgroundFit::contain;
  for (themes::BackgroundFrame& frame : animated.frames) {
    picture.frames.push_back(
        {themes::make_image_handle(frame.image.width, frame.image.height, std::move(frame.image.pixels)), frame.delay_ms});
  }
  // Taken before the frames may be cleared below. With one frame the handle survives as the still
  // picture and the list becomes empty; with three, the still picture shares the first frame's
  // handle and all three stay.
  if (!picture.frames.empty()) picture.still = picture.frames.front().image;
  // A single frame is a still picture.
  if (picture.frames.size() == 1) picture.frames.clear();
  return picture;
}

std::string failure_text(const themes::ImportFailure& failure) { return themes::theme_package_error_text(failure.error); }

// A refused background file: the limits it broke, with its name, size and
// length, where those are what went wrong.
std::string background_failure_text(const themes::ImportFailure& failure) {
  return chat::background_too_large_text(
      {failure.file_name, failure.file_size, failure.animation_ms, failure.error.code, failure_text(failure)});
}

// The look's record of a checked theme, or the text of why it cannot be used.
TextResult<chat::LoadedTheme> loaded_theme(themes::PreparedTheme prepared) {
  // Palettes are the one step here that can refuse the theme, so they come first and a refusal
  // returns before the background's pixels are turned into handles.
  auto palettes = ui::theme_palettes(prepared.colors);
  if (!palettes) return tl::unexpected(themes::theme_package_error_text(palettes.error()));
  chat::LoadedTheme loaded;
  loaded.record = {prepared.hash, prepared.name, prepared.author, prepared.accent, prepared.has_background};
  loaded.palettes = std::move(*palettes);
  if (prepared.background) loaded.background = picture_of(std::move(*prepared.background));
  if (prepared.glass) loaded.glass_pct = *prepared.glass;
  loaded.density = prepared.density;
  return loaded;
}

// Success and failure share one message kind: the theme is set in the first case and the text in
// the second. Both the file pick and the store package end here.
LookMessage theme_loaded(std::uint64_t pick, TextResult<chat::LoadedTheme> result) {
  LookMessage m;
  m.kind = LookMessage::Kind::theme_loaded;
  m.generation = pick;
  if (result) {
    m.theme = std::move(*result);
  } else {
    m.text = std::move(result.error());
  }
  return m;
}

// A loader job that ended without an answer, as the look sees it.
std::string lost_job_text(std::string_view display_name) {
  themes::ImportFailure lost{std::nullopt, std::string(display_name), 0,
                             theme::ThemePackageError::plain(theme::ThemePackageCode::io)};
  return failure_text(lost);
}

// The name comes from the disk and may hold characters that upset a display, so it is escaped
// before it goes into a text.
std::string chosen_name(const fs::path& path) {
  return models::escape_display_name(path.filename().string());
}

// The dialog, then the chosen file imported under the folders' lock and made
// into the look's record; none when the dialog was closed.
template <class Loaded, class Import>
Task<std::optional<TextResult<Loaded>>> pick_and_import(std::shared_ptr<plat::desktop::FileDialogs> dialogs,
                                                       plat::desktop::OpenRequest request, Import import) {
  // The dialog is awaited before the job exists, so the folders' lock is not held while the user
  // is still choosing.
  auto chosen = co_await dialogs->open(std::move(request));
  // The result has two layers: an empty optional means the dialog was closed, while a filled one
  // holds either the loaded value or an error text. Callers must test the outer layer before they
  // look at the inner one.
  if (chosen.empty()) co_return std::nullopt;
  const fs::path path = chosen.front();
  // The path is copied, because the fallback text below still reads it. The graphics setting is
  // read here, when the job is built, so a change made while the job waits does not affect it.
  auto load = [path, import, rich = rich_graphics()]() -> TextResult<Loaded> {
    return themes::run_look_file_job(look_files_gate(), [&] { return import(path, rich); });
  };
  co_return co_await job_or(std::move(load), lost_job_text(chosen_name(path)));
}

Task<AppMessage> theme_pick_body(std::uint64_t pick, std::shared_ptr<plat::desktop::FileDialogs> dialogs) {
  plat::desktop::OpenRequest request{i18n::tr("Escolher tema"), {{i18n::tr("Tema do Tegul"), {"tegultema"}}}, false};
  // The conversion by loaded_theme is part of the import, so it runs inside the locked job, off
  // the coroutine. The store path differs: there the lock is released before the conversion.
  auto import = [](const fs::path& path, bool rich) -> TextResult<chat::LoadedTheme> {
    auto imported = themes::import_theme_file(path, rich, config::config_dir());
    if (!imported) return tl::unexpected(failure_text(imported.error()));
    return loaded_theme(std::move(*imported));
  };
  auto loaded = co_await pick_and_import<chat::LoadedTheme>(std::move(dialogs), std::move(request), import);
  if (!loaded) co_return pick_cancelled(pick);
  co_return look_message(theme_loaded(pick, std::move(*loaded)));
}

Task<AppMessage> background_pick_body(std::uint64_t pick, std::shared_ptr<plat::desktop::FileDialogs> dialogs) {
  plat::desktop::OpenRequest request{i18n::tr("Meu fundo"),
                                     {{i18n::tr("Imagens"), {"png", "jpg", "jpeg", "gif", "webp"}}},
                                     false};
  // Unlike a theme, a background reports its failure with the file's name, size and length, so the
  // whole ImportFailure goes to the text function and not just its error.
  auto import = [](const fs::path& path, bool rich) -> TextResult<chat::LoadedBackground> {
    auto imported = themes::import_background_file(path, rich, config::config_dir());
    if (!imported) return tl::unexpected(background_failure_text(imported.error()));
    return chat::LoadedBackground{std::move(imported->saved), picture_of(std::move(imported->prepared))};
  };
  auto loaded = co_await pick_and_import<chat::LoadedBackground>(std::move(dialogs), std::move(request), import);
  if (!loaded) co_return pick_cancelled(pick);
  LookMessage m;
  m.kind = LookMessage::Kind::background_loaded;
  m.generation = pick;
  // One star passes the optional, which was found filled above; the test is then on the expected
  // inside. Hence the two stars when the background is moved out.
  if (*loaded) {
    m.background = std::move(**loaded);
  } else {
    m.text = std::move(loaded->error());
  }
  co_return look_message(std::move(m));
}

// The graphics choice is the caller's argument here, where the picks and store tasks read the
// setting themselves.
Task<AppMessage> saved_background_body(themes::SavedLook source, bool rich) {
  // The error stays a ThemePackageError until the end, because its code is logged as well as
  // turned into text. The source is copied into the job since it labels the message afterwards.
  auto load = [source, rich]() -> tl::expected<chat::BackgroundPicture, theme::ThemePackageError> {
    auto prepared = themes::prepare_saved_background(source, rich, config::config_dir());
    if (!prepared) return tl::unexpected(prepared.error());
    return picture_of(std::move(*prepared));
  };
  // Called without job_or, whose error is a text. A job that ended abnormally becomes an io error
  // below and takes the same path as a file that could not be read.
  auto done = co_await plat::rt::blocking(std::move(load));
  tl::expected<chat::BackgroundPicture, theme::ThemePackageError> loaded =
      done ? std::move(*done) : tl::unexpected(theme::ThemePackageError::plain(theme::ThemePackageCode::io));
  LookMessage m;
  m.kind = LookMessage::Kind::render_done;
  // The message names the slot it belongs to, whether the load worked or not: a theme's hash, or
  // else the user's own background. A further alternative in SavedLook would make the get below
  // throw.
  if (const auto* theme = std::get_if<themes::SavedThemeHash>(&source)) {
    m.for_theme = theme->hash;
  } else {
    m.for_background = std::get<settings::SavedBackground>(source);
  }
  if (loaded) {
    m.image = std::move(*loaded);
  } else {
    spdlog::warn("fundo salvo não abriu code={}", theme::theme_package_code_name(loaded.error().code));
    m.text = themes::theme_package_error_text(loaded.error());
  }
  co_return look_message(std::move(m));
}

// Failures end in two different messages. A failed download or a wrong hash goes to the store as
// package_failed; once installing starts, a failure goes to the look as theme_loaded with a text.
Task<AppMessage> package_body(net::ApiClient client, std::string expected, std::uint64_t pick, json::Uuid theme) {
  std::string path = "/api/themes" + id_part(theme) + "/package";
  auto bytes = co_await net::api_get_bytes(std::move(client), std::move(path), themes::max_package_bytes);
  // Captures by reference, so it may be called from this coroutine's body but must not be put into
  // a job that could outlive it.
  auto failed = [&](std::string text) {
    ThemeStoreMessage m;
    m.kind = ThemeStoreMessage::Kind::package_failed;
    m.text = std::move(text);
    m.generation = pick;
    m.theme_id = theme;
    return store_message(std::move(m));
  };
  if (!bytes) co_return failed(net::api_error_text(bytes.error()));
  // This is a comparison of text, so the expected hash must be written in the same form as
  // sha256_hex gives. It has to come before the install job, which takes the bytes away by move.
  if (themes::sha256_hex(*bytes) != expected) {
    co_return failed(i18n::tr("O tema baixado não confere com o da loja. Tente de novo."));
  }
  auto install = [bytes = std::move(*bytes), rich = rich_graphics()]() -> TextResult<chat::LoadedTheme> {
    auto installed = themes::run_look_file_job(look_files_gate(), [&] {
      return themes::install_store_theme(bytes, rich, config::config_dir());
    });
    if (!installed) return tl::unexpected(failure_text(installed.error()));
    // Reached after run_look_file_job has returned, so palettes and picture handles are made
    // without keeping other users of the folders waiting.
    return loaded_theme(std::move(*installed));
  };
  auto loaded = co_await job_or(std::move(install), lost_job_text(store_theme_display_name));
  co_return look_message(theme_loaded(pick, std::move(loaded)));
}

Task<AppMessage> live_preview_body(net::ApiClient client, std::string hash, json::Uuid theme,
                                   std::shared_ptr<PictureKit> kit) {
  std::string path = "/api/themes" + id_part(theme) + "/live";
  // One byte past the limit is taken, so that a preview just over it is told as too large.
  auto bytes = co_await net::api_get_bytes(std::move(client), std::move(path), live_preview_max_bytes + 1);
  // A starting value to give the variable a state; each of the three branches below replaces it.
  TextResult<std::shared_ptr<const chat::PreviewPackage>> result = tl::unexpected(std::string());
  if (!bytes) {
    result = tl::unexpected(net::api_error_text(bytes.error()));
  } else if (bytes->size() > live_preview_max_bytes) {
    result = tl::unexpected(i18n::tr("A prévia deste tema veio grande demais."));
  } else {
    // The hash is copied, not moved, because the message needs it after the job. It is a label on
    // the package: this path does not compare it with the bytes.
    auto check = [bytes = std::move(*bytes), hash, kit, rich = rich_graphics()]()
        -> TextResult<std::shared_ptr<const chat::PreviewPackage>> {
      auto prepared = themes::prepare_theme(bytes, rich);
      if (!prepared) return tl::unexpected(themes::theme_package_error_text(prepared.error()));
      auto palettes = ui::theme_palettes(prepared->colors);
      if (!palettes) return tl::unexpected(themes::theme_package_error_text(palettes.error()));
      auto package = std::make_shared<chat::PreviewPackage>();
      package->package_sha256 = hash;
      package->palettes = std::move(*palettes);
      if (prepared->background) {
        // The package keeps the still picture alone, so an animated background is previewed by its
        // first frame. Such a picture has no live slot, and the cover step below is skipped for
        // it.
        chat::BackgroundPicture picture = picture_of(std::move(*prepared->background));
        package->background = picture.still;
        // Filled now, off the user-interface thread, for the preview's first frame.
        if (kit && picture.live) kit->cover_for_size(picture.still, picture.live, theme::BackgroundFit::cover, 1280, 800);
      }
      return package;
    };
    // Acquired after the download, so a slow network does not occupy a place at the gate. The
    // permit lives until the end of this block and therefore covers the whole awaited job; a
    // narrower scope would let the decode run without it.
    auto permit = co_await media::decode_gate().acquire();
    result = co_await job_or(std::move(check), "Não consegui abrir esse tema.");
  }
  ThemeStoreMessage m;
  m.kind = ThemeStoreMessage::Kind::live_preview_loaded;
  m.package_sha256 = std::move(hash);
  m.theme_id = theme;
  if (result) {
    m.package = std::move(*result);
  } else {
    m.text = std::move(result.error());
  }
  co_return store_message(std::move(m));
}

Task<AppMessage> render_body(chat::CoverJob cover, std::shared_ptr<PictureKit> kit) {
  // Copied out first, because the cover is moved into the job and the closing message still needs
  // its generation.
  const std::uint64_t generation = cover.generation;
  if (kit && cover.source && cover.slot) {
    auto job = [kit, cover = std::move(cover)] {
      kit->cover_for_size(cover.source, cover.slot, cover.fit, cover.width, cover.height);
    };
    // The outcome is dropped on purpose of the contract: the message below is sent after a failed
    // job, and also when the kit, source or slot is null and no job ran.
    co_await plat::rt::blocking(std::move(job));
  }
  LookMessage m;
  m.kind = LookMessage::Kind::render_finished;
  m.generation = generation;
  co_return look_message(std::move(m));
}

}  // namespace

AppTask background_render_task(chat::CoverJob cover, std::shared_ptr<PictureKit> kit) {
  return launch(render_body(std::move(cover), std::move(kit)));
}

themes::LookFilesGate& look_files_gate() {
  // Built on the first call and shared from then on; the language makes that first construction
  // hold under concurrent callers. A gate made anywhere else would not exclude the jobs that use
  // this one.
  static themes::LookFilesGate gate;
  return gate;
}

AppTask theme_file_pick_task(std::uint64_t pick, std::shared_ptr<plat::desktop::FileDialogs> dialogs) {
  return launch(theme_pick_body(pick, std::move(dialogs)));
}

AppTask background_file_pick_task(std::uint64_t pick, std::shared_ptr<plat::desktop::FileDialogs> dialogs) {
  return launch(background_pick_body(pick, std::move(dialogs)));
}

AppTask saved_background_load_task(themes::SavedLook source, bool rich) {
  return launch(saved_background_body(std::move(source), rich));
}

AppTask theme_package_task(net::ApiClient client, std::string expected_sha256, std::uint64_t pick, json::Uuid theme) {
  return launch(package_body(std::move(client), std::move(expected_sha256), pick, theme));
}

AppTask theme_live_preview_task(net::ApiClient client, std::string package_sha256, json::Uuid theme,
                                std::shared_ptr<PictureKit> kit) {
  return launch(live_preview_body(std::move(client), std::move(package_sha256), theme, std::move(kit)));
}

}  // namespace tegul::tasks

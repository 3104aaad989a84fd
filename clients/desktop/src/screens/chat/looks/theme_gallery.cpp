/*
 * Turns theme store messages into changes of the chat state and, where data is needed, into a
 * returned action that asks for it. theme_gallery_update is the entry, and answers come back
 * through it later as further messages. An answer may arrive after the user has moved on, so card
 * pictures and the live preview are matched by theme id and package hash, and a failed download by
 * its generation. What an answer is matched against is therefore stored before its request is
 * returned.
 */
#include "screens/chat/looks/theme_gallery.hpp"

#include <algorithm>

#include "i18n/tr.hpp"
#include "settings/display.hpp"

namespace tegul::chat {
namespace {

using Kind = ThemeStoreMessage::Kind;

// The pointer reaches into the catalogue list, so it holds only until that list is changed or
// replaced; null means the theme is not listed.
const records::StoreTheme* find_theme(const ChatState& s, const Id& id) {
  for (const records::StoreTheme& t : s.theme_store.themes) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

ChatAction open_store(ChatState& s) {
  // One load at a time: the flag stays set until catalogue_loaded, which clears it on success and
  // failure alike.
  if (s.theme_catalogue_loading) return {};
  s.theme_catalogue_loading = true;
  s.theme_catalogue_error.reset();
  s.theme_store.notice.reset();
  return {ActionTag::load_theme_catalogue, {}};
}

// One theme read again: it takes the place of the listed record with its id,
// or joins the list.
void catalogue_theme_loaded(ChatState& s, ThemeStoreMessage& m) {
  ThemeStoreState& store = s.theme_store;
  if (!m.themes || m.themes->size() != 1) {
    store.notice = std::move(m.text);
    return;
  }
  records::StoreTheme& theme = m.themes->front();
  auto it = std::ranges::find_if(store.themes, [&](const records::StoreTheme& t) { return t.id == theme.id; });
  if (it == store.themes.end()) {
    store.themes.push_back(std::move(theme));
  } else {
    *it = std::move(theme);
  }
}

ChatAction catalogue_loaded(ChatState& s, ThemeStoreMessage& m) {
  ThemeStoreState& store = s.theme_store;
  s.theme_catalogue_loading = false;
  // A failed load keeps the list, the card pictures and the preview from before.
  if (!m.themes) {
    s.theme_catalogue_error = std::move(m.text);
    return {};
  }
  s.theme_catalogue_error.reset();
  std::vector<records::StoreTheme> themes = std::move(*m.themes);
  std::erase_if(store.card_images, [&](const auto& entry) {
    return std::ranges::none_of(themes, [&](const records::StoreTheme& t) { return t.id == entry.first; });
  });
  ActionList requests;
  const std::size_t n = std::min(themes.size(), theme_card_requests_cap);
  for (std::size_t i = 0; i < n; ++i) {
    const records::StoreTheme& t = themes[i];
    auto it = store.card_images.find(t.id);
    // A picture is asked for again only when the package hash changed, whatever became of the
    // earlier request. With one theme recorded and unchanged, one updated and one new, two
    // requests go out.
    if (it != store.card_images.end() && it->second.package_sha256 == t.package_sha256) continue;
    store.card_images[t.id] = ThemeCardImage{t.package_sha256, ThemeCardImage::Kind::loading, nullptr};
    StoreRequest fetch{StoreRequest::Kind::fetch_card_image, t.package_sha256, t.preview_url, t.id, 0};
    requests.push_back({ActionTag::theme_store, std::move(fetch)});
  }
  store.themes = std::move(themes);
  // The preview closes when its theme left the list or now has another package, since it would
  // show a package the catalogue no longer lists.
  if (store.live_preview) {
    const LivePreview& p = *store.live_preview;
    bool still_listed = std::ranges::any_of(store.themes, [&](const records::StoreTheme& t) {
      return t.id == p.theme_id && t.package_sha256 == p.package_sha256;
    });
    if (!still_listed) store.live_preview.reset();
  }
  if (requests.empty()) return {};
  return {ActionTag::batch, std::move(requests)};
}

void card_image_loaded(ChatState& s, ThemeStoreMessage& m) {
  auto it = s.theme_store.card_images.find(m.theme_id);
  // Drops a picture whose theme left the catalogue or whose package was replaced while it loaded.
  if (it == s.theme_store.card_images.end() || it->second.package_sha256 != m.package_sha256) return;
  if (m.image) {
    it->second.kind = ThemeCardImage::Kind::ready;
    it->second.image = std::move(m.image);
  } else {
    it->second.kind = ThemeCardImage::Kind::failed;
  }
}

void package_failed(ChatState& s, ThemeStoreMessage& m) {
  LookState& look = s.look;
  // Only a failure of the current pick counts: if generation 4 fails after 5 has started, the busy
  // mark must stay for 5.
  if (m.generation != look.pick_generation || look.pending_pick != PendingPick::theme || !s.theme_store.download) return;
  look.pending_pick = PendingPick::none;
  if (s.theme_store.download == m.theme_id) {
    s.theme_store.download.reset();
    s.theme_store.notice = std::move(m.text);
  }
}

ChatAction open_preview(ChatState& s, const Id& id) {
  const records::StoreTheme* theme = find_theme(s, id);
  if (!theme) return {};
  auto& preview = s.theme_store.live_preview;
  // Read before the assignment below replaces the preview: reopening the same theme keeps its
  // scene, another theme starts at 0.
  const std::uint8_t scene = preview && preview->theme_id == id ? preview->scene : 0;
  // The palette the window shows now, which follows the system when the
  // setting says so.
  const bool light = (settings::display_settings().appearance.load(std::memory_order_relaxed) &
                      settings::appearance_light) != 0;
  preview = LivePreview{theme->package_sha256, id, PreviewContent{}, light, scene};
  return {ActionTag::theme_store, StoreRequest{StoreRequest::Kind::fetch_live_preview, theme->package_sha256, {}, id, 0}};
}

void live_preview_loaded(ChatState& s, ThemeStoreMessage& m) {
  auto& preview = s.theme_store.live_preview;
  // Content that is already ready or failed is not overwritten, so a second answer for the same
  // package has no effect.
  if (!preview || preview->theme_id != m.theme_id || preview->package_sha256 != m.package_sha256 ||
      preview->content.kind != PreviewContent::Kind::loading) {
    return;
  }
  PreviewContent& content = preview->content;
  if (!m.package) {
    content = {PreviewContent::Kind::failed, nullptr, nullptr, std::move(m.text)};
    return;
  }
  // Has to come before the package is moved into content, as both arguments are read from it.
  const settings::AppliedTheme* palettes =
      settings::theme_intern_preview(m.package->package_sha256, m.package->palettes.theme);
  if (!palettes) {
    content = {PreviewContent::Kind::failed, nullptr, nullptr,
               i18n::tr("Você já viu muitos temas nesta sessão. Reabra o Tegul para ver mais.")};
    return;
  }
  content = {PreviewContent::Kind::ready, std::move(m.package), palettes, {}};
}

}  // namespace

ChatAction store_use_theme(ChatState& s, const Id& id) {
  const records::StoreTheme* theme = find_theme(s, id);
  if (!theme || s.theme_store.download) return {};
  LookState& look = s.look;
  if (look.pending_pick != PendingPick::none) return {};
  look.pending_pick = PendingPick::theme;
  // Raised before the request is built so that both carry the same number: from 6, the look and
  // the request hold 7, and a failure of 6 no longer matches in package_failed.
  ++look.pick_generation;
  s.theme_store.download = id;
  s.theme_store.notice.reset();
  return {ActionTag::theme_store,
          StoreRequest{StoreRequest::Kind::download_package, theme->package_sha256, {}, id, look.pick_generation}};
}

ChatAction theme_gallery_update(ChatState& s, ThemeStoreMessage m) {
  switch (m.kind) {
    case Kind::open_store: return open_store(s);
    case Kind::catalogue_loaded: return catalogue_loaded(s, m);
    case Kind::card_image_loaded: card_image_loaded(s, m); return {};
    case Kind::use_theme:
      // The preview closes even when store_use_theme then does nothing because another pick is
      // pending.
      s.theme_store.live_preview.reset();
      return store_use_theme(s, m.theme_id);
    case Kind::package_failed: package_failed(s, m); return {};
    case Kind::dismiss_notice: s.theme_store.notice.reset(); return {};
    case Kind::open_preview: return open_preview(s, m.theme_id);
    case Kind::close_preview: s.theme_store.live_preview.reset(); return {};
    case Kind::live_preview_loaded: live_preview_loaded(s, m); return {};
    case Kind::preview_scene:
      if (s.theme_store.live_preview) s.theme_store.live_preview->scene = m.scene;
      return {};
    case Kind::preview_mode:
      if (s.theme_store.live_preview) s.theme_store.live_preview->light = m.light;
      return {};
    case Kind::catalogue_theme_loaded: catalogue_theme_loaded(s, m); return {};
  }
  return {};
}

}  // namespace tegul::chat

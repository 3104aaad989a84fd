/*
 * Handles the user's custom emojis and stickers: loading the lists, sending a sticker, and
 * uploading, editing or deleting a server's art. art_update changes the state and returns an
 * ArtRequest for the work to be done outside; the outcome comes back as another ArtMessage, such
 * as file_picked or manager_done. A finished change does not touch the lists itself but loads them
 * again through request_load. own_art_loading and art_busy mark work in progress and are cleared
 * by the answers, so each such request needs its answer, failed or not.
 */
#include "screens/chat/pickers/art.hpp"

#include <algorithm>

#include "perf/counters.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "themes/resources.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using Kind = ArtMessage::Kind;

constexpr std::size_t art_name_chars = 32;
constexpr std::size_t art_description_chars = 100;

ChatAction art(ArtRequest request) { return {ActionTag::art_request, std::move(request)}; }

ChatAction start_load(ChatState& s) {
  s.own_art_failed = false;
  s.own_art_error.reset();
  s.own_art_loading = true;
  return art(ArtRequest{});
}

// Only one load runs at a time. Requests made meanwhile collapse into one flag, so three of them
// cause a single further load, which starts once the running one has answered.
ChatAction request_load(ChatState& s) {
  if (s.own_art_loading) {
    s.own_art_reload_pending = true;
    return {};
  }
  return start_load(s);
}

// The managed server, when the user may change its art there.
std::optional<Id> managed_server(const ChatState& s) {
  if (!s.server_settings) return std::nullopt;
  const Id server = s.server_settings->server_id;
  if (!is_guild_owner(s, server, records::role_permission::manage_art)) return std::nullopt;
  return server;
}

// Removes from the kind's image cache the art of the old list missing from the new one.
template <class T>
void evict_dropped(ArtKind kind, const std::vector<T>& old_list, const std::vector<T>& new_list) {
  // Compares ids only: art that stays in the list under the same id keeps its cached image.
  for (const T& item : old_list) {
    bool kept = std::any_of(new_list.begin(), new_list.end(), [&](const T& n) { return n.id == item.id; });
    if (!kept) themes::art_cache_evict(art_cache_kind(kind), item.id.bytes);
  }
}

template <class T>
std::size_t count_in(const std::vector<T>& items, const Id& server) {
  return static_cast<std::size_t>(
      std::count_if(items.begin(), items.end(), [&](const T& item) { return item.guild_id == server; }));
}

}  // namespace

// Waits 15 seconds after the first failure, 120 after the second and 600 after the third. From the
// fourth on retry_at is empty, which waiting_to_retry reads as waiting for good, until the entry
// is removed.
void record_fetch_failure(FetchFailures& entry, Instant now) {
  switch (entry.failures) {
    case 0: entry.retry_at = now + 15s; break;
    case 1: entry.retry_at = now + 120s; break;
    case 2: entry.retry_at = now + 600s; break;
    default: entry.retry_at.reset(); break;
  }
  ++entry.failures;
}

// Only meaningful for an entry that has recorded a failure: a fresh one has no retry_at and would
// count as waiting forever. At exactly retry_at the wait is over.
bool waiting_to_retry(const FetchFailures& entry, Instant now) { return !entry.retry_at || now < *entry.retry_at; }

themes::ArtKind art_cache_kind(ArtKind kind) {
  return kind == ArtKind::sticker ? themes::ArtKind::sticker : themes::ArtKind::emoji;
}

// Drops what is not allowed instead of converting it, capitals included: "My Cat_2" becomes
// "yat_2". What remains is ASCII, so the limit in bytes is also one in characters.
std::string art_name_sanitize(std::string_view text, std::size_t limit) {
  std::string out;
  for (char c : text) {
    if (out.size() >= limit) break;
    if ((c >= '0' && c <= '9') || c == '_' || (c >= 'a' && c <= 'z')) out += c;
  }
  return out;
}

// Names must be unique per server and kind, so an emoji and a sticker may share one. With except
// empty no item is left out; an edit passes its own id so that its unchanged name does not count
// as taken.
bool art_name_taken(const ChatState& s, const Id& server, ArtKind kind, std::string_view name,
                    std::optional<Id> except) {
  auto taken = [&](const auto& items) {
    return std::any_of(items.begin(), items.end(), [&](const auto& item) {
      return item.guild_id == server && item.name == name && item.id != except;
    });
  };
  return kind == ArtKind::emoji ? taken(s.own_emojis) : taken(s.own_stickers);
}

// No value means either a valid name or no open upload, so callers must check for the form
// themselves, as submit_upload does.
std::optional<std::string> art_name_error(const ChatState& s) {
  if (!s.art_upload || !s.server_settings) return std::nullopt;
  if (count_chars(s.art_upload->name) < 2) {
    return fill_placeholder(tr("O nome precisa de pelo menos {min} caracteres."), "{min}", "2");
  }
  if (art_name_taken(s, s.server_settings->server_id, s.art_upload->kind, s.art_upload->name, std::nullopt)) {
    return tr("Já existe um com esse nome.");
  }
  return std::nullopt;
}

// A failed first load leaves both flags false, so the next call tries again.
ChatAction load_own_art_unless_known(ChatState& s) {
  if (s.own_art_loaded || s.own_art_loading) return {};
  return start_load(s);
}

ChatAction apply_guild_emojis_changed(ChatState& s) {
  // Lists that were never asked for need no refresh; load_own_art_unless_known gets them when they
  // are first needed.
  if (!s.own_art_loaded && !s.own_art_loading) return {};
  // Gives images whose retries were used up another chance, since this is where the recorded
  // failures are cleared as a whole.
  s.art_failures.clear();
  return request_load(s);
}

ChatAction art_update(ChatState& s, ArtMessage m, Instant now) {
  ArtKind art_kind = m.art_kind == 1 ? ArtKind::sticker : ArtKind::emoji;
  switch (m.kind) {
    case Kind::reload_own_art: return request_load(s);
    case Kind::own_art_loaded: {
      // Must be cleared before the pending reload is looked at below; otherwise request_load would
      // only set the flag again and no load would start.
      s.own_art_loading = false;
      if (m.failed || !m.art) {
        // The old lists stay usable after a failure, and an error text is kept only when the cause
        // was not being offline.
        s.own_art_failed = true;
        if (!m.offline && !m.text.empty()) s.own_art_error = std::move(m.text);
      } else {
        // Both evictions compare the old list with the new one, so they have to run before the
        // moves that overwrite the old.
        evict_dropped(ArtKind::emoji, s.own_emojis, m.art->emojis);
        evict_dropped(ArtKind::sticker, s.own_stickers, m.art->stickers);
        s.own_emojis = std::move(m.art->emojis);
        s.own_stickers = std::move(m.art->stickers);
        s.own_art_loaded = true;
        s.own_art_failed = false;
      }
      if (std::exchange(s.own_art_reload_pending, false)) return request_load(s);
      return {};
    }
    case Kind::image_fetched:
      if (!m.id) return {};
      // Frees the download slot on success and on failure alike; a slot left taken would block
      // this image and count against the cap in art_images_to_fetch.
      s.art_in_flight.erase({art_kind, *m.id});
      if (m.failed) {
        record_fetch_failure(s.art_failures[{art_kind, *m.id}], now);
      } else {
        s.art_failures.erase({art_kind, *m.id});
        if (m.image) {
          perf::cache_stats()[perf::Cache::arte].misses.fetch_add(1, std::memory_order_relaxed);
          themes::art_cache_put(art_cache_kind(art_kind), m.id->bytes, *m.image);
          // Raised only when a new image has entered the cache, not on a failure.
          ++s.pictures_revision;
        }
      }
      return {};
    case Kind::insert_emoji: return m.id ? insert_into_draft(s, *m.id) : ChatAction{};
    case Kind::send_sticker: {
      bool own = m.id && std::any_of(s.own_stickers.begin(), s.own_stickers.end(),
                                     [&](const records::Sticker& st) { return st.id == *m.id; });
      if (!own || !s.open_conversation) return {};
      s.picker_open = false;
      ArtRequest request;
      request.kind = ArtRequest::Kind::send_sticker;
      request.art_kind = 1;
      request.art = *m.id;
      request.channel = *s.open_conversation;
      // The reply is only copied into the request. It is cleared when sticker_sent reports a
      // message, so after a failure the next attempt still answers the same message.
      if (s.reply_to) request.reply_to = s.reply_to->message;
      return art(std::move(request));
    }
    case Kind::sticker_sent:
      if (m.failed) {
        s.notice = std::move(m.text);
      } else if (m.message) {
        s.reply_to.reset();
        apply_message_created(s, std::move(*m.message));
      }
      return {};
    case Kind::add_art: {
      auto server = managed_server(s);
      if (!server) return {};
      bool sticker = art_kind == ArtKind::sticker;
      std::size_t limit = sticker ? server_sticker_limit : server_emoji_limit;
      std::size_t used = sticker ? count_in(s.own_stickers, *server) : count_in(s.own_emojis, *server);
      // Checked before the file dialog opens, against the loaded lists and for this server and
      // kind alone; a server exactly at its limit is refused.
      if (used >= limit) {
        s.art_form_error =
            fill_placeholder(tr("O servidor já chegou ao limite de {max}."), "{max}", std::to_string(limit));
        return {};
      }
      s.art_form_error.reset();
      ArtRequest request;
      request.kind = ArtRequest::Kind::pick_file;
      request.art_kind = m.art_kind;
      return art(std::move(request));
    }
    case Kind::file_picked:
      if (!managed_server(s)) return {};
      if (m.failed) {
        s.art_form_error = std::move(m.text);
      } else if (m.file) {
        // The name has to be derived first, because the next statement moves m.text into the
        // picked file.
        std::string name = art_name_from_file_name(m.text);
        s.art_upload = ArtUpload{PickedArtFile{std::move(*m.file), std::move(m.text), m.width, m.height}, std::move(name),
                                 {}, art_kind};
        s.art_form_error.reset();
        // The name of the picked file is what the user adjusts next.
        return {ActionTag::focus_art_upload_name, {}};
      }
      return {};
    case Kind::upload_name:
      if (s.art_upload) s.art_upload->name = art_name_sanitize(m.text, art_name_chars);
      return {};
    case Kind::upload_description:
      if (s.art_upload) s.art_upload->description = truncate_chars(m.text, art_description_chars);
      return {};
    case Kind::edit_name:
      if (s.art_edit) s.art_edit->name = art_name_sanitize(m.text, art_name_chars);
      return {};
    case Kind::edit_description:
      if (s.art_edit) s.art_edit->description = truncate_chars(m.text, art_description_chars);
      return {};
    case Kind::submit_upload: {
      auto server = managed_server(s);
      // art_name_error checks length and duplicates again here, so a bad name is stopped whatever
      // the form showed.
      if (!server || s.art_busy || !s.art_upload || art_name_error(s)) return {};
      s.art_busy = true;
      s.art_form_error.reset();
      ArtRequest request;
      request.kind = ArtRequest::Kind::upload;
      request.art_kind = static_cast<std::uint8_t>(s.art_upload->kind);
      request.server = *server;
      request.name = s.art_upload->name;
      request.description = std::string(trim(s.art_upload->description));
      // The form keeps its file and texts while the request runs, so that after a failure the user
      // can correct the name and submit again without picking anew.
      request.file = s.art_upload->file.bytes;
      request.file_name = s.art_upload->file.file_name;
      return art(std::move(request));
    }
    case Kind::close_upload: s.art_upload.reset(); return {};
    case Kind::close_edit: s.art_edit.reset(); return {};
    case Kind::open_edit: {
      if (!m.id || !managed_server(s)) return {};
      // Opening an edit withdraws a pending delete question, and ask_delete closes the edit in
      // turn, so the two are not shown together.
      s.art_delete_pending.reset();
      ArtEdit edit;
      edit.kind = art_kind;
      edit.id = *m.id;
      if (art_kind == ArtKind::emoji) {
        // If the id is no longer in the list, the name stays empty and save_edit refuses it for
        // having fewer than two characters.
        for (const auto& e : s.own_emojis) {
          if (e.id == *m.id) edit.name = e.name;
        }
      } else {
        for (const auto& st : s.own_stickers) {
          if (st.id != *m.id) continue;
          edit.name = st.name;
          edit.description = st.description;
        }
      }
      s.art_edit = std::move(edit);
      return {ActionTag::focus_art_edit_name, {}};
    }
    case Kind::save_edit: {
      auto server = managed_server(s);
      if (!server || s.art_busy || !s.art_edit || count_chars(s.art_edit->name) < 2) return {};
      if (art_name_taken(s, *server, s.art_edit->kind, s.art_edit->name, s.art_edit->id)) return {};
      s.art_busy = true;
      ArtRequest request;
      request.kind = ArtRequest::Kind::edit;
      request.art_kind = static_cast<std::uint8_t>(s.art_edit->kind);
      request.server = *server;
      request.art = s.art_edit->id;
      request.name = s.art_edit->name;
      request.description = std::string(trim(s.art_edit->description));
      return art(std::move(request));
    }
    case Kind::ask_delete:
      if (!m.id || !managed_server(s)) return {};
      s.art_edit.reset();
      s.art_delete_pending = std::pair{art_kind, *m.id};
      return {};
    case Kind::cancel_delete: s.art_delete_pending.reset(); return {};
    case Kind::confirm_delete: {
      // Taken out before the permission is checked, so the question closes even when the delete is
      // refused, and a repeated confirmation finds nothing to delete.
      auto pending = std::exchange(s.art_delete_pending, std::nullopt);
      auto server = managed_server(s);
      if (!pending || !server) return {};
      s.art_busy = true;
      ArtRequest request;
      request.kind = ArtRequest::Kind::remove;
      request.art_kind = static_cast<std::uint8_t>(pending->first);
      request.server = *server;
      request.art = pending->second;
      return art(std::move(request));
    }
    case Kind::manager_done:
      // The shared end of upload, edit and remove. Busy is cleared first on both paths, because
      // submit_upload and save_edit do nothing while it is set.
      s.art_busy = false;
      if (m.failed) {
        s.art_form_error = std::move(m.text);
        // The name is what the user changes next: the open form's field
        // gets the keys back (a press on its button took them away).
        if (s.art_upload && !s.art_edit) return {ActionTag::focus_art_upload_name, {}};
        if (s.art_edit && !s.art_upload) return {ActionTag::focus_art_edit_name, {}};
        return {};
      }
      s.art_upload.reset();
      s.art_edit.reset();
      s.art_form_error.reset();
      // The lists still hold the old entries here; the load brings the change in and evicts the
      // images of removed art.
      return request_load(s);
  }
  return {};
}

}  // namespace tegul::chat

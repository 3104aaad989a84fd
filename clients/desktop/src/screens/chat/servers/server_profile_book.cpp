/*
 * Runs the editor for the user's own profile on one server and files the member profiles that
 * arrive. One message comes in, the state changes, and at most one action goes back to the caller;
 * the outcome of that action returns later as another message. The editor's draft and the profile
 * last received are kept apart, so a save sends only the fields that differ. While a save, photo
 * removal or reset is under way, the editor is marked busy and refuses edits until the answer
 * arrives.
 */
#include "screens/chat/servers/server_profile_book.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "screens/chat/servers/members.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

constexpr std::size_t nickname_max = 32;
constexpr std::size_t nickname_min = 2;
constexpr std::size_t bio_max = 190;

using Kind = ServerProfileBookMessage::Kind;

// Which request the editor waits for. Success after saving closes the editor, while the other two
// leave it open with a refilled draft.
constexpr std::uint8_t idle = 0;
constexpr std::uint8_t saving = 1;
constexpr std::uint8_t removing_photo = 2;
constexpr std::uint8_t resetting = 3;

// A C0 or C1 control character, or DEL, anywhere in the text.
bool has_control(std::string_view text) {
  // The scan goes by bytes of UTF-8. A C1 character is two bytes there, so U+0085 is found as c2
  // 85. A byte such as 85 cannot be refused alone: "Å" is c3 85 and must pass.
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

bool editable(const ServerProfileEditor& e) { return e.loaded && e.busy == idle; }

// A field that is set counts even when its text is empty, since the test is on the optional and
// not on its content.
bool has_override(const ServerProfileEditor& e) {
  return e.stored && (e.stored->display_name || e.stored->avatar_url || e.stored->bio);
}

// The draft fields back to what the service holds.
void refill(ServerProfileEditor& e) {
  // A stored text over the limit is cut in the draft only. The draft then differs from the stored
  // one, and the next save sends the shortened text.
  e.nickname = e.stored ? e.stored->display_name.value_or(std::string()) : std::string();
  e.bio = e.stored ? e.stored->bio.value_or(std::string()) : std::string();
  cut_chars(e.nickname, nickname_max);
  cut_chars(e.bio, bio_max);
}

// Keeps the own profile in the server's book, and the server's member list
// in step with it; one without any field is no per-server profile at all.
void store_own(ChatState& s, const Id& server, const records::MyServerProfile& profile) {
  if (!profile.display_name && !profile.avatar_url && !profile.bio) {
    // Looks the book up instead of indexing it, so that clearing a profile creates no empty book
    // for the server.
    if (auto book = s.server_profiles.find(server); book != s.server_profiles.end()) {
      book->second.by_user.erase(s.own_user.id);
    }
  } else {
    server_profile_store(s, server, {s.own_user.id, profile.display_name, profile.avatar_url, profile.bio});
  }
  refresh_member_profile(s, server);
}

// Saves what changed; saving with nothing changed closes the editor.
ChatAction save(ChatState& s) {
  // Needs an open editor; the update function checks that before it calls here.
  ServerProfileEditor& e = *s.server_profile_editor;
  if (!editable(e)) return {};
  std::string_view nickname = trim(e.nickname);
  std::size_t chars = count_chars(nickname);
  // Zero characters is allowed and means no nickname on this server; a single character is
  // refused.
  if (chars != 0 && (chars < nickname_min || chars > nickname_max || has_control(nickname))) {
    e.error = tr("O apelido deve ter de 2 a 32 caracteres.");
    return {};
  }
  std::string_view bio = trim(e.bio);
  if (count_chars(bio) > bio_max || has_control(bio)) {
    e.error = tr("O recado deve ter até 190 caracteres.");
    return {};
  }
  ServerProfileSave request{e.target, {}, {}};
  const auto& stored = e.stored;
  // A nickname never set compares as empty. A blank draft then sends nothing, while a blank draft
  // over a stored "Ana" sends an empty string, which differs from leaving the field out.
  if (nickname != (stored && stored->display_name ? *stored->display_name : std::string())) {
    request.display_name = std::string(nickname);
  }
  if (bio != (stored && stored->bio ? *stored->bio : std::string())) request.bio = std::string(bio);
  if (!request.display_name && !request.bio) {
    s.server_profile_editor.reset();
    return {};
  }
  // Set before the action is handed back, so a second save finds the editor busy and does nothing.
  e.busy = saving;
  e.error.reset();
  return {ActionTag::save_own_server_profile, std::move(request)};
}

}  // namespace

// The order of the checks matters. Opening and member profiles need no editor and come first, a
// saved profile is then kept whether or not the editor is still open, and what remains is dropped
// unless the editor is open for the message's server.
ChatAction server_profile_book_update(ChatState& s, ServerProfileBookMessage m) {
  if (m.kind == Kind::open) {
    bool member = std::any_of(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == m.server; });
    if (!member) return {};
    s.server_menu.reset();
    // Builds a new editor in place of one already open, so a draft for another server is dropped.
    s.server_profile_editor.emplace().target = m.server;
    return {ActionTag::load_own_server_profile, m.server};
  }
  if (m.kind == Kind::member_profiles) {
    // Creates the book when there is none, also for a failed answer. A failure only ends the
    // request: the profiles held and the loaded mark stay as they were.
    ServerProfiles& book = s.server_profiles[m.server];
    book.requesting = false;
    if (m.failed) return {};
    book.loaded = true;
    // The answer replaces the whole book, so a member missing from it loses the profile held
    // before.
    book.by_user.clear();
    for (auto& p : m.profiles) {
      Id user = p.user_id;
      book.by_user[user] = std::move(p);
    }
    return {};
  }
  // Must run before the switch below, which may move the profile out of the message into the
  // editor.
  if (m.kind == Kind::saved && m.profile) store_own(s, m.server, *m.profile);

  auto& editor = s.server_profile_editor;
  // An answer that arrives after the user went on to another server's editor ends here.
  if (!editor || editor->target != m.server) return {};
  ServerProfileEditor& e = *editor;
  switch (m.kind) {
    case Kind::own_loaded: {
      // When the first load fails, the editor stays not loaded, and edits are refused until a load
      // succeeds.
      if (!m.profile) {
        e.error = std::move(m.text);
        return {};
      }
      // A later arrival is the reload after a failed request: it keeps what
      // the user typed and the error that tells why it did not go through.
      const bool first = !e.loaded;
      e.stored = std::move(m.profile);
      e.loaded = true;
      if (first) {
        e.error.reset();
        refill(e);
      }
      return {};
    }
    case Kind::saved: {
      // A failed request leaves the stored profile unknown: it is asked again.
      const std::uint8_t was = std::exchange(e.busy, idle);
      if (!m.profile) {
        e.error = std::move(m.text);
        return {ActionTag::load_own_server_profile, e.target};
      }
      if (was == saving) {
        editor.reset();
        return {};
      }
      e.stored = std::move(m.profile);
      e.loaded = true;
      e.error.reset();
      refill(e);
      return {};
    }
    case Kind::nickname:
      if (!editable(e)) return {};
      e.nickname = truncate_chars(m.text, nickname_max);
      e.error.reset();
      return {};
    case Kind::bio:
      if (!editable(e)) return {};
      e.bio = truncate_chars(m.text, bio_max);
      e.error.reset();
      return {};
    case Kind::save: return save(s);
    case Kind::pick_avatar:
      if (!editable(e)) return {};
      return {ActionTag::pick_server_avatar, e.target};
    case Kind::remove_avatar:
      if (!editable(e) || !e.stored || !e.stored->avatar_url) return {};
      e.busy = removing_photo;
      return {ActionTag::remove_server_avatar, e.target};
    case Kind::reset:
      if (!editable(e) || !has_override(e)) return {};
      e.busy = resetting;
      return {ActionTag::reset_server_profile, e.target};
    case Kind::image_picked:
      // An image without a usable size opens no crop; the message's text, if there is one, is
      // shown as a notice instead.
      if (m.image && m.image->width > 0 && m.image->height > 0) {
        s.crop_session = media::crop_session_new(std::move(m.image), {media::CropKind::server_photo, e.target});
      } else if (!m.text.empty()) {
        s.notice = std::move(m.text);
      }
      return {};
    default: return {};
  }
}

std::optional<UserProfile> server_profile_draft(const ChatState& s) {
  const auto& editor = s.server_profile_editor;
  if (!editor || !editor->loaded) return std::nullopt;
  UserProfile profile = s.own_user;
  std::string_view nickname = trim(editor->nickname);
  // A blank draft keeps the account's own display name.
  if (!nickname.empty()) profile.display_name = std::string(nickname);
  if (editor->stored && editor->stored->avatar_url) profile.avatar_url = editor->stored->avatar_url;
  return profile;
}

}  // namespace tegul::chat

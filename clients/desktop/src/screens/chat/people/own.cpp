/*
 * Turns what the service reports about the signed-in account into the values the screen shows and
 * edits, and turns edits back into requests. The functions change ChatState in place and return a
 * ChatAction for the caller to carry out; an empty one asks for nothing. apply_self_user stores
 * the confirmed profile, which status_refused falls back on and open_seen_by reads the receipts
 * switch from. Feedback answers are matched to their dialog by a number counted up on each
 * opening.
 */
#include "screens/chat/people/own.hpp"

#include "config/version.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

constexpr std::size_t feedback_chars = 2000;

// The two enums do not match one to one: idle becomes away, and an own profile reported as offline
// is shown as online.
OwnStatus own_status_of(UserStatus status) {
  switch (status) {
    case UserStatus::idle: return OwnStatus::away;
    case UserStatus::do_not_disturb: return OwnStatus::do_not_disturb;
    case UserStatus::invisible: return OwnStatus::invisible;
    case UserStatus::online:
    case UserStatus::offline: return OwnStatus::online;
  }
  return OwnStatus::online;
}

}  // namespace

void apply_self_user(ChatState& s, records::SelfProfile profile) {
  s.display_name_input = profile.user.display_name;
  s.status_text_input = profile.status_text.value_or("");
  s.bio_input = profile.bio.value_or("");
  s.own_user.username = profile.user.username;
  s.own_user.display_name = profile.user.display_name;
  s.own_user.avatar_url = profile.user.avatar_url;
  s.own_status = own_status_of(profile.user.status);
  // Only the first profile decides auto_away: an idle status then counts as set automatically.
  // Later profiles leave the flag alone, so a refetch does not undo a choice made since.
  if (!s.own_profile_seen) {
    s.own_profile_seen = true;
    s.auto_away = profile.user.status == UserStatus::idle;
  }
  // The move comes last because the lines above still read profile.
  s.own_profile = std::move(profile);
}

void status_refused(ChatState& s, UserStatus asked) {
  // The automatic away belongs to the presence rules, which try again; a
  // status the user chose goes back to the one the service last confirmed,
  // unless another choice has replaced it since.
  if (s.auto_away || !s.own_profile || s.own_status != own_status_of(asked)) return;
  s.own_status = own_status_of(s.own_profile->user.status);
}

ChatAction save_own_profile(ChatState& s) {
  std::string name(trim(s.display_name_input));
  // Counted after trimming, so one letter between spaces is one character and is refused.
  std::size_t chars = count_chars(name);
  if (chars < 2 || chars > 32) {
    s.notice = tr("O nome exibido deve ter de 2 a 32 caracteres.");
    return {};
  }
  return {ActionTag::save_own_profile,
          ProfileUpdate{std::move(name), std::string(trim(s.status_text_input)), std::string(trim(s.bio_input))}};
}

std::string feedback_details_line(const ChatState& s) {
  std::string line = tegul::system_word;
  line += ' ';
  line += tegul::architecture_word;
  line += ", Tegul ";
  line += version;
  line += ", ";
  line += s.prefs.graphics == settings::GraphicsMode::rich ? "bonito" : "leve";
  return line;
}

ChatAction feedback_update(ChatState& s, FeedbackMessage m) {
  using Kind = FeedbackMessage::Kind;
  auto& dialog = s.feedback_dialog;
  if (m.kind == Kind::open) {
    dialog = FeedbackDialog{};
    // The counter lives in ChatState, not in the dialog, so it survives the reset above and a
    // reopened dialog gets a new number.
    dialog->form = ++s.feedback_forms;
    return {};
  }
  if (!dialog) return {};
  switch (m.kind) {
    case Kind::kind:
      if (m.value <= 2) dialog->kind = m.value;
      return {};
    case Kind::text:
      dialog->text = truncate_chars(m.text, feedback_chars);
      dialog->error.reset();
      return {};
    case Kind::with_details: dialog->with_details = m.value != 0; return {};
    case Kind::send: {
      std::string_view text = trim(dialog->text);
      // sending holds back a second send until failed clears it or sent closes the dialog.
      if (dialog->sending || text.empty()) return {};
      dialog->sending = true;
      dialog->error.reset();
      std::optional<std::string> details;
      if (dialog->with_details) details = feedback_details_line(s);
      return {ActionTag::send_feedback,
              FeedbackRequest{dialog->kind, std::string(text), std::move(details), dialog->form}};
    }
    // An answer for a dialog closed since, and perhaps opened again, is not this one's.
    case Kind::sent:
      if (m.form != dialog->form) return {};
      dialog.reset();
      s.notice = tr("Obrigado! Seu feedback chegou.");
      return {};
    case Kind::failed:
      if (m.form != dialog->form) return {};
      // The text stays in the dialog, so the user can send it again.
      dialog->sending = false;
      dialog->error = std::move(m.text);
      return {};
    case Kind::close: dialog.reset(); return {};
    case Kind::open: return {};
  }
  return {};
}

ChatAction open_seen_by(ChatState& s, MessageId id) {
  s.message_menu.reset();
  const Message* m = message_in_open_channel(s, id);
  if (!m || m->author.id != s.own_user.id) return {};
  // Only a loaded profile with receipts turned off stops the overlay; with no profile yet it may
  // open.
  if (s.own_profile && !s.own_profile->read_receipts) return {};
  for (const auto& c : s.conversations) {
    if (c.id == *s.open_conversation) s.seen_by_message = id;
  }
  return {};
}

}  // namespace tegul::chat

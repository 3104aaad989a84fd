#include "screens/chat/servers/invite.hpp"

#include <algorithm>
#include <array>

#include "i18n/tr.hpp"
#include "config/build_settings.hpp"

namespace tegul::chat {
namespace {

using i18n::tr;

constexpr std::array<std::uint32_t, 3> expiry_seconds{86'400, 604'800, 0};
constexpr std::array<std::optional<std::uint32_t>, 4> use_limits{1u, 10u, std::nullopt, std::nullopt};

// Asks for a code with the dialog's choices, numbered so that only its
// answer fills the dialog: an earlier request's late answer, or one for a
// dialog since closed, changes nothing.
ChatAction create(ChatState& s) {
  InviteDialog& d = *s.invite_dialog;
  d.awaited = ++s.invite_requests;
  return {ActionTag::create_invite,
          InviteCreate{d.server, expiry_seconds[d.expiry_choice], use_limits[d.uses_choice], d.awaited}};
}

// Drops the shown code for a new one with other choices. A code the user
// was shown stops working, so no invitation wider than the one on screen
// stays valid unseen.
ChatAction replace_code(ChatState& s) {
  InviteDialog& d = *s.invite_dialog;
  std::optional<std::string> old = std::exchange(d.code, std::nullopt);
  d.error.reset();
  ChatAction next = create(s);
  if (!old) return next;
  return batch_of({std::move(next), ChatAction{ActionTag::revoke_invite, ServerItem{d.server, {}, std::move(*old)}}});
}

bool answers_dialog(const InviteDialog& d, const InviteMessage& m) { return m.id == d.server && m.request == d.awaited; }

std::string server_name(const ChatState& s, const Id& server) {
  for (const Guild& g : s.servers) {
    if (g.id == server) return g.name;
  }
  return {};
}

}  // namespace

std::string invite_link(std::string_view code) {
  return "https://" + std::string(config::web_site_host()) + "/convite/" + std::string(code);
}

ChatAction invite_dialog_update(ChatState& s, InviteMessage m) {
  using Kind = InviteMessage::Kind;
  if (m.kind == Kind::open) {
    s.server_menu.reset();
    s.invite_dialog = InviteDialog{};
    s.invite_dialog->server = m.id;
    return create(s);
  }
  if (!s.invite_dialog) return {};
  InviteDialog& d = *s.invite_dialog;
  switch (m.kind) {
    case Kind::code_created:
      if (answers_dialog(d, m)) d.code = std::move(m.text);
      return {};
    case Kind::failed:
      if (answers_dialog(d, m)) d.error = std::move(m.text);
      return {};
    case Kind::expiry:
      // Choices outside the tables come from no view; they are refused.
      if (m.choice >= expiry_seconds.size() || m.choice == d.expiry_choice) return {};
      d.expiry_choice = m.choice;
      return replace_code(s);
    case Kind::uses:
      if (m.choice >= use_limits.size() || m.choice == d.uses_choice) return {};
      d.uses_choice = m.choice;
      return replace_code(s);
    case Kind::regenerate: return replace_code(s);
    case Kind::copy:
      if (!d.code) return {};
      s.notice = tr("Link de convite copiado.");
      return {ActionTag::copy_text, invite_link(*d.code)};
    case Kind::invite_friend: {
      if (!d.code || std::ranges::find(d.sent_to, m.id) != d.sent_to.end()) return {};
      d.sent_to.push_back(m.id);
      std::string text = i18n::fill_placeholders(tr("Vem para o {servidor} no Tegul! Código do convite: {code}"),
                                                 {{"servidor", server_name(s, d.server)}, {"code", *d.code}});
      return {ActionTag::send_direct_text, DirectText{m.id, std::move(text)}};
    }
    case Kind::close: s.invite_dialog.reset(); return {};
    case Kind::open: break;
  }
  return {};
}

}  // namespace tegul::chat

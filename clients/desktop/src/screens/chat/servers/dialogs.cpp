/*
 * Keeps the state of two dialogs: one that creates a server or joins by a typed code, and one that
 * accepts an invitation. Input is checked here and comes back as an action to run; the answers
 * arrive later through the apply functions. A preview or picture is matched against the code the
 * dialog holds at that time, so a late answer for a code since replaced changes nothing. Once a
 * submit sets busy or joining, another submit is refused while the flag stands.
 */
#include "screens/chat/servers/dialogs.hpp"

#include <algorithm>

#include "config/invite.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

constexpr std::size_t server_name_min = 2;
constexpr std::size_t server_name_max = 100;
constexpr std::size_t code_text_max = 64;

bool open_and_idle(const ChatState& s) { return s.join_dialog && !s.join_dialog->busy; }

}  // namespace

std::optional<std::string> parse_invite_code(std::string_view text) {
  std::string_view code = trim(text);
  // For "site/convite/abc/?x=1" the steps leave "site/convite/abc/", then "site/convite/abc", then
  // "abc", and the check sees "ABC". The query has to go first: the slash before it would not
  // count as trailing, and a slash inside it would be taken for the last separator.
  code = code.substr(0, code.find_first_of("?#"));
  while (!code.empty() && code.back() == '/') code.remove_suffix(1);
  if (auto slash = code.rfind('/'); slash != std::string_view::npos) code.remove_prefix(slash + 1);
  std::string upper(code);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  if (!config::is_invite_code(upper)) return std::nullopt;
  return upper;
}

void create_server_default_name(ChatState& s) {
  s.join_dialog = JoinDialog{};
  // Cut to the limit create_server_submit checks, so a long display name does not prefill a name
  // that is then refused.
  s.join_dialog->server_name =
      truncate_chars(fill_placeholder(tr("Servidor de {display_name}"), "{display_name}", s.own_user.display_name),
                     server_name_max);
}

void close_join_dialog(ChatState& s) { s.join_dialog.reset(); }

ChatAction join_dialog_choose(ChatState& s, std::uint8_t choice) {
  if (!open_and_idle(s) || choice > 1) return {};
  s.join_dialog->choice = choice;
  s.join_dialog->error.reset();
  // The field of the form that now shows takes the typing: the one that had
  // the focus went with the other form.
  return {choice == 0 ? ActionTag::focus_server_name : ActionTag::focus_invite_code, {}};
}

ChatAction join_dialog_retry(ChatState& s) {
  if (!open_and_idle(s) || !s.join_dialog->pending_code || !s.join_dialog->preview_error) return {};
  s.join_dialog->preview_error.reset();
  return {ActionTag::fetch_invite_preview, *s.join_dialog->pending_code};
}

ChatAction join_dialog_code_input(ChatState& s, std::string text) {
  if (!s.join_dialog) return {};
  JoinDialog& d = *s.join_dialog;
  d.code_text = truncate_chars(text, code_text_max);
  d.error.reset();
  auto code = parse_invite_code(d.code_text);
  // Edits that leave the code the same, such as a trailing slash, keep the preview and ask for
  // nothing. Text without a code goes on, to clear what the last code left behind.
  if (code && code == d.pending_code) return {};
  d.pending_code = code;
  d.preview.reset();
  d.preview_error.reset();
  d.art = {};
  if (!code) return {};
  return {ActionTag::fetch_invite_preview, *code};
}

ChatAction join_dialog_paste_code(ChatState& s) {
  if (!open_and_idle(s)) return {};
  JoinDialog& d = *s.join_dialog;
  auto code = parse_invite_code(d.code_text);
  if (!code) {
    d.error = tr("Cole o código do convite.");
    return {};
  }
  d.busy = true;
  d.error.reset();
  return {ActionTag::join_server, std::move(*code)};
}

ChatAction create_server_submit(ChatState& s) {
  if (!open_and_idle(s)) return {};
  JoinDialog& d = *s.join_dialog;
  // The trimmed name is what gets counted and sent, so spaces around a one-letter name do not
  // bring it up to the minimum.
  std::string_view name = trim(d.server_name);
  std::size_t chars = count_chars(name);
  if (chars < server_name_min || chars > server_name_max) {
    std::string text = tr("O nome do servidor precisa ter de {name_min} a {name_max} caracteres.");
    text = fill_placeholder(std::move(text), "{name_min}", std::to_string(server_name_min));
    d.error = fill_placeholder(std::move(text), "{name_max}", std::to_string(server_name_max));
    return {};
  }
  d.busy = true;
  d.error.reset();
  return {ActionTag::create_server, CreateServer{std::string(name), d.second_choice, d.icon_jpeg}};
}

void apply_create_icon_picked(ChatState& s, themes::ImageHandle preview,
                              std::shared_ptr<const std::vector<std::uint8_t>> jpeg) {
  // A null or empty result leaves an icon picked earlier in place. Preview and JPEG are replaced
  // together, so the picture shown matches the one sent.
  if (!s.join_dialog || !preview || !jpeg || jpeg->empty()) return;
  s.join_dialog->icon_preview = std::move(preview);
  s.join_dialog->icon_jpeg = std::move(jpeg);
  s.join_dialog->icon_error.reset();
}

void apply_create_icon_failed(ChatState& s, std::string error) {
  if (!s.join_dialog) return;
  s.join_dialog->icon_error = std::move(error);
}

void apply_join_dialog_preview(ChatState& s, std::string_view code,
                               tl::expected<records::InvitePreview, std::string> result) {
  if (!s.join_dialog || s.join_dialog->pending_code != code) return;
  JoinDialog& d = *s.join_dialog;
  if (result) {
    d.preview = std::move(*result);
    d.preview_error.reset();
  } else {
    d.preview.reset();
    d.preview_error = std::move(result.error());
  }
}

ChatAction accept_invite_code_input(ChatState& s, std::string_view text) {
  auto code = parse_invite_code(text);
  if (!code) return {};
  // A fresh dialog replaces one already open, so no preview, error or joining flag of another code
  // carries over.
  s.accept_invite.emplace().code = *code;
  return {ActionTag::fetch_invite_preview, std::move(*code)};
}

ChatAction accept_invite(ChatState& s) {
  auto& dialog = s.accept_invite;
  if (!dialog || !dialog->preview || dialog->joining) return {};
  // Copied out, since the reset below destroys the preview that holds the id. Someone already in
  // the server is taken there without a join request.
  const Id server = dialog->preview->guild_id;
  if (std::any_of(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == server; })) {
    dialog.reset();
    return select_server(s, server);
  }
  dialog->joining = true;
  dialog->error.reset();
  return {ActionTag::join_server, dialog->code};
}

void apply_accept_invite_preview(ChatState& s, std::string_view code,
                                 tl::expected<records::InvitePreview, std::string> result) {
  if (!s.accept_invite || s.accept_invite->code != code) return;
  AcceptInvite& d = *s.accept_invite;
  d.loading = false;
  if (result) {
    d.preview = std::move(*result);
    d.error.reset();
  } else {
    d.error = std::move(result.error());
  }
}

void apply_invite_art(ChatState& s, std::string_view code, bool banner, themes::ImageHandle image) {
  auto keep = [&](InviteArt& art) { (banner ? art.banner : art.icon) = image; };
  // Both dialogs may hold the same code, so each is checked and gets its own copy of the handle.
  if (s.join_dialog && s.join_dialog->pending_code == code) keep(s.join_dialog->art);
  if (s.accept_invite && s.accept_invite->code == code) keep(s.accept_invite->art);
}

}  // namespace tegul::chat

/*
 * Builds the update status line and accent names for the screens, and queues avatars to fetch
 * without duplicates. The functions keep no state: the caller passes in the time and the queue.
 */
#include "app/texts.hpp"

#include "i18n/tr.hpp"
#include "models/profile.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/looks/settings_texts.hpp"

namespace tegul::app {

using i18n::fill_placeholders;
using i18n::tr;

std::string update_status_text(const UpdateCheckStatus& status, std::chrono::steady_clock::time_point now) {
  using Kind = UpdateCheckStatus::Kind;
  switch (status.kind) {
    case Kind::up_to_date: {
      if (!status.last_checked) return tr("Ainda não conferido nesta abertura");
      // A check time at or after now gives 0, since a negative age would turn huge in the unsigned
      // cast below. An age of 90.9 s becomes 90.
      const auto age = now > *status.last_checked
                           ? std::chrono::duration_cast<std::chrono::seconds>(now - *status.last_checked).count()
                           : 0;
      return fill_placeholders(tr("Você está na versão mais nova · conferido há {when}"),
                               {{"when", chat::relative_time_label(static_cast<std::uint64_t>(age))}});
    }
    case Kind::checking: return tr("Procurando versão nova…");
    case Kind::ready:
      return fill_placeholders(tr("A versão {version} está pronta: use Atualizar, no topo da janela"),
                               {{"version", status.version}});
    case Kind::outdated: return tr("Versão antiga: instale a mais nova");
    case Kind::failed: break;
  }
  return tr("Não deu para conferir agora. Tente de novo.");
}

std::string accent_display_name(settings::Accent accent) { return chat::accent_name(static_cast<std::uint8_t>(accent)); }

void avatar_fetch_queue_push(std::vector<AvatarFetch>& queue, const records::UserProfile& profile) {
  // The user's id is the fallback key. A member avatar has its own key, so one user can have both
  // queued; for a repeated key the first URL stays.
  json::Uuid key = profile.id;
  if (profile.avatar_url)
    if (auto member = models::member_avatar_key(*profile.avatar_url)) key = *member;
  for (const AvatarFetch& f : queue)
    if (f.key == key) return;
  queue.push_back({key, profile.avatar_url});
}

}  // namespace tegul::app

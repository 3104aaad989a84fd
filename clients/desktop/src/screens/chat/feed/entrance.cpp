/*
 * Keeps two short queues of running animations and moves them forward by elapsed time. Adding an
 * entry drops its older twin, makes room and appends it with no clock; entrance_tick then starts
 * the clock, adds progress on later frames and removes what has finished. The update banner's text
 * is built separately, from the update status alone.
 */
#include "screens/chat/feed/entrance.hpp"

#include <algorithm>

#include "i18n/tr.hpp"
#include "update/status.hpp"

namespace tegul::chat {
namespace {

template <class Entry>
void make_room(std::vector<Entry>& list) {
  // Cuts down to one below the limit, so the caller's push brings the list to 12 at most.
  if (list.size() >= entrance_limit) list.erase(list.begin(), list.end() - (entrance_limit - 1));
}

template <class Entry>
void advance(std::vector<Entry>& list, Instant now) {
  for (Entry& e : list) {
    if (e.last_tick) {
      std::chrono::milliseconds length =
          e.duration ? *e.duration : (e.quick ? entrance_quick_duration : entrance_default_duration);
      // A tick earlier than the previous one counts as no time, so progress never runs backwards.
      double elapsed = std::max(0.0, std::chrono::duration<double>(now - *e.last_tick).count());
      double span = std::chrono::duration<double>(length).count();
      // Progress adds up as shares of the duration: 60 ms of a 240 ms entrance add 0.25. A zero
      // duration finishes at once instead of dividing by zero.
      double progress = span > 0.0 ? e.progress + elapsed / span : 1.0;
      e.progress = static_cast<float>(std::clamp(progress, 0.0, 1.0));
    }
    e.last_tick = e.progress >= 1.0f ? std::nullopt : std::optional<Instant>(now);
  }
  std::erase_if(list, [](const Entry& e) { return e.progress >= 1.0f; });
}

std::string version_text(const update::VersionTriple& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace

void entrance_add_item(EntranceQueue& queue, EntranceKind kind, std::uint64_t id) {
  if (!queue.enabled) return;
  const EntranceKey key{static_cast<std::uint64_t>(kind), id};
  // The twin goes before room is made, so replacing an entry in a full list does not also cost the
  // oldest one.
  std::erase_if(queue.items, [&](const EntranceItem& e) { return e.key == key; });
  make_room(queue.items);
  queue.items.push_back({key, std::nullopt, entrance_item_duration, 0.0f, false});
}

void entrance_add_message(EntranceQueue& queue, std::uint64_t message, std::string_view text) {
  if (!queue.enabled) return;
  std::erase_if(queue.messages, [&](const EntranceMessage& e) { return e.message == message && e.text == text; });
  make_room(queue.messages);
  queue.messages.push_back({message, std::string(text), std::nullopt, entrance_message_duration, 0.0f, false});
}

void entrance_tick(EntranceQueue& queue, Instant now) {
  advance(queue.items, now);
  advance(queue.messages, now);
}

std::optional<UpdateBanner> update_banner_label(const update::UpdateStatus& status) {
  using update::UpdateState;
  switch (status.state) {
    case UpdateState::ready:
      return UpdateBanner{
          i18n::fill_placeholders(i18n::tr("Atualizar para {version}"), {{"version", version_text(status.version)}}),
          false, true};
    case UpdateState::installing: return UpdateBanner{i18n::tr("Atualizando…"), false, false};
    case UpdateState::outdated: return UpdateBanner{i18n::tr("Versão antiga: instale a mais nova"), true, false};
    default: return std::nullopt;
  }
}

}  // namespace tegul::chat

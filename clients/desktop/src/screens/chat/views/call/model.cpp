/*
 * Derives what the call views show from the chat state, and packs their clicks into chat messages.
 * The readers take the call's people, status, elapsed time and stream look-ups from the call
 * record, the voice room, the conversation and the media snapshot, with a fixed precedence where
 * these overlap. Two grid searches try each column count and keep the one with the largest tiles.
 * The message builders at the end fill in only the fields their command uses. Pointers and string
 * views returned from here borrow from the state passed in and must not outlive it or a change to
 * it.
 */
#include "screens/chat/views/call/model.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "i18n/tr.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

using i18n::tr;

std::string identity_of(const Id& user) { return user.to_string(); }

std::string own_call_identity(const ChatState& s, const CallUi& call) {
  return call.snapshot.participants.empty() ? identity_of(s.own_user.id) : calls::own_identity(call.snapshot);
}

// A linear search that returns a pointer into the snapshot's participant list, or null when nobody
// has the identity.
const calls::CallParticipant* participant_for(const CallUi& call, std::string_view identity) {
  for (const calls::CallParticipant& p : call.snapshot.participants)
    if (p.identity == identity) return &p;
  return nullptr;
}

const calls::CallParticipant* participant_for(const CallUi& call, const Id& user) {
  return participant_for(call, identity_of(user));
}

// Accepts null, so the result of participant_for can be passed in unchecked.
bool speaks(const calls::CallParticipant* p) { return p && p->speaking && !p->muted && !p->deafened; }

bool has_stream(const CallUi& call, std::string_view identity, std::uint8_t kind) {
  const calls::CallParticipant* p = participant_for(call, identity);
  if (!p) return false;
  return std::any_of(p->tracks.begin(), p->tracks.end(), [&](const calls::ParticipantTrack& t) {
    return (t.is_screen ? calls::screen_stream : calls::camera_stream) == kind;
  });
}

// Keeps the low three bits of the last byte: 45 is 101101 in binary, so the index is 5. A person
// keeps the same tint wherever it is computed.
std::uint8_t tint_index(const Id& user) { return static_cast<std::uint8_t>(user.bytes[15] & 7); }

std::optional<std::uint8_t> tint_index(std::string_view identity) {
  Id id;
  if (!json::Uuid::read(identity, id)) return std::nullopt;
  return tint_index(id);
}

// A call record, when there is one, is the only source, and it alone supplies states other than
// "accepted". Otherwise the list starts with the user and grows from the voice room and then the
// conversation, with nobody listed twice. Without a call it is empty.
std::vector<CallPeopleEntry> call_people_list(const ChatState& s) {
  std::vector<CallPeopleEntry> out;
  if (!s.call_ui) return out;
  const CallUi& call = *s.call_ui;
  if (call.call) {
    for (const records::CallPerson& p : call.call->participants) out.push_back({&p.user, p.state});
    return out;
  }
  static constexpr std::string_view accepted = "accepted";
  out.push_back({&s.own_user, accepted});
  if (auto room = s.voice_rooms.find(call.channel); room != s.voice_rooms.end()) {
    // The user was already put first, so their own entry in the room is skipped.
    for (const records::VoiceMember& m : room->second.participants)
      if (m.user.id != s.own_user.id) out.push_back({&m.user, accepted});
  }
  for (const Channel& c : s.conversations) {
    if (c.id != call.channel) continue;
    for (const UserProfile& r : c.recipients) {
      // A recipient may already have been added from the voice room. Those left are added only
      // when they are in the media room, so people who merely belong to the conversation stay out.
      const bool listed =
          std::any_of(out.begin(), out.end(), [&](const CallPeopleEntry& e) { return e.profile->id == r.id; });
      if (!listed && participant_for(call, r.id)) out.push_back({&r, accepted});
    }
    break;
  }
  return out;
}

// The order of the checks is the precedence: the record's own state comes first, and a state not
// named here falls through to the media connection. `dialing` counts only when there is no record.
std::string call_status_label(const CallUi& call) {
  if (call.call) {
    const std::string& state = call.call->state;
    if (state == "ended" || state == "cancelled") return tr("Chamada encerrada");
    if (state == "missed") return tr("Sem resposta");
    if (state == "ringing") return tr("Discando…");
    if (state == "declined") return tr("Chamada recusada");
    if (state == "busy") return tr("Ocupado");
  } else if (call.dialing) {
    return tr("Discando…");
  }
  // Tested before `connected`, so a snapshot with both flags set reads as reconnecting.
  if (call.snapshot.reconnecting) return tr("Reconectando…");
  if (call.snapshot.connected)
    return call.snapshot.participants.size() <= 1 ? tr("Aguardando outras pessoas") : tr("Chamada conectada");
  return tr("Conectando…");
}

std::uint64_t call_elapsed_seconds(const CallUi& call) {
  // Without both times, or with a clock behind the start, there is nothing to measure. The offset
  // is not applied in that case.
  if (!call.connected_since || !call.clock || *call.clock < *call.connected_since) return 0;
  const auto since = *call.clock - *call.connected_since + call.timer_offset;
  // The offset may be negative and exceed the time passed: 10 s with an offset of −15 s gives −5,
  // which would become a huge number when cast to unsigned. The clamp makes it 0.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count(), 0));
}

// Under an hour the minutes are padded, so 307 gives "05:07". From 3600 on, unpadded hours come
// first: 3723 gives 1, 62 % 60 = 2 and 3, so "1:02:03". Even the largest 64-bit input needs 23
// bytes with the terminator, which fits the buffer.
std::string elapsed_clock(std::uint64_t s) {
  char text[32];
  const auto minutes = static_cast<unsigned long long>((s / 60) % 60);
  const auto seconds = static_cast<unsigned long long>(s % 60);
  if (s < 3600) {
    std::snprintf(text, sizeof text, "%02llu:%02llu", minutes, seconds);
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600), minutes, seconds);
  }
  return text;
}

std::string call_label_with_elapsed(const CallUi& call, std::string label) {
  if (!call.connected_since || !call.snapshot.connected) return label;
  // The escapes are the UTF-8 bytes of the middle dot. The space after them also ends the second
  // escape; a hex digit there would be read as part of it.
  return elapsed_clock(call_elapsed_seconds(call)) + " \xC2\xB7 " + label;
}

bool stage_only_own_streams(const CallUi& call) {
  const std::vector<calls::StreamKey> keys = calls::stage_stream_keys(call.snapshot, call.stage);
  // The empty case needs its own test because all_of is true for an empty list.
  if (keys.empty() || !call.stage.notices.empty()) return false;
  const std::string own = calls::own_identity(call.snapshot);
  return std::all_of(keys.begin(), keys.end(), [&](const calls::StreamKey& k) { return k.identity == own; });
}

bool call_conversation_on_screen(const ChatState& s) {
  return s.call_ui && s.open_conversation == s.call_ui->channel && !(s.home_selected && s.sidebar_tab == 1);
}

bool call_in_front(const ChatState& s) {
  if (!s.call_ui || !s.home_selected || s.open_conversation != s.call_ui->channel) return false;
  const CallUi& call = *s.call_ui;
  return call.snapshot.connected && !call.dialing && !call.stage_open;
}

const Channel* call_channel(const ChatState& s) {
  return s.call_ui ? find_channel_by_id(s, s.call_ui->channel) : nullptr;
}

// For each column count, the rows are n / c rounded up, and the score is the area of one tile
// fitted into its cell. Five 16:9 tiles in 800 × 600 without a gap score best with two columns
// (about 356 × 200), hence three rows. The result is {1, 2, 2}.
std::vector<std::size_t> tile_rows(std::size_t n, float w, float h, float aspect, float gap) {
  if (n == 0) return {};
  const bool fitted = std::isfinite(aspect) && aspect > 0;
  // The starting value of one tile per row stands when no column count scores above 0.5, as in a
  // box with no room.
  std::size_t best_rows = n;
  float best = 0;
  for (std::size_t c = 1; c <= n; ++c) {
    const std::size_t r = (n + c - 1) / c;
    const float cell_w = std::max(0.0f, (w - float(c - 1) * gap) / float(c));
    const float cell_h = std::max(0.0f, (h - float(r - 1) * gap) / float(r));
    float tile_w = cell_w, tile_h = cell_h;
    if (fitted) {
      // The tile takes the cell's full width if the matching height fits, else the full height
      // with a narrower width.
      if (cell_h >= cell_w / aspect) {
        tile_h = cell_w / aspect;
      } else {
        tile_w = aspect * cell_h;
      }
    }
    const float score = tile_w * tile_h;
    // The half-pixel margin stops rounding noise from deciding between equal layouts; the earlier
    // one, with fewer columns, stays.
    if (score > best + 0.5f) {
      best = score;
      best_rows = r;
    }
  }
  const std::size_t rows = std::clamp<std::size_t>(best_rows, 1, n);
  const std::size_t q = n / rows, m = n % rows;
  std::vector<std::size_t> out(rows, q);
  // The m left-over tiles go one each to the last m rows, so row lengths differ by at most one and
  // add up to n.
  for (std::size_t i = rows - m; i < rows; ++i) ++out[i];
  return out;
}

// Up to one stream takes the whole box, whatever its shape. Three streams in 1000 × 600 get two
// columns: the cells are 496 × 296, and 496 / 1.78 = 279 fits, so the tiles are 496 × 279. One or
// three columns give smaller ones.
StageFit stage_tile_fit(std::size_t n, float w, float h) {
  constexpr float aspect = 1.7777778f;
  constexpr float gap = 8;
  if (n <= 1) return {1, std::max(w, 0.0f), std::max(h, 0.0f)};
  StageFit best{1, 0, 0};
  for (std::size_t c = 1; c <= n; ++c) {
    const std::size_t r = (n + c - 1) / c;
    const float cell_w = std::max((w - gap * float(c - 1)) / float(c), 0.0f);
    const float cell_h = std::max((h - gap * float(r - 1)) / float(r), 0.0f);
    StageFit candidate{c, cell_w, cell_w / aspect};
    if (cell_h < cell_w / aspect) candidate = {c, cell_h * aspect, cell_h};
    if (candidate.width * candidate.height > best.width * best.height + 0.5f) best = candidate;
  }
  return best;
}

std::optional<tk::Size> frame_size(const calls::VideoFrameEntry& tile) {
  auto size = tile.image.dimensions();
  if (!size || size->width <= 2 || size->height <= 2) return std::nullopt;  // the placeholder has no size of its own
  return size;
}

ChatMessage call_message(std::uint8_t number) {
  CallCommandMsg c;
  c.command = number;
  return message(MessageTag::call_command, std::move(c));
}

ChatMessage call_message(std::uint8_t number, bool flag) {
  CallCommandMsg c;
  c.command = number;
  c.pressed = flag;
  return message(MessageTag::call_command, std::move(c));
}

ChatMessage call_stream_message(std::uint8_t number, const calls::StreamKey& key) {
  CallCommandMsg c;
  c.command = number;
  c.participant = key.identity;
  c.byte = key.kind;
  return message(MessageTag::call_command, std::move(c));
}

ChatMessage call_stage_message(calls::StageCommand::Kind kind, const calls::StreamKey& key) {
  CallCommandMsg c;
  c.command = command::stage;
  c.stage = calls::StageCommand{kind, key, 0, 0};
  return message(MessageTag::call_command, std::move(c));
}

ChatMessage call_swap_message(std::uint64_t first, std::uint64_t second) {
  CallCommandMsg c;
  c.command = command::stage;
  c.stage = calls::StageCommand{calls::StageCommand::Kind::swap, {}, first, second};
  return message(MessageTag::call_command, std::move(c));
}

// No identity is sent as an empty participant string, so the receiver cannot tell it from an
// identity that is empty.
ChatMessage call_menu_message(std::optional<std::string> identity) {
  CallCommandMsg c;
  c.command = command::participant_menu;
  c.participant = identity.value_or(std::string());
  return message(MessageTag::call_command, std::move(c));
}

ChatMessage call_start_message(const Id& channel, bool video) {
  CallCommandMsg c;
  c.command = command::join;
  c.channel = channel;
  c.pressed = video;
  c.byte = 1;
  return message(MessageTag::call_command, std::move(c));
}

ChatMessage video_box_message(const std::string& track, tk::Size box) {
  // Rounds first and clamps before narrowing: 1279.6 becomes 1280 and −3 becomes 0. Without the
  // clamp, 70000 would wrap to 4464. The bounds are long literals because lround returns long and
  // clamp needs a single type.
  const auto side = [](float v) { return static_cast<std::uint16_t>(std::clamp(std::lround(v), 0l, 65535l)); };
  CallCommandMsg c;
  c.command = command::video_box;
  c.participant = track;
  c.value = side(box.width);
  c.height = side(box.height);
  return message(MessageTag::call_command, std::move(c));
}

ChatMessage call_view_action(std::uint8_t kind, std::uint8_t value) {
  // These actions travel under the side_panel_resize tag, with the kind in the first byte and the
  // value in the second. Whoever changes the handling of that tag also affects the buttons of the
  // expanded call.
  return message(MessageTag::side_panel_resize, TwoBytes{kind, value});
}

ChatMessage call_layout_message(std::uint8_t operation, std::uint8_t value) {
  return message(MessageTag::call_layout, TwoBytes{operation, value});
}

}  // namespace tegul::chat::views

/*
 * Changes the chat state for what the user does about other people, and for the service's answers
 * on blocks and reports. people_action_update takes the card, privacy, report and block messages,
 * edits the state and hands back an action where a request is needed. The blocked list is filled
 * by apply_block_event and apply_blocks_loaded, which both leave it sorted through sort_people. A
 * report carries the number of the dialog opening it came from, and report_sent_notice compares
 * that number before touching the dialog on screen.
 */
#include "screens/chat/people/people.hpp"

#include <algorithm>

#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

constexpr std::size_t report_details_chars = 500;
constexpr std::size_t report_preview_chars = 140;

bool in_list(const std::vector<UserProfile>& list, const Id& id) {
  return std::any_of(list.begin(), list.end(), [&](const UserProfile& u) { return u.id == id; });
}

}  // namespace

void sort_people(std::vector<UserProfile>& people) {
  // Lower-cased once each; compared byte by byte, a prefix first.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(people.size());
  for (std::size_t i = 0; i < people.size(); ++i) keys.emplace_back(to_lower(people[i].display_name), i);
  // Only the names are compared, not the index beside them, so names that differ just in case,
  // such as Ana and ana, keep their incoming order. The profiles themselves are moved once, after
  // the sort.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<UserProfile> sorted;
  sorted.reserve(people.size());
  for (auto& [key, i] : keys) sorted.push_back(std::move(people[i]));
  people = std::move(sorted);
}

ChatAction request_friendship(ChatState& s, const UserProfile& user) {
  bool known = std::any_of(s.relationships.begin(), s.relationships.end(),
                           [&](const records::Relationship& r) { return r.user.id == user.id; });
  // Any existing relationship stops the request, a pending one as well as a friendship.
  if (known || user.id == s.own_user.id) return {};
  // The request names the person by username, as the add-friend dialog does.
  return {ActionTag::send_friend_request, user.username};
}

std::vector<UserProfile> group_member_candidates(const ChatState& s, bool adding, const Id& group) {
  IdSet excluded;
  // The set does two jobs: it holds the people who must not be offered, and offer adds each person
  // it accepts, so a friend who also has a direct conversation is listed once.
  excluded.insert(s.own_user.id);
  if (adding) {
    for (const auto& c : s.conversations) {
      if (c.id != group) continue;
      for (const auto& r : c.recipients) excluded.insert(r.id);
    }
  }
  std::vector<UserProfile> out;
  auto offer = [&](const UserProfile& u) {
    if (excluded.insert(u.id).second) out.push_back(u);
  };
  for (const auto& r : s.relationships) {
    if (r.kind == records::RelationshipKind::friend_) offer(r.user);
  }
  // Friends were offered first, so their copy of the profile is the one kept when the same person
  // turns up here.
  for (const auto& c : s.conversations) {
    if (c.channel_type != records::ChannelType::direct) continue;
    for (const auto& r : c.recipients) {
      if (r.id != s.own_user.id) offer(r);
    }
  }
  sort_people(out);
  return out;
}

void apply_block_event(ChatState& s, UserProfile user) {
  // What the person put in the inbox goes with them, so that the bell counts
  // only what the inbox still shows; a repeated block drops late ones too.
  std::erase_if(s.activity_entries, [&](const ActivityEntry& e) { return e.user.id == user.id; });
  // Without this check a repeated event would list the person twice.
  if (in_list(s.blocked_users, user.id)) return;
  s.blocked_users.push_back(std::move(user));
  sort_people(s.blocked_users);
}

void apply_blocks_loaded(ChatState& s, std::vector<UserProfile> users) {
  sort_people(users);
  s.blocked_users = std::move(users);
}

ChatAction people_action_update(ChatState& s, PeopleMessage m) {
  using Kind = PeopleMessage::Kind;
  auto& report = s.report_dialog;
  switch (m.kind) {
    case Kind::open_card:
      // The card of a blocked person stays shut; the own card is exempt from that test.
      if (m.profile.id != s.own_user.id && in_list(s.blocked_users, m.profile.id)) return {};
      s.message_menu.reset();
      s.user_card = std::move(m.profile);
      s.user_card_anchor.reset();
      return {};
    case Kind::close_card:
      s.user_card.reset();
      s.user_card_anchor.reset();
      return {};
    case Kind::call_user:
      if (!m.user || *m.user == s.own_user.id) return {};
      s.message_menu.reset();
      s.user_card.reset();
      s.user_card_anchor.reset();
      return {ActionTag::call_user, *m.user};
    case Kind::second_action:
      if (!m.user) return {};
      return {ActionTag::second_user_action, *m.user};
    case Kind::show_blocked: s.blocked_list_open = m.flag; return {};
    // The row goes when the block list comes back without the person.
    case Kind::unblock:
      if (!m.user) return {};
      return {ActionTag::unblock, *m.user};
    case Kind::friends_only_dms:
      // The switch takes the new value at once, before the service has answered.
      if (s.own_profile) s.own_profile->friends_only_dms = m.flag;
      return {ActionTag::set_friends_only_dms, m.flag};
    case Kind::read_receipts:
      if (s.own_profile) s.own_profile->read_receipts = m.flag;
      // Turning receipts off also drops the own read positions and the seen counts. Turning them
      // on again brings neither back here.
      if (!m.flag) {
        s.own_read_positions.clear();
        reset_seen_counts(s);
      }
      return {ActionTag::set_read_receipts, m.flag};
    case Kind::open_report: {
      if (m.profile.id == s.own_user.id) return {};
      s.message_menu.reset();
      ReportDialog dialog;
      dialog.target = std::move(m.profile);
      dialog.form = ++s.report_forms;
      if (m.message) {
        const Message* msg = message_in_open_channel(s, *m.message);
        // The message is attached only when it is in the open channel and was written by the
        // reported person; otherwise the report is about the person alone.
        if (msg && msg->author.id == dialog.target.id) {
          dialog.message = msg->id;
          // Kept with the message, so that submit still names the right conversation after the
          // user has moved to another one.
          dialog.message_conversation = s.open_conversation;
          dialog.message_preview = truncate_chars(msg->content, report_preview_chars);
        }
      }
      // The whole dialog is replaced: reason and details from an earlier opening are gone, and the
      // new number keeps its late answer away from this one.
      report = std::move(dialog);
      return {};
    }
    case Kind::also_block:
      if (report) report->also_block = m.flag;
      return {};
    case Kind::reason:
      if (report) report->reason = m.reason;
      return {};
    case Kind::details:
      // Cut as it is typed, so submit needs no length check of its own.
      if (report) report->details = truncate_chars(m.text, report_details_chars);
      return {};
    case Kind::submit: {
      // A second submit is ignored until report_sent_notice has closed the dialog or cleared
      // sending after an error.
      if (!report || report->sending) return {};
      report->sending = true;
      ReportRequest request;
      request.reason = report->reason;
      if (report->message && report->message_conversation) {
        request.message = MessageRef{*report->message_conversation, *report->message};
      }
      // Details made only of spaces are left out of the request.
      if (auto details = trim(report->details); !details.empty()) request.details = std::string(details);
      request.user = report->target.id;
      request.also_block = report->also_block;
      request.form = report->form;
      return {ActionTag::send_report, std::move(request)};
    }
    case Kind::close_report: report.reset(); return {};
    case Kind::ask_block:
      if (m.profile.id == s.own_user.id || in_list(s.blocked_users, m.profile.id)) return {};
      s.message_menu.reset();
      s.block_dialog = std::move(m.profile);
      return {};
    case Kind::close_block: s.block_dialog.reset(); return {};
    case Kind::block:
      // Unlike ask_block, this does not look at the blocked list, so a block for someone already
      // on it is still requested. The list is not changed here; apply_block_event adds the person.
      if (!m.user || *m.user == s.own_user.id) return {};
      s.message_menu.reset();
      s.block_dialog.reset();
      return {ActionTag::block, *m.user};
  }
  return {};
}

void report_sent_notice(ChatState& s, std::optional<std::string> error, std::uint64_t form) {
  // The answer belongs to the opening that sent it: a dialog opened since
  // then, for another report, stays as it is.
  const bool same = s.report_dialog && s.report_dialog->form == form;
  if (error) {
    if (same) s.report_dialog->sending = false;
    s.notice = std::move(error);
    return;
  }
  if (same) s.report_dialog.reset();
  s.notice = tr("Denúncia enviada. Obrigado por avisar.");
}

}  // namespace tegul::chat

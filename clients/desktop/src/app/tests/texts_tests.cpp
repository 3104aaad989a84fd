/*
 * Checks texts and keys worked out from plain values, with no application or window around them.
 * The status line is compared word for word against a fixed time, the accents by the names shown
 * for them, and the avatar queue by the entries that pushing profiles leaves in it.
 */
#include <gtest/gtest.h>

#include "app/texts.hpp"
#include "env.hpp"

namespace tegul::app {
namespace {

using namespace std::chrono_literals;
using Kind = UpdateCheckStatus::Kind;

TEST(Texts, RelativeAgesAndTheUpdateStatusLine) {
  // Far enough from the clock's zero that the oldest case, a day back, is still a positive time.
  const auto now = std::chrono::steady_clock::time_point{} + 100h;
  // The ages sit on the borders: 59 s is still "agora", 60 s is 1 min, 3600 s is 1 h and 86400 s
  // is "ontem". A check 5 s in the future counts as "agora" too, not as a negative age.
  const std::pair<UpdateCheckStatus, std::string> cases[] = {
      {{Kind::up_to_date, "", std::nullopt}, "Ainda não conferido nesta abertura"},
      {{Kind::up_to_date, "", now - 59s}, "Você está na versão mais nova · conferido há agora"},
      {{Kind::up_to_date, "", now - 60s}, "Você está na versão mais nova · conferido há 1 min"},
      {{Kind::up_to_date, "", now - 3600s}, "Você está na versão mais nova · conferido há 1 h"},
      {{Kind::up_to_date, "", now - 86400s}, "Você está na versão mais nova · conferido há ontem"},
      {{Kind::up_to_date, "", now + 5s}, "Você está na versão mais nova · conferido há agora"},
      {{Kind::checking, "", std::nullopt}, "Procurando versão nova…"},
      {{Kind::ready, "0.3.0", std::nullopt}, "A versão 0.3.0 está pronta: use Atualizar, no topo da janela"},
      {{Kind::outdated, "0.3.0", std::nullopt}, "Versão antiga: instale a mais nova"},
      {{Kind::failed, "", std::nullopt}, "Não deu para conferir agora. Tente de novo."},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(update_status_text(status, now), text);
}

TEST(Texts, AccentNames) {
  EXPECT_EQ(accent_display_name(settings::Accent::laranja), "Laranja Tegul");
  EXPECT_EQ(accent_display_name(settings::Accent::salmao), "Salmão");
}

TEST(Texts, AvatarQueueKeysByMemberAvatarOrUser) {
  const auto user = *json::Uuid::parse("11111111-1111-1111-1111-111111111111");
  const auto other = *json::Uuid::parse("22222222-2222-2222-2222-222222222222");
  const auto guild = *json::Uuid::parse("33333333-3333-3333-3333-333333333333");
  std::vector<AvatarFetch> queue;
  records::UserProfile p;
  p.id = user;
  avatar_fetch_queue_push(queue, p);
  // The same profile again: the queue has to stay at one entry, so a user is not fetched twice.
  avatar_fetch_queue_push(queue, p);
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0], (AvatarFetch{user, std::nullopt}));

  records::UserProfile member = p;
  // The path names another id than the profile's own, so the check below can tell which of the two
  // the key was taken from.
  member.avatar_url = "/api/guilds/" + guild.to_string() + "/members/" + other.to_string() + "/profile/avatar";
  avatar_fetch_queue_push(queue, member);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_NE(queue[1].key, user) << "the key comes from the member avatar path";
  EXPECT_EQ(queue[1].url, member.avatar_url);
}

}  // namespace
}  // namespace tegul::app

/*
 * Drives the GIF picker through chat_update and checks both the returned actions and what is left
 * in s.gifs. The tests play the service themselves: they read the generation of a page request and
 * answer with a JSON body carrying that generation, a stale one, or no body. The parsing, address
 * and preview functions are also called directly. Expected addresses are built from the configured
 * domain, so they follow the build settings.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "config/build_settings.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::signed_in;
using Kind = GifMessage::Kind;

std::string domain() { return std::string(config::gif_domain()); }
// The provider is the part of the domain before its first dot, so "exemplo.com" would give
// "exemplo".
std::string provider() { return domain().substr(0, domain().find('.')); }
std::string media(const std::string& file) { return "https://media." + domain() + "/" + file; }
std::string analytics(const std::string& what) {
  return "https://" + provider() + "-analytics." + domain() + "/" + what;
}
std::string api(const std::string& rest) { return "https://api." + domain() + "/v1/gifs" + rest; }

// Sizes are quoted because Rendition holds them as text. The load address carries the GIF's id,
// which lets a test tell whose impression a ping reports.
std::string item_json(const std::string& id) {
  return R"({"id":")" + id + R"(","title":"gif )" + id + R"(","images":{"fixed_width":{"url":")" + media(id + ".gif") +
         R"(","width":"200","height":"150"},"fixed_width_small_still":{"url":")" + media(id + ".jpg") +
         R"("}},"analytics":{"onload":{"url":")" + analytics("load?id=" + id) + R"("},"onclick":{"url":")" +
         analytics("click") + R"("},"onsent":{"url":")" + analytics("sent") + R"("}}})";
}
// An empty pagination leaves the key out of the body altogether, which is a different case from an
// empty object.
std::string page_json(const std::vector<std::string>& ids, const std::string& pagination) {
  std::string body = R"({"data":[)";
  for (std::size_t i = 0; i < ids.size(); ++i) body += (i ? "," : "") + item_json(ids[i]);
  return body + "]" + (pagination.empty() ? "" : R"(,"pagination":)" + pagination) + "}";
}

// The message is taken by value, so a test can change its own copy and send it again.
ChatAction gif(ChatState& s, GifMessage m) {
  return chat_update(s, ChatMessage{MessageTag::gif_picker, std::make_shared<GifMessage>(std::move(m))});
}
GifMessage msg(Kind kind, std::string text = {}) {
  GifMessage m;
  m.kind = kind;
  m.text = std::move(text);
  return m;
}
GifMessage tab(GifTab t) {
  GifMessage m = msg(Kind::tab);
  m.tab = t;
  return m;
}
// The generation ties an answer to its request, and a body of nullopt stands for a request that
// failed.
GifMessage page(std::uint64_t generation, std::uint32_t offset, std::optional<std::string> body) {
  GifMessage m = msg(Kind::page);
  m.generation = generation;
  m.offset = offset;
  m.body = std::move(body);
  return m;
}
// Without pings the click and sent addresses stay unset, as for a GIF that has nothing to report
// to.
GifResult result(const std::string& id, bool pings = true) {
  GifResult r;
  r.id = id;
  r.gif_url = media(id + ".gif");
  r.preview_url = media(id + ".jpg");
  if (pings) {
    r.click_ping = analytics("click");
    r.sent_ping = analytics("sent");
  }
  return r;
}

// Signed in with conversation 10 open, the picker open on its GIF tab and
// the service's configuration given.
ChatState configured() {
  ChatState s = signed_in();
  s.picker_open = true;
  s.picker_tab = picker_tab_gifs;
  records::GifConfig config;
  config.provider = provider();
  // The "+" is there to be encoded: a query may read a bare one as a space, so request addresses
  // must show %2B.
  config.api_key = "chave+1";
  config.rating = "pg";
  GifMessage m = msg(Kind::config);
  m.config = config;
  gif(s, m);
  return s;
}

// EXPECT is used because ASSERT needs a function returning void. The result refers into the
// action, so with a temporary action it has to be read or copied within the same expression, as
// the callers do.
const GifPageRequest& request(const ChatAction& a) {
  EXPECT_EQ(a.tag, ActionTag::gif_page);
  return a.as<GifPageRequest>();
}

TEST(GifPicker, NothingIsAskedWithoutTheServiceConfiguration) {
  ChatState s = signed_in();
  EXPECT_TRUE(gif(s, tab(GifTab::trending)).is_nothing());
  EXPECT_EQ(s.gifs.status.kind, GifStatus::Kind::idle);

  // A configuration for another provider counts as none. The generation staying at 0 shows that no
  // request was even numbered.
  records::GifConfig other;
  other.provider = "outro";
  other.api_key = "k";
  GifMessage m = msg(Kind::config);
  m.config = other;
  gif(s, m);
  EXPECT_TRUE(gif(s, tab(GifTab::trending)).is_nothing());
  EXPECT_EQ(s.gifs.request_generation, 0u);
}

TEST(GifPicker, OpeningTheGifTabAsksForTrending) {
  ChatState s = configured();
  s.picker_open = false;
  PickerMessage open;
  open.kind = PickerMessage::Kind::open_gifs;
  ChatAction a = chat_update(s, ChatMessage{MessageTag::picker, open});
  ASSERT_EQ(a.tag, ActionTag::batch);
  const auto& both = a.as<ActionList>();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].tag, ActionTag::focus_picker_search) << "typing goes to the tab's search";
  EXPECT_EQ(request(both[1]).url, api("/trending?api_key=chave%2B1&rating=pg&limit=24&offset=0"));
  EXPECT_EQ(s.gifs.status.kind, GifStatus::Kind::loading);
}

TEST(GifPicker, SearchTextIsCutTrimmedAndEncoded) {
  ChatState s = configured();
  // Sixty letters are cut to fifty as they are typed, before a search runs.
  gif(s, msg(Kind::search_typed, std::string(60, 'g')));
  EXPECT_EQ(s.gifs.search, std::string(50, 'g'));

  // Spaces trim to nothing, and an empty search asks for trending and moves to that tab instead of
  // sending an empty q.
  gif(s, msg(Kind::search_typed, "   "));
  EXPECT_EQ(request(gif(s, msg(Kind::run_search))).url,
            api("/trending?api_key=chave%2B1&rating=pg&limit=24&offset=0"));
  EXPECT_EQ(s.gifs.tab, GifTab::trending);

  // The outer spaces are dropped and the inner one becomes %20.
  ChatAction a = gif(s, msg(Kind::search_for, "  gato feliz "));
  EXPECT_EQ(s.gifs.tab, GifTab::search);
  EXPECT_EQ(request(a).url, api("/search?api_key=chave%2B1&rating=pg&limit=24&offset=0&q=gato%20feliz&lang=pt"));
}

TEST(GifPicker, OnlyTheLatestPageIsApplied) {
  ChatState s = configured();
  // Two searches start before either is answered. The second takes the next generation, which
  // makes the first answer stale.
  const std::uint64_t first = request(gif(s, msg(Kind::search_for, "gato"))).generation;
  const std::uint64_t second = request(gif(s, msg(Kind::search_for, "cão"))).generation;
  ASSERT_EQ(second, first + 1);

  // A stale page must leave no trace: no results, no change from loading, and no impression
  // recorded for GIFs that were never shown.
  EXPECT_TRUE(gif(s, page(first, 0, page_json({"old1"}, R"({"offset":0,"count":1})"))).is_nothing());
  EXPECT_TRUE(s.gifs.results.empty());
  EXPECT_EQ(s.gifs.status.kind, GifStatus::Kind::loading);
  EXPECT_TRUE(s.gifs.impressions_sent.empty());

  ChatAction pings = gif(s, page(second, 0, page_json({"a1", "b2"}, R"({"offset":0,"count":2,"total_count":30})")));
  ASSERT_EQ(s.gifs.results.size(), 2u);
  EXPECT_EQ(s.gifs.results[0].id, "a1");
  EXPECT_EQ(s.gifs.status.kind, GifStatus::Kind::ready);
  // Offset 0 plus count 2 gives 2, which is below the total of 30, so there is more to load.
  EXPECT_TRUE(s.gifs.more_available);
  EXPECT_EQ(s.gifs.next_offset, 2u);
  // One impression ping per new GIF, in a batch.
  ASSERT_EQ(pings.tag, ActionTag::batch);
  const auto& list = pings.as<ActionList>();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].tag, ActionTag::gif_ping);
  EXPECT_TRUE(list[0].as<std::string>().starts_with(analytics("load?id=a1&customer_id=")));
  EXPECT_EQ(s.prefs.palette.gif_customer.size(), 32u);

  // Load more asks for the next offset; while it loads, another does nothing.
  EXPECT_EQ(request(gif(s, msg(Kind::load_more))).offset, 2u);
  EXPECT_TRUE(gif(s, msg(Kind::load_more)).is_nothing());
  // Results keep the repeated a1, so two and two make four, but its impression is not sent again.
  // The single ping left comes as a plain action, not as a batch of one.
  ChatAction again = gif(s, page(s.gifs.request_generation, 2, page_json({"a1", "c3"}, R"({"offset":2,"count":2})")));
  EXPECT_EQ(s.gifs.results.size(), 4u);  // later pages add to the results
  ASSERT_EQ(again.tag, ActionTag::gif_ping);  // a1 was already counted
  EXPECT_TRUE(again.as<std::string>().find("id=c3") != std::string::npos);
}

TEST(GifPicker, AFailedPageKeepsTheResultsAndSaysSo) {
  ChatState s = configured();
  gif(s, tab(GifTab::trending));
  gif(s, page(s.gifs.request_generation, 0, page_json({"a1"}, R"({"offset":0,"count":1,"total_count":9})")));
  gif(s, msg(Kind::load_more));
  // A missing body marks the failure without touching what was already loaded, so a1 stays on
  // screen.
  EXPECT_TRUE(gif(s, page(s.gifs.request_generation, 1, std::nullopt)).is_nothing());
  EXPECT_EQ(s.gifs.status.kind, GifStatus::Kind::failed);
  EXPECT_EQ(s.gifs.status.text, "Não deu para buscar GIFs agora.");
  EXPECT_EQ(s.gifs.results.size(), 1u);
  gif(s, msg(Kind::load_more));  // failed, not ready: no request
  EXPECT_EQ(s.gifs.status.kind, GifStatus::Kind::failed);
  // Text that isn't JSON ends in the same failed state as no body at all.
  EXPECT_TRUE(gif(s, page(s.gifs.request_generation, 1, "não é json")).is_nothing());
  EXPECT_EQ(s.gifs.status.kind, GifStatus::Kind::failed);
}

TEST(GifPicker, ResultsStopAtTwoHundredForty) {
  ChatState s = configured();
  gif(s, tab(GifTab::trending));
  // Of the 24 new GIFs ten fit: 230 and 24 would make 254, and the list stops at 240.
  s.gifs.results.assign(230, result("x"));
  std::vector<std::string> ids;
  for (int i = 0; i < 24; ++i) ids.push_back("n" + std::to_string(i));
  // The request was for offset 230 but the body says 216. The body wins, so the next offset is 216
  // + 24 = 240.
  gif(s, page(s.gifs.request_generation, 230, page_json(ids, R"({"offset":216,"count":24})")));
  EXPECT_EQ(s.gifs.results.size(), 240u);
  EXPECT_FALSE(s.gifs.more_available);
  EXPECT_EQ(s.gifs.next_offset, 240u);
}

TEST(GifPicker, PagingOfTheAnswer) {
  struct Case {
    const char* pagination;
    bool more;
    std::uint32_t next;
  };
  // The next offset is offset plus count, and more remains while it is below the total: 0 + 24 is
  // under 30, 24 + 6 is not. A missing count adds nothing and ends the paging, so 24 stays 24.
  // Without a total, 15 still leaves more but 240 doesn't.
  const Case cases[] = {
      {R"({"offset":216,"count":24})", false, 240},
      {R"({"offset":0,"count":24,"total_count":30})", true, 24},
      {R"({"offset":24,"count":6,"total_count":30})", false, 30},
      {R"({"offset":24,"total_count":30})", false, 24},
      {R"({"count":5})", true, 15},  // no offset: the requested one
      {"", false, 0},
  };
  for (const Case& c : cases) {
    // The 10 is the requested offset, used when the pagination has none: 10 + 5 = 15. With no
    // pagination at all the next offset is 0, not 10.
    auto p = gif_parse_page(page_json({"a1"}, c.pagination), 10);
    ASSERT_TRUE(p) << c.pagination;
    EXPECT_EQ(p->more_available, c.more) << c.pagination;
    EXPECT_EQ(p->next_offset, c.next) << c.pagination;
  }
}

TEST(GifPicker, ItemsOutsideTheRulesAreSkipped) {
  records::Item good;
  // Dashes and underscores are dropped from the id, so this one is kept as "abcd12"; the title
  // below is cut from 130 to 120 characters.
  good.id = "ab-cd_12";
  good.title = std::string(130, 't');
  good.images.fixed_width = records::Rendition{media("a.gif"), std::nullopt, "200", "150"};
  good.images.fixed_width_small_still = records::Rendition{media("a.jpg"), std::nullopt, std::nullopt, std::nullopt};
  auto r = gif_result_from_item(good);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "abcd12");
  EXPECT_EQ(r->title.size(), 120u);
  EXPECT_EQ(r->width, 200u);

  // Each bad item is a copy of the accepted one with a single field changed, so its refusal has
  // one cause: another host, a width of 1001, an id with nothing left after stripping, or a height
  // of zero.
  records::Item elsewhere = good;
  elsewhere.images.fixed_width->url = "https://exemplo.com/a.gif";
  records::Item wide = good;
  wide.images.fixed_width->width = "1001";
  records::Item no_id = good;
  no_id.id = "---";
  records::Item flat = good;
  flat.images.fixed_width->height = "0";
  for (const records::Item* bad : {&elsewhere, &wide, &no_id, &flat}) EXPECT_FALSE(gif_result_from_item(*bad));

  // The id's first forty characters, not bytes: letters after accented ones
  // still count.
  records::Item accented = good;
  accented.id.clear();
  // Twenty of these letters take forty bytes in UTF-8. A cut by bytes would end just before "ab"
  // and leave an empty id, while a cut by characters keeps all 22.
  for (int i = 0; i < 20; ++i) accented.id += "\u00e9";
  accented.id += "ab";
  auto kept = gif_result_from_item(accented);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->id, "ab");
}

TEST(GifPicker, RequestAddresses) {
  GifRequestParams p{"g", "k", "ja"};
  EXPECT_EQ(gif_request_url(p, {GifRequestKind::Kind::search, "oi", {}}, 24),
            api("/search?api_key=k&rating=g&limit=24&offset=24&q=oi&lang=ja"));
  std::vector<std::string> sixty;
  for (int i = 0; i < 60; ++i) sixty.push_back("i" + std::to_string(i));
  // Sixty ids are cut to the first fifty, i0 to i49. Ending on i49 also shows that nothing such as
  // a limit or an offset follows the ids.
  std::string url = gif_request_url(p, {GifRequestKind::Kind::ids, {}, sixty}, 0);
  EXPECT_TRUE(url.starts_with(api("?api_key=k&ids=i0,i1,")));
  EXPECT_TRUE(url.ends_with(",i49"));
}

TEST(GifPicker, AnalyticsPingsGoOnlyToTheAnalyticsHost) {
  // The added parameters join with "&" when the address already has a query, and with "?" when it
  // has none.
  EXPECT_EQ(gif_ping_url(analytics("x?a=1"), "c", 5), analytics("x?a=1") + "&customer_id=c&ts=5");
  EXPECT_EQ(gif_ping_url(analytics("x"), "c", 5), analytics("x") + "?customer_id=c&ts=5");
  EXPECT_FALSE(gif_ping_url("https://exemplo.com/x", "c", 5));
  // The host is right here but the scheme isn't https, which is enough to refuse it.
  EXPECT_FALSE(gif_ping_url("http://" + provider() + "-analytics." + domain() + "/x", "c", 5));
  // An address this long is refused although its host and scheme are right.
  EXPECT_FALSE(gif_ping_url(analytics(std::string(1020, 'a')), "c", 5));
}

TEST(GifPicker, FavouritesAndRecentTabsFollowTheirLists) {
  ChatState s = configured();
  EXPECT_TRUE(gif(s, tab(GifTab::favourites)).is_nothing());
  EXPECT_EQ(s.gifs.status.kind, GifStatus::Kind::empty);

  // Toggling a non-favourite twice leaves the list as it was.
  s.prefs.palette.gif_favorites = {"b2", "a1"};
  // A new favourite goes to the front of the list, and the change has to be saved, hence the
  // action.
  EXPECT_EQ(gif(s, msg(Kind::favourite, "c3")).tag, ActionTag::save_settings);
  EXPECT_EQ(s.prefs.palette.gif_favorites, (std::vector<std::string>{"c3", "b2", "a1"}));
  gif(s, msg(Kind::favourite, "c3"));
  EXPECT_EQ(s.prefs.palette.gif_favorites, (std::vector<std::string>{"b2", "a1"}));

  ChatAction a = gif(s, tab(GifTab::favourites));
  EXPECT_EQ(request(a).url, api("?api_key=chave%2B1&ids=b2,a1"));
  // The page comes back in another order; the list's order wins, unknown ids first.
  gif(s, page(s.gifs.request_generation, 0, page_json({"a1", "b2", "zz"}, R"({"offset":0,"count":3,"total_count":90})")));
  ASSERT_EQ(s.gifs.results.size(), 3u);
  EXPECT_EQ(s.gifs.results[0].id, "zz");
  EXPECT_EQ(s.gifs.results[1].id, "b2");
  EXPECT_EQ(s.gifs.results[2].id, "a1");
  EXPECT_FALSE(s.gifs.more_available);
}

TEST(GifPicker, AnEmptyListTabLeavesAnEarlierPageStale) {
  ChatState s = configured();
  // The trending generation is kept so it can be answered late. Switching tabs has to make it
  // stale even though the switch sends no request of its own.
  const std::uint64_t trending = request(gif(s, tab(GifTab::trending))).generation;
  // The favourites list is empty: nothing is asked, and the trending answer
  // still on its way must not fill the favourites tab.
  EXPECT_TRUE(gif(s, tab(GifTab::favourites)).is_nothing());
  EXPECT_TRUE(gif(s, page(trending, 0, page_json({"t1", "t2"}, R"({"offset":0,"count":2})"))).is_nothing());
  EXPECT_TRUE(s.gifs.results.empty());
  EXPECT_EQ(s.gifs.status.kind, GifStatus::Kind::empty);
  EXPECT_FALSE(s.gifs.more_available);
}

TEST(GifPicker, OpeningAGifPingsItsClickAddress) {
  ChatState s = configured();
  GifMessage open = msg(Kind::open);
  // This GIF has a click address and the next has none, so opening returns a ping for the first
  // and nothing for the second.
  open.gif = result("a1");
  EXPECT_EQ(gif(s, open).tag, ActionTag::gif_ping);
  EXPECT_EQ(s.gifs.selected, result("a1"));
  open.gif = result("b2", false);
  EXPECT_TRUE(gif(s, open).is_nothing());
  EXPECT_EQ(s.gifs.selected, result("b2", false));  // the viewer opens all the same

  // Esc closes the viewer before the picker.
  chat_update(s, ChatMessage{MessageTag::escape, {}});
  EXPECT_FALSE(s.gifs.selected);
  EXPECT_TRUE(s.picker_open);
}

TEST(GifPicker, SendingPutsTheGifAddressOnTheOutbox) {
  ChatState s = configured();
  s.reply_to = ReplyTarget{"Bia", "oi", 42};
  EXPECT_TRUE(gif(s, msg(Kind::send_selected)).is_nothing());  // nothing selected

  // send_now brings its own GIF, so unlike send_selected it works with nothing selected.
  GifMessage now = msg(Kind::send_now);
  now.gif = result("a1");
  ChatAction a = gif(s, now);
  ASSERT_EQ(a.tag, ActionTag::batch);
  const auto& list = a.as<ActionList>();
  ASSERT_EQ(list.size(), 2u);
  // Sending puts the GIF at the front of the recent ones, so the settings are saved; the ping
  // after it goes to the sent address.
  EXPECT_EQ(list[0].tag, ActionTag::save_settings);
  EXPECT_EQ(list[1].tag, ActionTag::gif_ping);
  ASSERT_EQ(s.outbox.entries.size(), 1u);
  EXPECT_EQ(s.outbox.entries[0].content, media("a1.gif"));
  // The reply moves from the state onto the outbox entry and is cleared there, so the next message
  // won't answer the same one again.
  EXPECT_EQ(s.outbox.entries[0].reply_to, MessageId{42});
  EXPECT_FALSE(s.reply_to);
  EXPECT_FALSE(s.picker_open);
  EXPECT_FALSE(s.gifs.selected);
  EXPECT_EQ(s.prefs.palette.gif_recent, std::vector<std::string>{"a1"});
}

TEST(GifPicker, AFullOutboxKeepsTheGifSelected) {
  ChatState s = configured();
  // The push itself does the filling; the loop ends when the outbox refuses another entry.
  while (send_queue_push(s.outbox, *s.open_conversation, "x", std::nullopt)) {
  }
  GifMessage open = msg(Kind::open);
  open.gif = result("a1");
  gif(s, open);
  // A refused send changes nothing: the GIF stays selected and the picker open so that it can be
  // tried again, and the GIF doesn't count as recent.
  EXPECT_TRUE(gif(s, msg(Kind::send_selected)).is_nothing());
  EXPECT_TRUE(s.gifs.selected);
  EXPECT_TRUE(s.picker_open);
  EXPECT_TRUE(s.prefs.palette.gif_recent.empty());
}

TEST(GifPicker, CopyingALinkClosesTheMenu) {
  ChatState s = configured();
  GifMessage menu = msg(Kind::context_menu);
  menu.key = "a1";
  gif(s, menu);
  EXPECT_EQ(s.gifs.context_menu, "a1");
  // The whole action is compared, so both its tag and the copied text have to match.
  EXPECT_EQ(gif(s, msg(Kind::copy_link, media("a1.gif"))), (ChatAction{ActionTag::copy_text, media("a1.gif")}));
  EXPECT_FALSE(s.gifs.context_menu);
}

TEST(GifPicker, DecodedAnimationsStayWithinTheirBudget) {
  // The frames carry a size and no pictures, since the budget looks at byte_size. At 40 MiB apiece
  // two fit, and the third load forces one out.
  auto frames = [](std::uint64_t mib) {
    auto f = std::make_shared<GifFrames>();
    f->byte_size = mib * 1024 * 1024;
    return std::shared_ptr<const GifFrames>(f);
  };
  auto load = [&](ChatState& s, const std::string& key) {
    GifMessage done = msg(Kind::animation, key);
    done.frames = frames(40);
    gif(s, done);
  };
  const std::string a = media("a.gif"), b = media("b.gif"), c = media("c.gif");

  // Nothing in view: the least recently used goes first, started or not.
  ChatState s = signed_in();
  GifMessage start = msg(Kind::start, a);
  start.at = Instant{} + std::chrono::seconds(5);
  gif(s, start);
  EXPECT_EQ(s.gifs.clock_start, start.at);
  for (const std::string& key : {a, b, c}) load(s, key);
  // a was loaded first and is the oldest. Its started mark goes with it, so no entry is left for
  // an animation that is no longer held.
  EXPECT_FALSE(s.gifs.cache.contains(a));
  EXPECT_FALSE(s.gifs.started.contains(a));
  EXPECT_EQ(s.gifs.use_order, (std::vector<std::string>{b, c}));

  // All three in view: the second pass spares the started one.
  ChatState v = signed_in();
  MessageId n = 1;
  for (const std::string& key : {a, b, c}) {
    // The address is the message's text, which is what puts the GIF in view of the open
    // conversation.
    v.messages[*v.open_conversation][n] = testing::message(*v.open_conversation, n, testing::user(2), key);
    ++n;
  }
  gif(v, start);
  for (const std::string& key : {a, b, c}) load(v, key);
  EXPECT_TRUE(v.gifs.cache.contains(a));
  // With none out of view to drop, b goes: a is older but started, and c is newer than b.
  EXPECT_FALSE(v.gifs.cache.contains(b));
  EXPECT_TRUE(v.gifs.cache.contains(c));

  // An animation message without frames reports a failed decode, which is cached as failed.
  gif(v, msg(Kind::animation, media("d.gif")));
  EXPECT_EQ(v.gifs.cache.at(media("d.gif")).kind, GifCacheEntry::Kind::failed);

  GifMessage tick = msg(Kind::tick);
  tick.at = Instant{} + std::chrono::seconds(9);
  // A tick moves last_tick alone. The start of the clock stays at 5 seconds, so playing animations
  // don't jump back to their first frame.
  gif(v, tick);
  EXPECT_EQ(v.gifs.last_tick, tick.at);
  EXPECT_EQ(v.gifs.clock_start, start.at);
}

TEST(GifPicker, TheNewestGifsInViewAreFetchedEightAtATimeAndTheThreeNewestPlay) {
  ChatState s = signed_in();
  const Id c = *s.open_conversation;
  for (MessageId n = 1; n <= 10; ++n) {
    s.messages[c][n] = testing::message(c, n, testing::user(2), media(std::to_string(n) + ".gif"));
  }
  Message with_file = testing::message(c, 11, testing::user(2), "olha");
  records::Attachment animated;
  animated.id = testing::id(90);
  animated.content_type = "image/gif";
  with_file.attachments.push_back(animated);
  // Message 11 is the newest and carries its GIF as an attachment. It takes one of the three
  // autoplay places but none of the eight fetches, which go to links 10 down to 3.
  s.messages[c][11] = with_file;

  std::vector<std::string> newest;
  for (int n = 10; n >= 3; --n) newest.push_back(media(std::to_string(n) + ".gif"));
  EXPECT_EQ(gif_preview_fetch_tasks(s), newest) << "the attachment's animation comes with its preview";
  EXPECT_EQ(s.gifs.autoplay_keys,
            (std::vector<std::string>{"anexo:" + animated.id.to_string(), media("10.gif"), media("9.gif")}));
  // Asking marks the returned addresses as loading, so the call changes the state and an immediate
  // second call finds no free place.
  EXPECT_TRUE(gif_preview_fetch_tasks(s).empty()) << "eight loading";

  // A finished one, even a failure, frees a place; it is not fetched again.
  gif(s, msg(Kind::animation, media("10.gif")));
  // One place is free, so one address is returned: link 2, the newest not yet asked for.
  EXPECT_EQ(gif_preview_fetch_tasks(s), (std::vector<std::string>{media("2.gif")}));

  // The open GIF tab adds the GIF in the viewer, then the grid's pictures.
  ChatState picker = signed_in();
  picker.picker_open = true;
  picker.picker_tab = picker_tab_gifs;
  GifResult first, second;
  first.preview_url = media("p1.jpg");
  second.preview_url = media("p2.jpg");
  first.gif_url = media("p1.gif");
  picker.gifs.results = {first, second};
  picker.gifs.selected = first;
  // The viewer's GIF comes first because it is the one being looked at large; the second result
  // has no gif_url and adds just its preview.
  EXPECT_EQ(gif_preview_fetch_tasks(picker), (std::vector<std::string>{media("p1.gif"), media("p1.jpg"), media("p2.jpg")}));
  picker.picker_tab = 1;
  // Addresses already loading would not be returned again, so the cache is emptied to leave the
  // tab as the reason for the empty answer.
  picker.gifs.cache.clear();
  EXPECT_TRUE(gif_preview_fetch_tasks(picker).empty()) << "the emoji tab shows no GIFs";
}

}  // namespace
}  // namespace tegul::chat

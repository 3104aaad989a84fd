/*
 * Draws the small building blocks of the chat views (count pills, marks, avatars, names, menu
 * rows, icon buttons) in a test harness and checks what comes out. A test hands the harness a
 * function that returns an element, and pieces are wrapped under an id so that their laid-out
 * rectangle can be looked up. From there it measures sizes, searches for drawn text, samples
 * pixels, or clicks and reads the messages the clicks published. Pixel positions are worked out by
 * hand from a row that starts at the window's origin with no gaps between its children. Cached
 * avatar pictures outlive a harness, so the test that stores them also removes them.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "models/profile.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/pieces/names.hpp"
#include "screens/chat/views/pieces/rows.hpp"
#include "assets/icons.hpp"
#include "themes/avatar_cache.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/colors.hpp"
#include "ui/fonts.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using chat::testing::user;
using tk::Length;
using views::testing::harness;
using views::testing::published;

// Compares red, green and blue with a tolerance of 0.02, about five steps out of 255, which leaves
// room for rounding in the drawing. Alpha is not compared.
void expect_near(tk::Color got, tk::Color want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 0.02f) << what;
  EXPECT_NEAR(got.g, want.g, 0.02f) << what;
  EXPECT_NEAR(got.b, want.b, 0.02f) << what;
}

// The wrapper adds no size of its own, so the rectangle found under the id is the piece's
// rectangle. The size checks below depend on that.
Element placed(Element e, std::string name) { return tk::container(std::move(e)).id(std::move(name)); }

// A picture of one colour, the way the avatar cache keeps pictures.
themes::ImageHandle solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Four bytes a pixel, with the last at 255 for full opacity: 64 * 64 * 4 = 16384 bytes, which
  // must agree with the two sides passed to the handle.
  std::vector<std::uint8_t> px;
  for (int i = 0; i < 64 * 64; ++i) px.insert(px.end(), {r, g, b, 255});
  return themes::make_image_handle(64, 64, std::move(px));
}

TEST(Counters, PillsCapTheirCountAndGrowWithTheText) {
  const struct {
    Element pill;
    const char* text;
  } cases[] = {
      {count_pill_9(9), "9"},           {count_pill_9(10), "9+"},          {count_pill_99(99), "99"},
      {count_pill_99(100), "99+"},      {count_pill_99_muted(150), "99+"}, {count_pill_small(0), "0"},
      {count_pill_small(4000000000u), "99+"},
  };
  // The cases sit on both sides of each cap: 9 and 10, 99 and 100. 4000000000 fits in 32 unsigned
  // bits but not in 32 signed ones, so a count that went through a signed int would turn negative
  // and miss the cap. A harness for each case matters because several expect the same "99+", and
  // one pill's text must not satisfy another's check.
  for (const auto& c : cases) {
    auto h = harness([&] { return c.pill; });
    EXPECT_TRUE(h.find_text(c.text)) << c.text;
  }
  auto h = harness([] {
    return Element(tk::column<ChatMessage>({placed(count_pill_99(7), "one"), placed(count_pill_99(42), "two")}));
  });
  EXPECT_GT(h.find_id("two")->width, h.find_id("one")->width) << "two digits widen the pill";
}

TEST(Counters, MarksKeepTheirSizeInBothStates) {
  auto h = harness([] {
    return Element(tk::row<ChatMessage>({placed(radio_indicator(true), "radio-on"), placed(radio_indicator(false), "radio-off"),
                                         placed(checkbox_indicator(true), "box-on"), placed(checkbox_indicator(false), "box-off"),
                                         placed(rounded_bar(5, 5, ui::success_green), "dot"),
                                         placed(section_caption(""), "caption")}));
  });
  for (const char* name : {"radio-on", "radio-off"}) EXPECT_EQ(h.find_id(name)->size(), (tk::Size{18, 18})) << name;
  for (const char* name : {"box-on", "box-off"}) EXPECT_EQ(h.find_id(name)->size(), (tk::Size{20, 20})) << name;
  EXPECT_EQ(h.find_id("dot")->size(), (tk::Size{5, 5}));
  EXPECT_GE(h.find_id("caption")->width, 20.0f) << "an empty caption keeps its padding";
}

TEST(Avatars, WithoutAPictureInitialsShowOnTheColoursOfTheId) {
  // Two words in the name give two initials, in capitals although the name is written in small
  // letters.
  const records::UserProfile ana = user(0x0a, "ana souza");  // last byte 0x0a: pair 2
  auto h = harness([&] {
    return Element(tk::row<ChatMessage>({placed(avatar_view(ana, 40), "small"), placed(avatar_view(ana, 96), "large")}));
  });
  EXPECT_EQ(h.find_id("small")->size(), (tk::Size{40, 40}));
  EXPECT_EQ(h.find_id("large")->size(), (tk::Size{96, 96}));
  EXPECT_TRUE(h.find_text("AS"));
  const tk::Color fill = ui::rgb(0x493b13);
  expect_near(h.pixel(h.main(), {20, 4}), fill, "small");
  // The large avatar starts where the 40 px one ends, so 40 + 48 is its middle. Both samples are
  // taken near the top edge, above the initials, so that they hit the fill and not a letter.
  expect_near(h.pixel(h.main(), {40 + 48, 6}), fill, "the same pair at any size");
}

TEST(Avatars, CachedPicturesPickTheirSizeAndFollowServerAvatars) {
  records::UserProfile ana = user(0x0a, "ana");
  // The two pictures go in as small first, then large; the red and blue samples below tell which
  // one was drawn.
  themes::avatar_cache_put(ana.id.bytes, "https://x/a.png", {solid(255, 0, 0), solid(0, 0, 255)});
  records::UserProfile member = user(0x0b, "bia");
  member.avatar_url = "/api/guilds/" + id(3).to_string() + "/members/" + member.id.to_string() + "/profile/avatar";
  // A server avatar is cached under a key derived from its address, not under the person's id.
  // That is why the last avatar in the row, with the same id but no address, finds no picture.
  const auto member_key = models::member_avatar_key(*member.avatar_url);
  ASSERT_TRUE(member_key);
  themes::avatar_cache_put(member_key->bytes, *member.avatar_url, {solid(0, 255, 0), solid(0, 255, 0)});

  // Widths of 56, 56.5, 40 and 40 put the avatars at x = 0, 56, 112.5 and 152.5, the offsets used
  // in the samples below.
  auto h = harness([&] {
    return Element(tk::row<ChatMessage>({avatar_view(ana, 56), avatar_view(ana, 56.5f), avatar_view(member, 40),
                                         avatar_view(user(0x0b, "bia"), 40)}));
  });
  expect_near(h.pixel(h.main(), {28, 28}), {1, 0, 0, 1}, "56 px takes the small picture");
  expect_near(h.pixel(h.main(), {56 + 28, 28}), {0, 0, 1, 1}, "56.5 px takes the large one");
  expect_near(h.pixel(h.main(), {112.5f + 20, 20}), {0, 1, 0, 1}, "the server avatar's own key");
  expect_near(h.pixel(h.main(), {152.5f + 20, 3}), ui::rgb(0x034649), "without the address: initials of pair 3");
  // The cache is shared by the whole process, and another test expects initials for this same id
  // 0x0a; a picture left behind would be drawn there instead.
  themes::avatar_cache_evict(ana.id.bytes);
  themes::avatar_cache_evict(member_key->bytes);
}

TEST(Avatars, ThePresenceDotGrowsFromSixtyFour) {
  const tk::Color ring = ui::rgb(0xff00ff);
  // Draws one avatar of the given size with its dot and returns the colour at a fixed point, so
  // both sides of the 64 px limit are judged at the same place.
  auto at = [&](float size) {
    auto h = harness([&] {
      return Element(tk::row<ChatMessage>({placed(avatar_with_presence(avatar_view(user(8, "x"), size), size, ring, 1), "a")}));
    });
    EXPECT_EQ(h.find_id("a")->size(), (tk::Size{size + 3, size + 3}));
    // 10 px left of where a 24 px dot's centre lies: its ring, or no dot at all.
    const float centre = 64 + 3 - 12;
    // The point is (45, 55). At size 64 the box is 67 wide and the 24 px dot is centred on (55,
    // 55) with radius 12, so 10 px to the left is still inside its rim. At 63.9 a 17 px dot is
    // centred near (58.4, 58.4) with radius 8.5, more than 13 px away, and the point shows the
    // avatar's fill.
    return h.pixel(h.main(), {centre - 10, centre});
  };
  expect_near(at(64), ring, "a 24 px dot with its ring");
  expect_near(at(63.9f), ui::rgb(0x4b3251), "a 17 px dot leaves that point to the avatar");
}

// The paths a window's frame fills, with their colours.
std::vector<std::pair<const tk::Path*, tk::Background>> filled_paths(const tk::testing::Harness& h) {
  // The pointers are borrowed from the display list and serve only as identities: equal addresses
  // mean a shared drawing. The tests never read through them, so they can still be compared after
  // another frame.
  std::vector<std::pair<const tk::Path*, tk::Background>> out;
  for (const tk::draw::Command& c : h.display_list(h.main()).commands())
    if (const auto* f = std::get_if<tk::draw::FillPath>(&c)) out.emplace_back(f->path.get(), f->fill);
  return out;
}

TEST(Avatars, PresenceDotsOfOneLookAreRecordedOnce) {
  const tk::Color ring = ui::rgb(0xff00ff);
  auto h = harness([&] {
    return Element(tk::row<ChatMessage>({presence_dot(17, {}, 2), presence_dot(17, {}, 2),
                                         presence_dot(17, [ring](const tk::Theme&) { return ring; }, 2)}));
  });
  h.frame();
  const auto first = filled_paths(h);
  // Two marks of two discs each, and the ringed one: its ring, then its mark.
  ASSERT_EQ(first.size(), 7u);
  // Paths come in drawing order: 0 and 1 are the first dot, 2 and 3 the second, 4 to 6 the ringed
  // one with its ring at 4 and its bite at 6.
  EXPECT_EQ(first[0].first, first[2].first) << "the second dot appends the first one's drawing";
  EXPECT_EQ(first[1].first, first[3].first);
  EXPECT_NE(first[0].first, first[4].first) << "a ring is another look";
  EXPECT_EQ(std::get<tk::Color>(first[6].second), ring) << "the crescent's bite takes the ring's colour";
  EXPECT_NE(std::get<tk::Color>(first[1].second), ring) << "without a ring, the panel's";
  // A second frame must reuse the same paths and not build equal ones again, hence the comparison
  // by address.
  h.frame();
  const auto again = filled_paths(h);
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i].first, first[i].first) << "path " << i;
}

TEST(Avatars, ClicksOpenThePictureOrTheCard) {
  records::UserProfile with_picture = user(4, "Ana");
  with_picture.avatar_url = "https://cdn/a.png";
  const records::UserProfile without = user(5, "Bia");
  auto h = harness([&] {
    return Element(tk::row<ChatMessage>({placed(avatar_open_viewer(with_picture, avatar_view(with_picture, 40)), "with"),
                                         placed(avatar_open_viewer(without, avatar_view(without, 40)), "without"),
                                         placed(author_click_area(without, label("Bia", 14)), "author")}));
  });
  ASSERT_TRUE(h.click_id("with"));
  ASSERT_TRUE(h.click_id("without"));
  ASSERT_TRUE(h.click_id("author"));
  const auto sent = published(h);
  // Three clicks give two messages: the viewer for the person with a picture and the card from the
  // name.
  ASSERT_EQ(sent.size(), 2u) << "a person without a picture has nothing to open";
  EXPECT_EQ(sent[0].tag, MessageTag::open_viewer_single);
  EXPECT_EQ(sent[0].get<records::UserProfile>()->avatar_url, with_picture.avatar_url);
  EXPECT_EQ(sent[1].tag, MessageTag::open_user_card);
  // The pointer is null when the message carries another type, so it is asserted before it is
  // read.
  const ProfileAt* card = sent[1].get<ProfileAt>();
  ASSERT_TRUE(card) << "the card opens beside the name";
  EXPECT_EQ(card->profile.id, without.id);
  EXPECT_FALSE(card->profile.avatar_url);
  const tk::Rect name = *h.find_id("author");
  EXPECT_EQ(card->anchor, (ScreenRect{name.x, name.y, name.width, name.height}));
}

TEST(Avatars, CountsAndBadgesFrameTheAvatar) {
  const Element avatar = avatar_view(user(6), 40);
  // Comparing the shared pointers shows that a zero count returns the very element passed in, not
  // a wrapper that looks the same.
  EXPECT_EQ(avatar_with_count(avatar, 40, 0).shared(), avatar.shared()) << "no box at all for nothing unread";
  auto h = harness([&] {
    return Element(tk::row<ChatMessage>({placed(avatar_with_count(avatar, 40, 150), "count"), placed(corner_badge(avatar, 40), "badge")}));
  });
  // Both frames add 8 px to the 40 px avatar, so a badge and a count take up the same room.
  EXPECT_EQ(h.find_id("count")->size(), (tk::Size{48, 48}));
  EXPECT_EQ(h.find_id("badge")->size(), (tk::Size{48, 48}));
  EXPECT_TRUE(h.find_text("99+"));
}

TEST(Names, TheStyleColoursTheName) {
  // Only the third colour is green, so a green pixel shows that this one reaches the drawn name.
  const NameStyle style{ui::rgb(0x000000), ui::rgb(0x000000), ui::rgb(0x00ff00)};
  auto h = harness([&] {
    return Element(tk::column<ChatMessage>({placed(name_with_badge("MMMMM", 40, style), "styled"),
                                            placed(name_with_badge("MMMMM", 40, std::nullopt), "plain")}));
  });
  const tk::Rect styled = *h.find_id("styled");
  bool green = false;
  // Where the strokes fall depends on the font, so the middle line is scanned pixel by pixel until
  // one matches. The wide letters give it several strokes to cross, and the low red limit keeps
  // white or grey text from counting.
  for (float x = styled.x; x < styled.x + styled.width && !green; x += 1) {
    const tk::Color c = h.pixel(h.main(), {x, styled.y + styled.height / 2});
    green = c.g > 0.9f && c.r < 0.2f;
  }
  EXPECT_TRUE(green);
  EXPECT_TRUE(h.find_id("plain"));
}

TEST(Rows, NavigationRowsKeepTheirHeightSelectedOrNot) {
  auto h = harness([] {
    return Element(tk::column<ChatMessage>(
        {placed(sidebar_nav_button(assets::icon_info, "Perfil", message(MessageTag::open_settings_section, std::uint8_t{0}), true, false), "on"),
         placed(sidebar_nav_button(assets::icon_info, "Perfil", message(MessageTag::open_settings_section, std::uint8_t{0}), false, false), "off")}));
  });
  // Equal heights keep the rows below from moving when the selection changes.
  EXPECT_EQ(h.find_id("on")->height, 36.0f);
  EXPECT_EQ(h.find_id("off")->height, 36.0f);
  ASSERT_TRUE(h.click_id("off"));
  EXPECT_EQ(published(h).at(0).tag, MessageTag::open_settings_section);
}

TEST(Rows, MenuEntriesShowTheirHintsAndMarks) {
  const Id category = id(30);
  auto h = harness([&] {
    return Element(tk::column<ChatMessage>(
        {message_menu_item(assets::icon_copy, "Copiar texto", 2, message(MessageTag::copy_message, MessageId{5}), false),
         message_menu_item(assets::icon_trash, "Apagar", 3, message(MessageTag::delete_message, MessageId{5}), true),
         message_menu_item(assets::icon_trash, "Apagar já", 4, message(MessageTag::delete_message, MessageId{5}), true),
         message_menu_item(assets::icon_flag, "Denunciar", 255, message(MessageTag::people_action), false),
         menu_item_with_submenu_mark(assets::icon_grip_vertical, "Mover para", message(MessageTag::idle_12), false, true),
         category_choice_item("Geral", category, true), category_choice_item("Sem categoria", std::nullopt, false)}));
  });
  EXPECT_TRUE(h.find_text("Ctrl C"));
  EXPECT_TRUE(h.find_text("Del"));
  // Icons are drawn as text, so they can be searched for like any label once turned into their
  // glyph.
  EXPECT_TRUE(h.find_text(ui::icon_text(assets::icon_chevron_right))) << "the submenu mark";
  EXPECT_TRUE(h.find_text(ui::icon_text(assets::icon_check))) << "the current category's check";
  ASSERT_TRUE(h.click_text("Geral"));
  ASSERT_TRUE(h.click_text("Sem categoria"));
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].arg<ChannelMenuMessage>().kind, ChannelMenuMessage::Kind::move_to);
  EXPECT_EQ(sent[0].arg<ChannelMenuMessage>().id, category);
  // The target category is optional, and the choice without a category sends it empty.
  EXPECT_FALSE(sent[1].arg<ChannelMenuMessage>().id);
}

TEST(Rows, IconButtonsHaveFixedSidesAndTabsCountOnlyAboveZero) {
  auto h = harness([] {
    return Element(tk::row<ChatMessage>(
        {placed(header_icon_button(assets::icon_pin, "Fixadas", message(MessageTag::toggle_pins)), "header"),
         placed(header_icon_button(assets::icon_users, "Membros", message(MessageTag::toggle_members)), "wide-glyph"),
         placed(square_icon_button(assets::icon_x, message(MessageTag::cancel_reply)), "square"),
         Element(tk::container(tab_with_count(0, "Amigos", 1, 0)).width(Length::fixed(120)))}));
  });
  EXPECT_EQ(h.find_id("header")->size(), (tk::Size{34, 34}));
  EXPECT_EQ(h.find_id("wide-glyph")->size(), (tk::Size{34, 34}));
  EXPECT_EQ(h.find_id("square")->size(), (tk::Size{26, 26}));
  EXPECT_FALSE(h.find_text("0")) << "no pill without a count";
  // This has to be checked before the pointer moves onto the button.
  EXPECT_FALSE(h.find_text("Fixadas")) << "the tip shows only on hover";
  const tk::Rect header = *h.find_id("header");
  // 17 is half of the button's 34 px side, which puts the pointer at its centre. The tip appears
  // only once the next frame is drawn.
  h.move_to({header.x + 17, header.y + 17});
  h.frame();
  EXPECT_TRUE(h.find_text("Fixadas"));
  ASSERT_TRUE(h.click_text("Amigos"));
  const auto sent = published(h);
  // Hovering the header button publishes nothing; the one message comes from the tab and carries
  // the 1 it was built with.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::sidebar_tab);
  EXPECT_EQ(sent[0].arg<std::uint8_t>(), 1);
}

}  // namespace
}  // namespace tegul::chat::views

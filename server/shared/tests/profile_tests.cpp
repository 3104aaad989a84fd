/*
 * Checks how names, avatars and bios are chosen for a member, which server-specific texts are
 * accepted, and how member search, avatar keys, badges, banners and name escaping behave. The
 * recurring rule is fallback: a server value replaces the user's own when it is set, and for names
 * and bios it must also not be blank.
 */
#include <gtest/gtest.h>

#include "models/profile.hpp"

namespace tegul::models {
namespace {

const Uuid user_id = *Uuid::parse("aaaaaaaa-0000-4000-8000-000000000001");
const Uuid other_id = *Uuid::parse("bbbbbbbb-0000-4000-8000-000000000002");

UserProfile user() {
    return {user_id, "gato", "Gato Preto", std::string("/u/gato.png"), UserStatus::online};
}

Member member_named(std::optional<std::string> nickname) {
    Member member;
    member.user = user();
    member.nickname = std::move(nickname);
    return member;
}

PublicProfile with_badges(std::vector<std::string> badges) {
    PublicProfile profile;
    profile.badges = std::move(badges);
    return profile;
}

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(Names, DisplayNameOfMember) {
    EXPECT_EQ(display_name_of(member_named(std::nullopt)), "Gato Preto");
    EXPECT_EQ(display_name_of(member_named("   ")), "Gato Preto");
    // Blank includes Unicode white space, here U+3000 and a tab; a nickname with visible text is
    // returned with its outer spaces kept.
    EXPECT_EQ(display_name_of(member_named("\u3000\t")), "Gato Preto");
    EXPECT_EQ(display_name_of(member_named("  Bichano ")), "  Bichano ");
}

TEST(Names, EffectiveMemberProfile) {
    auto own = user();
    EXPECT_EQ(effective_member_profile(own, std::nullopt), own);
    EXPECT_EQ(effective_member_profile(own, ServerProfile{other_id, "Outro", "/x.png", std::nullopt}), own);

    auto blank = effective_member_profile(own, ServerProfile{user_id, " ", std::nullopt, std::nullopt});
    EXPECT_EQ(blank.display_name, "Gato Preto");
    EXPECT_EQ(blank.avatar_url, "/u/gato.png");

    // An empty avatar string counts as set and replaces the user's picture; only a missing one
    // falls back. Names differ, since a blank one falls back.
    auto replaced = effective_member_profile(own, ServerProfile{user_id, "Bichano", "", std::nullopt});
    EXPECT_EQ(replaced.display_name, "Bichano");
    EXPECT_EQ(replaced.avatar_url, "");
    EXPECT_EQ(replaced.username, "gato");
    EXPECT_EQ(replaced.status, UserStatus::online);

    own.avatar_url.reset();
    EXPECT_EQ(effective_member_profile(own, ServerProfile{user_id, std::nullopt, std::nullopt, "bio"}).avatar_url,
              std::nullopt);
}

TEST(Names, ServerBioAndUpdates) {
    std::optional<std::string> fallback = "minha bio";
    EXPECT_EQ(server_bio_or(fallback, ServerProfile{user_id, {}, {}, "  "}), fallback);
    EXPECT_EQ(server_bio_or(fallback, ServerProfile{user_id, {}, {}, "no servidor"}), "no servidor");
    EXPECT_EQ(server_bio_or(std::nullopt, ServerProfile{user_id, {}, {}, std::nullopt}), std::nullopt);
    EXPECT_EQ(server_bio_or(fallback, std::nullopt), fallback);

    ServerProfileUpdate update{other_id, user_id, std::nullopt, std::nullopt, "bio"};
    // The second id in the update becomes the profile's user id. Once the bio is cleared nothing
    // is left to override, and the result is no profile at all.
    EXPECT_EQ(server_profile_from_update(update), (ServerProfile{user_id, std::nullopt, std::nullopt, "bio"}));
    update.bio.reset();
    EXPECT_EQ(server_profile_from_update(update), std::nullopt);
}

TEST(Names, ServerNicknameAndBioRules) {
    struct Case {
        std::string text;
        bool nickname;
        bool bio;
    };
    // Length is counted in characters after trimming: 32 emoji are 128 bytes and still fit a
    // nickname, and 190 letters with outer blanks and a newline still fit a bio. A nickname is
    // blank or has 2 to 32 characters. Control characters inside the text fail both, including
    // U+0085, which is two bytes in UTF-8.
    const std::vector<Case> cases = {
        {"", true, true},
        {"    ", true, true},
        {"a", false, true},
        {"  ab  ", true, true},
        {std::string(32, 'x'), true, true},
        {std::string(33, 'x'), false, true},
        {"ga\tto", false, false},
        {"ga\nto", false, false},
        {"ga\u0085to", false, false},
        {repeat("\U0001F600", 32), true, true},
        {repeat("é", 33), false, true},
        {std::string(190, 'b'), false, true},
        {"  " + std::string(190, 'b') + " \n", false, true},
        {std::string(191, 'b'), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_server_nickname(c.text), c.nickname) << c.text;
        EXPECT_EQ(is_valid_server_bio(c.text), c.bio) << c.text;
    }
}

TEST(Names, MemberSearch) {
    Member member = member_named(std::nullopt);
    EXPECT_TRUE(member_matches_query(member, "gato"));
    EXPECT_TRUE(member_matches_query(member, "to pre"));
    // Only the names are lower-cased, not the query, so callers must pass it in lower case.
    EXPECT_FALSE(member_matches_query(member, "Gato"));
    EXPECT_TRUE(member_matches_query(member, ""));
    EXPECT_FALSE(member_matches_query(member, "mimi"));
    member.nickname = "Mimi";
    EXPECT_TRUE(member_matches_query(member, "mimi"));
    member.user.display_name = "ÉLIDA ÇÃO";
    EXPECT_TRUE(member_matches_query(member, "élida ção"));
}

TEST(Names, MemberAvatarKey) {
    const std::string guild = "12345678-9abc-4def-8123-456789abcdef";
    const std::string member = "fedcba98-7654-4321-8fed-cba987654321";
    const std::string path = "/api/guilds/" + guild + "/members/" + member + "/profile/avatar";

    auto key = member_avatar_key(path + "?v=2");
    ASSERT_TRUE(key);
    EXPECT_EQ(member_avatar_key(path), key);
    EXPECT_EQ(member_avatar_key("/" + path), key);
    // A missing or doubled leading slash, braces and the urn:uuid form all lead to the same key.
    EXPECT_EQ(member_avatar_key("api/guilds/{" + guild + "}/members/urn:uuid:" + member + "/profile/avatar"), key);

    // rotl(G, 64) ^ rotl(U, 17) ^ C, worked out apart from this code.
    EXPECT_EQ(key->to_string(), "aa4458d1-0fe8-d234-8567-58b21cffb057");

    const std::string swapped = "/api/guilds/" + member + "/members/" + guild + "/profile/avatar";
    // The order of the two ids matters; a symmetric mix would give both paths the same key.
    EXPECT_NE(member_avatar_key(swapped), key);

    // The bare literals are wrapped in std::string because a braced list in a range-for needs
    // elements of one type.
    for (const std::string& other : {
             path + "/",
             "/api/guilds/" + guild + "/members/" + member + "/profile/Avatar",
             "https://tegul.example" + path,
             "/api/guilds/nope/members/" + member + "/profile/avatar",
             std::string("/api/users/x/avatar"),
             std::string(""),
         })
        EXPECT_EQ(member_avatar_key(other), std::nullopt) << other;
}

TEST(Names, ProfileTests) {
    EXPECT_TRUE(has_supporter_badge(with_badges({"early", "supporter"})));
    EXPECT_FALSE(has_supporter_badge(with_badges({"Supporter"})));
    EXPECT_FALSE(has_supporter_badge({}));

    EXPECT_TRUE(is_profile_style_name("jabuticaba"));
    EXPECT_FALSE(is_profile_style_name("Ipe"));
    EXPECT_FALSE(is_profile_style_name("ipê"));

    struct Shape {
        std::uint32_t width, height;
        bool ok;
    };
    // Widths of 299 and 1501 fail although their ratios, 2.99 and about 3.002, are close to 3. At
    // a width of 900, 900 / 286 is about 3.147 and passes, while 900 / 285 is about 3.158 and
    // fails. A height of 0 must be refused, not divided by.
    for (auto s : std::vector<Shape>{{1500, 500, true}, {300, 100, true}, {1501, 500, false}, {299, 100, false},
                                     {900, 285, false}, {900, 286, true}, {900, 0, false}})
        EXPECT_EQ(is_animated_banner_shape(s.width, s.height), s.ok) << s.width << "x" << s.height;
}

TEST(Names, EscapeDisplayName) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"tema.json", "tema.json"},
        {"a\\b", "a\\\\b"},
        {"café", "caf\\u{e9}"},
        {"\t", "\\u{9}"},
        {"\x7f", "\\u{7f}"},
        {"\U0001F600", "\\u{1f600}"},
        {std::string(64, 'a'), std::string(64, 'a')},
        {std::string(65, 'a'), std::string(61, 'a') + "..."},
        {repeat("é", 20), repeat("\\u{e9}", 10) + "..."},
        {"a\xff", "a\\u{fffd}"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_display_name(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tegul::models

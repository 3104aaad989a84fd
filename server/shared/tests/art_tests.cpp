/*
 * Tests the art tokens embedded in message text, written "<:name:uuid>". Well-formed and malformed
 * inputs go through split_art_tokens, flatten_art_tokens and art_token_ids, and the writing
 * functions are checked against the same syntax. The helpers build tokens by hand and reduce a
 * span list to a short string, so that a table row can state the expected split.
 */
#include <gtest/gtest.h>

#include "models/art.hpp"

namespace tegul::models {
namespace {

constexpr std::string_view id_a = "0f8e1c2a-3b4d-4e5f-8a9b-0c1d2e3f4a5b";
// The same UUID as id_a in upper case, used to show that parsing ignores case and that output is
// lower-case.
constexpr std::string_view id_a_upper = "0F8E1C2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B";
constexpr std::string_view id_b = "11111111-2222-4333-8444-555555555555";

// Joined by hand and not through format_art_token, so that function can be tested against it.
// Nothing is validated, which lets the tests build broken tokens.
std::string token(std::string_view name, std::string_view id) {
    return "<:" + std::string(name) + ":" + std::string(id) + ">";
}

// Rebuilds the source from the spans: each Text as its run, each Art as its token's bytes.
std::string rejoin(std::string_view source, const std::vector<ArtToken>& spans) {
    std::string out;
    for (const auto& token : spans) {
        if (const auto* t = std::get_if<ArtToken::Text>(&token.span)) {
            out += t->run;
        } else {
            const auto& art = std::get<ArtToken::Art>(token.span);
            // Works only when art.name views the very buffer of `source`; a copied name would make
            // the subtraction meaningless. The 2 steps back over "<:", and the 40 covers "<:", the
            // second ":", the 36 characters of the id and ">". A token named "gato" is thus 44
            // bytes.
            std::size_t start = static_cast<std::size_t>(art.name.data() - source.data()) - 2;
            out += source.substr(start, art.name.size() + 40);
        }
    }
    return out;
}

// 'T' for a Text span, 'A' for an Art span.
std::string shape(const std::vector<ArtToken>& spans) {
    std::string out;
    for (const auto& token : spans) out += std::holds_alternative<ArtToken::Text>(token.span) ? 'T' : 'A';
    return out;
}

TEST(ArtTokens, SplitsFlattensAndRejoins) {
    struct Case {
        std::string text;
        std::string shape;
        std::string flat;
    };
    const std::string cat = token("gato_feliz", id_a);
    // Names of 2 and 32 characters mark the accepted ends of the length range. The empty text
    // yields no span at all, and two adjacent tokens yield no empty Text between them.
    const std::vector<Case> cases = {
        {"", "", ""},
        {"sem arte aqui", "T", "sem arte aqui"},
        {"<:", "T", "<:"},
        {"Oi " + cat + "!", "TAT", "Oi :gato_feliz:!"},
        {token("ab", id_a), "A", ":ab:"},
        {token(std::string(32, 'x'), id_a), "A", ":" + std::string(32, 'x') + ":"},
        {token("grito", id_a_upper), "A", ":grito:"},
        {cat + cat, "AA", ":gato_feliz::gato_feliz:"},
        {"fim " + cat, "TA", "fim :gato_feliz:"},
        // The first candidate's name would hold "<", so the search resumes after its "<:".
        {"<:a" + token("bb", id_a), "TA", "<:a:bb:"},
        {"çã " + cat + " ü", "TAT", "çã :gato_feliz: ü"},
    };
    for (const auto& c : cases) {
        auto spans = split_art_tokens(c.text);
        EXPECT_EQ(shape(spans), c.shape) << c.text;
        // Proves that the spans cover the source without gaps or overlaps, which the shape alone
        // would not show.
        EXPECT_EQ(rejoin(c.text, spans), c.text) << c.text;
        EXPECT_EQ(flatten_art_tokens(c.text), c.flat) << c.text;
    }
}

TEST(ArtTokens, MalformedCandidatesStayPlain) {
    // Each row breaks one part of the syntax: name lengths 1 and 33, characters outside the
    // accepted set, a missing or displaced ">", and ids in forms other than 36 hyphenated hex
    // characters.
    const std::vector<std::string> texts = {
        token("a", id_a),
        token(std::string(33, 'x'), id_a),
        token("Gato", id_a),
        token("ga-to", id_a),
        token("ga.to", id_a),
        token("gatõ", id_a),
        "<:gato:" + std::string(id_a),                   // no ">"
        "<:gato:" + std::string(id_a) + ")",             // another byte after the id
        token("gato", "0f8e1c2a3b4d4e5f8a9b0c1d2e3f4a5b"),  // 32 digits
        token("gato", "{" + std::string(id_a) + "}"),
        token("gato", "urn:uuid:" + std::string(id_a)),
        token("gato", "0f8e1c2a-3b4d-4e5f-8a9b-0c1d2e3f4a5g"),
        "<:ab:cd:" + std::string(id_a) + ">",  // the name ends at the first ":"
        "<:gato:0f8e1c2a-3b4d-4e5f-8a9b-0c1d2e3f4\xc3\xa9>",
    };
    for (const auto& text : texts) {
        auto spans = split_art_tokens(text);
        // An ASSERT, because the next line reads spans[0]. Expecting a single "T" also requires
        // that a rejected candidate does not cut the text into several runs.
        ASSERT_EQ(shape(spans), "T") << text;
        EXPECT_EQ(std::get<ArtToken::Text>(spans[0].span).run, text);
        EXPECT_EQ(flatten_art_tokens(text), text);
        EXPECT_TRUE(art_token_ids(text).empty()) << text;
    }
}

TEST(ArtTokens, SpanFieldsViewTheSource) {
    // Kept in a variable because the spans refer to its bytes; passing a temporary would leave
    // them dangling.
    std::string text = "Oi " + token("gato_feliz", id_a) + "!";
    auto spans = split_art_tokens(text);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(std::get<ArtToken::Text>(spans[0].span).run, "Oi ");
    const auto& art = std::get<ArtToken::Art>(spans[1].span);
    EXPECT_EQ(art.name, "gato_feliz");
    // Compared as parsed UUIDs, so the check does not depend on how the id was spelled.
    EXPECT_EQ(art.id, *Uuid::parse(id_a));
    EXPECT_EQ(std::get<ArtToken::Text>(spans[2].span).run, "!");
}

TEST(ArtTokens, IdsAreDistinctInFirstAppearanceOrder) {
    // Four tokens but two distinct ids: the first, third and fourth share id_a, the third in upper
    // case. Neither a different name nor a different case makes an id new.
    std::string text = token("um", id_a) + " " + token("dois", id_b) + token("tres", id_a_upper) + token("um", id_a);
    auto ids = art_token_ids(text);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].to_string(), id_a);
    EXPECT_EQ(ids[1].to_string(), id_b);
}

TEST(ArtTokens, WritesTokensAndImagePaths) {
    // Starting from the upper-case spelling shows that both writers emit the lower-case form.
    auto id = *Uuid::parse(id_a_upper);
    EXPECT_EQ(format_art_token("gato", id), token("gato", id_a));
    EXPECT_EQ(art_image_path(id), "/api/emojis/" + std::string(id_a));
    // Closes the loop: what format_art_token writes must be read back as one Art span with the
    // same id.
    auto spans = split_art_tokens(format_art_token("gato", id));
    ASSERT_EQ(shape(spans), "A");
    EXPECT_EQ(std::get<ArtToken::Art>(spans[0].span).id, id);
}

}  // namespace
}  // namespace tegul::models

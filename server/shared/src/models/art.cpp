/*
 * Finds custom emoji tokens in message text by scanning for the opening mark and checking each
 * candidate in full. split_art_tokens does the scan, and both the flattening and the id listing
 * run on its spans, so they agree on what counts as a token. Anything that fails a check stays
 * plain text and is never reported as an error. Spans view the input, which must outlive them.
 */
#include "models/art.hpp"

#include <algorithm>
#include <optional>

namespace tegul::models {
namespace {

constexpr std::string_view opening = "<:";
constexpr std::size_t id_length = 36;
constexpr std::size_t min_name = 2;
constexpr std::size_t max_name = 32;
// "<:" + ":" + id + ">"
constexpr std::size_t delimiters_and_id = 40;

// ASCII only, with no upper-case letters, so "Ab" is not a valid name.
bool is_name_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads a token whose "<:" stands at `at`.
std::optional<ArtToken::Art> read_token(std::string_view text, std::size_t at) {
    std::string_view rest = text.substr(at + opening.size());
    std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view name = rest.substr(0, colon);
    if (name.size() < min_name || name.size() > max_name) return std::nullopt;
    if (!std::all_of(name.begin(), name.end(), is_name_byte)) return std::nullopt;
    std::string_view after = rest.substr(colon + 1);
    // The length test comes first, so that index 36, where the closing mark must stand, exists.
    if (after.size() < id_length + 1 || after[id_length] != '>') return std::nullopt;
    std::string_view id_text = after.substr(0, id_length);
    // With only ASCII left, the 36 bytes are also 36 characters.
    if (std::any_of(id_text.begin(), id_text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::nullopt;
    auto id = Uuid::parse(id_text);  // 36 characters: the hyphenated form only
    if (!id) return std::nullopt;
    return ArtToken::Art{name, *id};
}

}  // namespace

std::vector<ArtToken> split_art_tokens(std::string_view text) {
    std::vector<ArtToken> spans;
    std::size_t plain_start = 0;
    std::size_t search = 0;
    while (true) {
        std::size_t at = text.find(opening, search);
        if (at == std::string_view::npos) break;
        auto token = read_token(text, at);
        if (!token) {
            // Only the search moves on; plain_start stays, so the failed mark joins the next text
            // span. Skipping just two bytes lets "<:<:ab:id>" still yield the token at offset 2.
            search = at + opening.size();
            continue;
        }
        if (plain_start < at) spans.push_back({ArtToken::Text{text.substr(plain_start, at - plain_start)}});
        // A name of 2 bytes gives a token of 42: 2 for the opening, 2 for the name, 1 for the
        // colon, 36 for the id and 1 for the end.
        std::size_t end = at + token->name.size() + delimiters_and_id;
        spans.push_back({*token});
        plain_start = search = end;
    }
    if (plain_start < text.size()) spans.push_back({ArtToken::Text{text.substr(plain_start)}});
    return spans;
}

std::string flatten_art_tokens(std::string_view text) {
    // Text without an opening mark can hold no token and is copied without a split.
    if (text.find(opening) == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (const ArtToken& token : split_art_tokens(text)) {
        if (const auto* plain = std::get_if<ArtToken::Text>(&token.span)) {
            out += plain->run;
        } else {
            const auto& art = std::get<ArtToken::Art>(token.span);
            out += ':';
            out += art.name;
            out += ':';
        }
    }
    return out;
}

std::vector<Uuid> art_token_ids(std::string_view text) {
    std::vector<Uuid> ids;
    for (const ArtToken& token : split_art_tokens(text)) {
        const auto* art = std::get_if<ArtToken::Art>(&token.span);
        // A linear search keeps first-appearance order; its cost grows with the number of distinct
        // ids.
        if (art && std::find(ids.begin(), ids.end(), art->id) == ids.end()) ids.push_back(art->id);
    }
    return ids;
}

// The name is not checked, so the result reads back as the same token only if the name has 2 to 32
// bytes that is_name_byte accepts.
std::string format_art_token(std::string_view name, const Uuid& id) {
    std::string out;
    out.reserve(name.size() + delimiters_and_id);
    out += opening;
    out += name;
    out += ':';
    out += id.to_string();
    out += '>';
    return out;
}

std::string art_image_path(const Uuid& id) {
    return "/api/emojis/" + id.to_string();
}

}  // namespace tegul::models

#pragma once
// Art tokens: custom emoji inside message text, written "<:name:uuid>".
// This module is the single authority on the form. Every function is pure;
// the spans returned by split_art_tokens view the caller's text.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "models/uuid.hpp"

namespace tegul::models {

// One span of a split text.
struct ArtToken {
    struct Text {
        std::string_view run;  // non-empty plain text, byte for byte
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Art {
        std::string_view name;  // without delimiters
        Uuid id;
        friend bool operator==(const Art&, const Art&) = default;
    };

    std::variant<Text, Art> span;
    friend bool operator==(const ArtToken&, const ArtToken&) = default;
};

// Spans of `text` in order; two Text spans are never adjacent.
std::vector<ArtToken> split_art_tokens(std::string_view text);
// Every valid token replaced by ":" + name + ":".
std::string flatten_art_tokens(std::string_view text);
// Distinct ids of the valid tokens, in order of first appearance.
std::vector<Uuid> art_token_ids(std::string_view text);
// "<:" + name + ":" + id + ">"; the name is written unchanged.
std::string format_art_token(std::string_view name, const Uuid& id);
// REST path of an art's image, below the service's base address.
std::string art_image_path(const Uuid& id);

}  // namespace tegul::models

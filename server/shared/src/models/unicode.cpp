/*
 * Walks, trims, counts, cuts and re-cases UTF-8 text, leaving the Unicode tables to ICU. The
 * scalar helpers all move through next_scalar, which advances a byte position, so they agree on
 * where a scalar ends and on how broken bytes count. User-perceived characters come from ICU break
 * iterators instead, and case mapping goes through a UTF-16 string and back. Offsets are bytes
 * throughout, held as 32-bit signed integers inside ICU calls, so a text's length must fit in one.
 */
#include "models/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace tegul::models {

char32_t next_scalar(std::string_view text, std::size_t& pos) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto i = static_cast<std::int32_t>(pos);
    UChar32 c;
    // U8_NEXT moves i by at least one byte even on a broken sequence, for which it sets c
    // negative. Every loop built on this function relies on that progress to end.
    U8_NEXT(bytes, i, length, c);
    pos = static_cast<std::size_t>(i);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void append_scalar(std::string& out, char32_t c) {
    std::uint8_t bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    UBool failed = false;
    U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(c), failed);
    // Surrogates and values above U+10FFFF have no UTF-8 form. The recursion goes one level deep,
    // since U+FFFD itself can be encoded.
    if (failed) return append_scalar(out, U'\uFFFD');
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

bool is_white_space(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool is_direction_control(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_alphanumeric(char32_t c) {
    // ASCII is settled here without a table lookup, with the same answer the properties below
    // would give.
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    const auto u = static_cast<UChar32>(c);
    const auto type = u_charType(u);
    return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER ||
           type == U_OTHER_NUMBER;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        // Decodes into a copy, so that start stays in front of the first scalar that is not white
        // space.
        std::size_t next = start;
        if (!is_white_space(next_scalar(text, next))) break;
        start = next;
    }
    std::size_t end = start;
    std::size_t pos = start;
    // end moves only past scalars that are not white space, so inner spaces are kept and trailing
    // ones fall off. For " a b " start is 1, end goes to 2 and then 4, and the result is "a b". A
    // text of white space alone leaves start at its end and gives an empty view.
    while (pos < text.size()) {
        char32_t c = next_scalar(text, pos);
        if (!is_white_space(c)) end = pos;
    }
    return text.substr(start, end - start);
}

bool is_blank(std::string_view text) {
    return trim_white_space(text).empty();
}

std::size_t scalar_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) next_scalar(text, pos);
    return count;
}

std::string truncate_scalars(std::string_view text, std::size_t limit) {
    std::size_t pos = 0;
    // The cut falls between scalars but may split a user-perceived character; grapheme_floor
    // avoids that. Broken bytes within the limit are copied as they are, not replaced.
    for (std::size_t count = 0; pos < text.size() && count < limit; ++count) next_scalar(text, pos);
    return std::string(text.substr(0, pos));
}

std::vector<std::string_view> grapheme_clusters(std::string_view text) {
    std::vector<std::string_view> out;
    if (text.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the bytes in place, which makes the iterator's offsets UTF-8 byte offsets
    // that fit substr directly. An "e" followed by U+0301 comes out as one view of three bytes.
    UText* source = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    // An ICU call that is handed a failed status does nothing, so one check covers both opens, and
    // the one after this line covers all three calls.
    if (U_SUCCESS(status)) ubrk_setUText(breaks, source, &status);
    if (U_FAILURE(status)) {
        // Without the break rules, each scalar stands alone.
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t start = pos;
            next_scalar(text, pos);
            out.push_back(text.substr(start, pos - start));
        }
    } else {
        std::int32_t start = ubrk_first(breaks);
        for (std::int32_t end = ubrk_next(breaks); end != UBRK_DONE; start = end, end = ubrk_next(breaks)) {
            out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        }
    }
    ubrk_close(breaks);
    utext_close(source);
    return out;
}

std::size_t grapheme_floor(std::string_view text, std::size_t pos) {
    // Both ends of the text are breaks already. Past this line pos - 1 and pos are valid indexes.
    if (pos == 0 || pos >= text.size()) return std::min(pos, text.size());
    // Between two ASCII characters there is always a break, but for CR LF.
    const auto before = static_cast<unsigned char>(text[pos - 1]), at = static_cast<unsigned char>(text[pos]);
    if (before < 0x80 && at < 0x80 && !(before == '\r' && at == '\n')) return pos;
    // One iterator per thread, cloned from the rules once: a cut is asked for
    // often (every preview of a long text), and opening the rules is not free.
    struct Breaks {
        UBreakIterator* it = nullptr;
        Breaks() {
            UErrorCode status = U_ZERO_ERROR;
            it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
            // A thread whose iterator could not be opened gets its positions back unchanged.
            if (U_FAILURE(status)) it = nullptr;
        }
        ~Breaks() { ubrk_close(it); }
    };
    // Built on a thread's first call that gets this far and closed when the thread ends. As no
    // other thread sees it, it needs no lock.
    thread_local Breaks breaks;
    if (!breaks.it) return pos;
    UErrorCode status = U_ZERO_ERROR;
    UText* source = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    ubrk_setUText(breaks.it, source, &status);
    std::size_t floor = pos;
    // A flag is two scalars of four bytes each: for pos 4 there is no break, and the preceding one
    // is at 0, so the whole flag is left out of the cut.
    if (U_SUCCESS(status) && !ubrk_isBoundary(breaks.it, static_cast<std::int32_t>(pos))) {
        const std::int32_t start = ubrk_preceding(breaks.it, static_cast<std::int32_t>(pos));
        if (start != UBRK_DONE) floor = static_cast<std::size_t>(start);
    }
    // The iterator must not keep a view of a text that goes away.
    status = U_ZERO_ERROR;
    // The status is reset first because a failure above would turn this call into a no-op. It has
    // to run before the UText is closed.
    ubrk_setText(breaks.it, nullptr, 0, &status);
    utext_close(source);
    return floor;
}

std::string to_lower(std::string_view text) {
    // Pure ASCII skips the trip through UTF-16, with the same result.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return ascii_lower(text);
    // Broken sequences become U+FFFD here, so the output may differ from the input in more than
    // case. The root locale keeps language rules out, such as the Turkish dotless i.
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string to_upper(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toUpper(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    // Bytes of multi-byte sequences lie outside A to Z, so valid UTF-8 stays valid and the length
    // never changes.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace tegul::models

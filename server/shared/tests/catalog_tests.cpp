/*
 * Checks the bytes that get signed, a fixed prefix followed by the document, and the lookup of
 * revoked plugin versions.
 */
#include <gtest/gtest.h>

#include "models/catalog.hpp"

using namespace std::string_literals;

namespace tegul::models {
namespace {

TEST(SignedMessages, PrefixThenDocumentUnchanged) {
    EXPECT_EQ(catalogue_signed_message(""), CATALOGUE_SIGNING_PREFIX);
    EXPECT_EQ(update_signed_message(""), UPDATE_SIGNING_PREFIX);
    EXPECT_EQ(CATALOGUE_SIGNING_PREFIX.back(), '\n');
    EXPECT_EQ(UPDATE_SIGNING_PREFIX.back(), '\n');
    // The update prefix is 16 bytes long, so this shows that no message of one kind can equal a
    // message of the other.
    EXPECT_NE(CATALOGUE_SIGNING_PREFIX.substr(0, 16), UPDATE_SIGNING_PREFIX);

    // The byte order mark, spaces, newline and embedded NUL must all survive. The `s` suffix keeps
    // the bytes after the NUL.
    const std::string document = "\xEF\xBB\xBF  {\"format\":1}\n\0 "s;
    auto catalogue = catalogue_signed_message(document);
    auto update = update_signed_message(document);
    ASSERT_EQ(catalogue.size(), document.size() + 22);
    ASSERT_EQ(update.size(), document.size() + 16);
    EXPECT_EQ(catalogue.substr(22), document);
    EXPECT_EQ(update.substr(16), document);
}

TEST(Catalogue, RevocationMatchesIdAndVersionExactly) {
    Index index;
    EXPECT_FALSE(is_revoked(index, "relogio", "1.0.0"));
    index.revoked = {{"relogio", "1.0.0"}, {"clima", "2.1"}};
    EXPECT_TRUE(is_revoked(index, "relogio", "1.0.0"));
    EXPECT_TRUE(is_revoked(index, "clima", "2.1"));
    // Both values occur in the list, but in different entries.
    EXPECT_FALSE(is_revoked(index, "relogio", "2.1"));
    EXPECT_FALSE(is_revoked(index, "clima", "1.0.0"));
    EXPECT_FALSE(is_revoked(index, "Relogio", "1.0.0"));
}

}  // namespace
}  // namespace tegul::models

#include <string>

#include <gtest/gtest.h>

#include "libs/system_library.hpp"

namespace plat::libs {
namespace {

using VersionText = const char *();
using Crc = unsigned long(unsigned long, const unsigned char *, unsigned int);

// zlib is on every system the program runs on (the toolkit loads it).
TEST(SystemLibrary, FillsEveryPointerOrSaysWhichOpeningFailed) {
    struct Case {
        const char *file;
        const char *second_symbol;
        bool opened;
    };
    const Case cases[] = {
        {"libz.so.1", "crc32", true},
        {"libz.so.1", "tegul_no_such_function", false},
        {"libtegul-no-such-library.so.0", "crc32", false},
        // Only bare names: a path would go around the system's folders.
        {"/lib/x86_64-linux-gnu/libz.so.1", "crc32", false},
        {"./libz.so.1", "crc32", false},
    };
    for (const Case &c : cases) {
        VersionText *version = nullptr;
        Crc *crc = nullptr;
        const bool opened = open_with(c.file, Symbol{"zlibVersion", &version}, Symbol{c.second_symbol, &crc});
        EXPECT_EQ(opened, c.opened) << c.file << " " << c.second_symbol;
        if (opened) {
            ASSERT_NE(version, nullptr);
            ASSERT_NE(crc, nullptr);
            EXPECT_FALSE(std::string(version()).empty());
            const unsigned char text[] = "123456789";
            EXPECT_EQ(crc(0, text, 9), 0xCBF43926ul); // the check value of CRC-32
        }
    }
}

} // namespace
} // namespace plat::libs

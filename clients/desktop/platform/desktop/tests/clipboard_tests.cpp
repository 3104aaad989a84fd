#include <gtest/gtest.h>

#include "desktop/clipboard.hpp"
#include "desktop/tests/support.hpp"
#include "runtime/worker.hpp"

namespace plat::desktop {
namespace {

using rt::testing::run;

RgbaImage two_by_one() { return RgbaImage{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}}; }

// Sets and reads back through the clipboard from a worker thread: the calls go
// to the UI thread and the answers come back.
// (Texts are named locals: g++ 12 cannot take a string literal inside co_await.)
rt::Task<bool> round_trip(Clipboard &clipboard) {
    const std::string text = "olá, área de transferência";
    co_await clipboard.set_text(text);
    bool ok = co_await clipboard.text() == std::optional<std::string>(text);
    co_await clipboard.set_image(two_by_one());
    auto image = co_await clipboard.image();
    ok = ok && image && *image == two_by_one();
    const std::vector<std::filesystem::path> copied{std::string("/tmp/a.png"), std::string("/tmp/b c.txt")};
    co_await clipboard.set_files(copied);
    ok = ok && co_await clipboard.files() == copied;
    co_return ok;
}

TEST(Clipboard, SystemClipboardIsReachableFromAWorker) {
    testing::gui_app();
    auto clipboard = make_system_clipboard();
    rt::Worker worker("test-clipboard");
    EXPECT_TRUE(run(std::move(rt::spawn_on(worker.executor(), [&] { return round_trip(*clipboard); })).value()));
}

TEST(Clipboard, MemoryClipboardKeepsOneKindOfContent) {
    MemoryClipboard clipboard;
    EXPECT_TRUE(run(round_trip(clipboard)));
    run(clipboard.set_text("texto"));
    EXPECT_TRUE(run(clipboard.files()).empty());
    EXPECT_EQ(run(clipboard.image()), std::nullopt);
}

} // namespace
} // namespace plat::desktop

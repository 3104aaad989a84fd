#pragma once
// The system clipboard: text, an image, a list of files. Reachable from any
// thread; the work itself is done on the UI thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/task.hpp"

namespace plat::desktop {

// Width × height pixels of four bytes (red, green, blue, alpha), rows top to
// bottom, no padding.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    friend bool operator==(const RgbaImage &, const RgbaImage &) = default;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual rt::Task<void> set_text(std::string text) = 0;
    // The copied text, or nullopt when the clipboard holds none.
    virtual rt::Task<std::optional<std::string>> text() = 0;
    virtual rt::Task<void> set_image(RgbaImage image) = 0;
    virtual rt::Task<std::optional<RgbaImage>> image() = 0;
    virtual rt::Task<void> set_files(std::vector<std::filesystem::path> files) = 0;
    // The copied local files; empty when the clipboard holds none.
    virtual rt::Task<std::vector<std::filesystem::path>> files() = 0;
};

// The system clipboard (needs the application's QApplication).
std::unique_ptr<Clipboard> make_system_clipboard();

// A clipboard in memory, for tests. Setting one kind of content replaces the
// others, as on the system clipboard.
class MemoryClipboard final : public Clipboard {
public:
    rt::Task<void> set_text(std::string text) override;
    rt::Task<std::optional<std::string>> text() override;
    rt::Task<void> set_image(RgbaImage image) override;
    rt::Task<std::optional<RgbaImage>> image() override;
    rt::Task<void> set_files(std::vector<std::filesystem::path> files) override;
    rt::Task<std::vector<std::filesystem::path>> files() override;

private:
    std::optional<std::string> text_;
    std::optional<RgbaImage> image_;
    std::vector<std::filesystem::path> files_;
};

} // namespace plat::desktop

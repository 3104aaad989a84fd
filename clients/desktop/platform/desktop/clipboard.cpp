/*
 * Moves text, images and file lists between plain C++ types and Qt's clipboard. Each system
 * operation packs its arguments into a closure run on the UI executor, and the returned task
 * carries the result back to the caller. The in-memory variant does the same with three fields and
 * no thread change.
 */
#include "desktop/clipboard.hpp"

#include <cstring>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "runtime/spawn.hpp"

namespace plat::desktop {
namespace {

// Rows are copied through scanLine, so the layout of the QImage stays Qt's concern. The source is
// tightly packed: at width 3 a row is 12 bytes and row 2 starts at byte 24. The pixels vector must
// hold width × height × 4 bytes.
QImage to_qimage(const RgbaImage &image) {
    QImage out(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGBA8888);
    const std::size_t row = std::size_t{image.width} * 4;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::memcpy(out.scanLine(static_cast<int>(y)), image.pixels.data() + y * row, row);
    }
    return out;
}

RgbaImage from_qimage(const QImage &source) {
    // Whatever format the clipboard delivers, this fixes the byte order to red, green, blue,
    // alpha, so the rows below can be copied as they are.
    QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    RgbaImage out{static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()), {}};
    const std::size_t row = std::size_t{out.width} * 4;
    out.pixels.resize(row * out.height);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        std::memcpy(out.pixels.data() + y * row, image.constScanLine(static_cast<int>(y)), row);
    }
    return out;
}

QClipboard &board() { return *QGuiApplication::clipboard(); }

class SystemClipboard final : public Clipboard {
public:
    rt::Task<void> set_text(std::string text) override {
        return rt::call_on(rt::Executor::ui(), [text = std::move(text)] { board().setText(QString::fromStdString(text)); });
    }

    rt::Task<std::optional<std::string>> text() override {
        return rt::call_on(rt::Executor::ui(), []() -> std::optional<std::string> {
            // The clipboard owns this object and may replace it, so it is read within this one
            // closure and not kept.
            const QMimeData *data = board().mimeData();
            if (data == nullptr || !data->hasText()) {
                return std::nullopt;
            }
            return data->text().toStdString();
        });
    }

    rt::Task<void> set_image(RgbaImage image) override {
        return rt::call_on(rt::Executor::ui(), [image = std::move(image)] { board().setImage(to_qimage(image)); });
    }

    rt::Task<std::optional<RgbaImage>> image() override {
        return rt::call_on(rt::Executor::ui(), []() -> std::optional<RgbaImage> {
            const QMimeData *data = board().mimeData();
            if (data == nullptr || !data->hasImage()) {
                return std::nullopt;
            }
            QImage image = qvariant_cast<QImage>(data->imageData());
            // An entry can announce an image that does not convert to a QImage; that counts as no
            // image.
            if (image.isNull()) {
                return std::nullopt;
            }
            return from_qimage(image);
        });
    }

    rt::Task<void> set_files(std::vector<std::filesystem::path> files) override {
        return rt::call_on(rt::Executor::ui(), [files = std::move(files)] {
            QList<QUrl> urls;
            for (const auto &file : files) {
                urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
            }
            // Not freed here: setMimeData hands ownership to the clipboard.
            auto *data = new QMimeData;
            data->setUrls(urls);
            board().setMimeData(data);
        });
    }

    rt::Task<std::vector<std::filesystem::path>> files() override {
        return rt::call_on(rt::Executor::ui(), [] {
            std::vector<std::filesystem::path> out;
            const QMimeData *data = board().mimeData();
            if (data == nullptr || !data->hasUrls()) {
                return out;
            }
            for (const QUrl &url : data->urls()) {
                // Copied links such as http addresses have no local path and are skipped.
                if (url.isLocalFile()) {
                    out.emplace_back(url.toLocalFile().toStdString());
                }
            }
            return out;
        });
    }
};

} // namespace

std::unique_ptr<Clipboard> make_system_clipboard() { return std::make_unique<SystemClipboard>(); }

// Assigning a fresh object empties all three fields before one is filled, so text() gives nullopt
// after set_files().
rt::Task<void> MemoryClipboard::set_text(std::string text) {
    *this = MemoryClipboard{};
    text_ = std::move(text);
    co_return;
}
// Returns a copy, so reading twice gives the same answer.
rt::Task<std::optional<std::string>> MemoryClipboard::text() { co_return text_; }
rt::Task<void> MemoryClipboard::set_image(RgbaImage image) {
    *this = MemoryClipboard{};
    image_ = std::move(image);
    co_return;
}
rt::Task<std::optional<RgbaImage>> MemoryClipboard::image() { co_return image_; }
rt::Task<void> MemoryClipboard::set_files(std::vector<std::filesystem::path> files) {
    *this = MemoryClipboard{};
    files_ = std::move(files);
    co_return;
}
rt::Task<std::vector<std::filesystem::path>> MemoryClipboard::files() { co_return files_; }

} // namespace plat::desktop

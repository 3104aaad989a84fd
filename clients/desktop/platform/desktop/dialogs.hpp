#pragma once
// File open and save dialogs. Reachable from any thread; the dialog itself
// runs on the UI thread and the answer comes back to the caller.
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/task.hpp"

namespace plat::desktop {

// A named group of file extensions, such as {"Imagens", {"png", "jpg"}}.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

struct OpenRequest {
    std::string title;
    std::vector<FileFilter> filters;
    bool multiple = false;
};

struct SaveRequest {
    std::string title;
    std::string proposed_name;
    std::vector<FileFilter> filters;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen files; empty when the user cancelled.
    virtual rt::Task<std::vector<std::filesystem::path>> open(OpenRequest request) = 0;
    // The chosen path; nullopt when the user cancelled.
    virtual rt::Task<std::optional<std::filesystem::path>> save(SaveRequest request) = 0;
};

// The filter text of a Qt file dialog: "Imagens (*.png *.jpg);;...". Characters
// that would break the syntax are left out of names and extensions.
std::string qt_filter_text(const std::vector<FileFilter> &filters);

// Qt's file dialogs (needs the application's QApplication).
std::unique_ptr<FileDialogs> make_system_file_dialogs();

// Dialogs that answer from a script, for tests; they note what was asked.
class ScriptedFileDialogs final : public FileDialogs {
public:
    void answer_open(std::vector<std::filesystem::path> files) { open_answers_.push_back(std::move(files)); }
    void answer_save(std::optional<std::filesystem::path> path) { save_answers_.push_back(std::move(path)); }
    const std::vector<OpenRequest> &open_requests() const { return open_requests_; }
    const std::vector<SaveRequest> &save_requests() const { return save_requests_; }

    // With no scripted answer left, the user cancels.
    rt::Task<std::vector<std::filesystem::path>> open(OpenRequest request) override;
    rt::Task<std::optional<std::filesystem::path>> save(SaveRequest request) override;

private:
    std::deque<std::vector<std::filesystem::path>> open_answers_;
    std::deque<std::optional<std::filesystem::path>> save_answers_;
    std::vector<OpenRequest> open_requests_;
    std::vector<SaveRequest> save_requests_;
};

} // namespace plat::desktop

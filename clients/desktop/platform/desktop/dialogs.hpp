#pragma once
// File open and save dialogs. Reachable from any thread; the dialog itself
// runs on the UI thread and the answer comes back to the caller.
#include <deque>
#include <filesystem>
#include <functional>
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
// A filter's name and one extension with those characters left out.
std::string clean_filter_name(const std::string &name);
std::string clean_filter_extension(const std::string &extension);

// Where a dialog opens: the user's pictures folder when there is one, else
// the home folder.
std::filesystem::path chooser_start_folder();

// What the dialogs take from the program, read as each one opens.
struct DialogTexts {
    std::string language;   // the interface language as a tag ("pt-BR", "en"); empty: the system's
    std::string open_label; // the accept button of an open dialog, in that language; empty: the chooser's own
    std::string save_label; // the same for a save dialog
};
struct DialogSettings {
    std::function<DialogTexts()> texts;
    // Where Qt's own dialog keeps its history (the program's configuration
    // folder); none: it keeps none.
    std::optional<std::filesystem::path> history_folder;
};

// The desktop's file chooser over its portal where the session has one; else
// Qt's dialog, the desktop's own where Qt's platform theme gives one, in the
// interface language where the dialog is Qt's. Every dialog opens in
// `chooser_start_folder`. Needs the application's QApplication.
std::unique_ptr<FileDialogs> make_system_file_dialogs(DialogSettings settings = {});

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

#include "desktop/dialogs.hpp"

#include <algorithm>

#include <QFileDialog>

#include "runtime/spawn.hpp"

namespace plat::desktop {
namespace {

std::string without(std::string text, std::string_view banned) {
    std::erase_if(text, [&](char c) {
        return banned.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20;
    });
    return text;
}

QString qtext(const std::string &text) { return QString::fromStdString(text); }

// Runs the dialog modally; the desktop's own dialog where the platform has one.
std::vector<std::filesystem::path> run_dialog(QFileDialog &dialog) {
    std::vector<std::filesystem::path> chosen;
    if (dialog.exec() == QDialog::Accepted) {
        for (const QString &file : dialog.selectedFiles()) {
            chosen.emplace_back(file.toStdString());
        }
    }
    return chosen;
}

class QtFileDialogs final : public FileDialogs {
public:
    rt::Task<std::vector<std::filesystem::path>> open(OpenRequest request) override {
        return rt::call_on(rt::Executor::ui(), [request = std::move(request)] {
            QFileDialog dialog(nullptr, qtext(request.title), QString(), qtext(qt_filter_text(request.filters)));
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
            return run_dialog(dialog);
        });
    }

    rt::Task<std::optional<std::filesystem::path>> save(SaveRequest request) override {
        return rt::call_on(rt::Executor::ui(), [request = std::move(request)]() -> std::optional<std::filesystem::path> {
            QFileDialog dialog(nullptr, qtext(request.title), QString(), qtext(qt_filter_text(request.filters)));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.selectFile(qtext(request.proposed_name));
            auto chosen = run_dialog(dialog);
            if (chosen.empty()) {
                return std::nullopt;
            }
            return chosen.front();
        });
    }
};

} // namespace

std::string qt_filter_text(const std::vector<FileFilter> &filters) {
    std::string text;
    for (const auto &filter : filters) {
        std::string patterns;
        for (const auto &extension : filter.extensions) {
            auto clean = without(extension, " ()*;.\\/");
            if (clean.empty()) {
                continue;
            }
            patterns += (patterns.empty() ? "*." : " *.") + clean;
        }
        if (patterns.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += ";;";
        }
        text += without(filter.name, "();") + " (" + patterns + ")";
    }
    return text;
}

std::unique_ptr<FileDialogs> make_system_file_dialogs() { return std::make_unique<QtFileDialogs>(); }

namespace {
// The next scripted answer; a default one (the user cancelled) when none is left.
template <typename T>
T next_answer(std::deque<T> &answers) {
    T answer{};
    if (!answers.empty()) {
        answer = std::move(answers.front());
        answers.pop_front();
    }
    return answer;
}
} // namespace

rt::Task<std::vector<std::filesystem::path>> ScriptedFileDialogs::open(OpenRequest request) {
    open_requests_.push_back(std::move(request));
    co_return next_answer(open_answers_);
}

rt::Task<std::optional<std::filesystem::path>> ScriptedFileDialogs::save(SaveRequest request) {
    save_requests_.push_back(std::move(request));
    co_return next_answer(save_answers_);
}

} // namespace plat::desktop

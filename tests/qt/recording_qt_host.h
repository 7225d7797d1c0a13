#pragma once
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hosts/qt/qt_dialog_host.h"
#include "ui/dialog_messages.h"

namespace corvane::testing {

// The Qt dialog host, with what its widgets show after each change kept in order, in the
// events of the shared run tables ("text <id> <text>", "bar <text>", "enable <id>",
// "disable <id>", "box <text>", "ask <question>"). Each event is read back from the widget once
// the change has been made on the GUI thread. Boxes are answered from answers (No when none is
// left), and a question for a line of text with an empty line.
class RecordingQtHost : public qt::QtDialogHost {
public:
    explicit RecordingQtHost(std::string appName) : QtDialogHost(std::move(appName)) {
        boxAnswerer = [this](const std::string& text, const std::string&, std::uint32_t style) {
            std::lock_guard lock(mutex_);
            events_.push_back("box " + text);
            boxes_.push_back(text);
            if ((style & kMbYesNo) == 0)
                return kIdOk;
            const int answer = answers.empty() ? kIdNo : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return answer;
        };
        textAnswerer = [this](const std::string& question, const std::string&) {
            std::lock_guard lock(mutex_);
            events_.push_back("ask " + question);
            return std::optional<std::string>(std::string());
        };
    }

    std::deque<int> answers; // set before the boxes come

    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> BoxTexts() const {
        std::lock_guard lock(mutex_);
        return boxes_;
    }

    void SetDlgItemText(int id, const std::string& text) override {
        const std::string before = GetDlgItemText(id);
        QtDialogHost::SetDlgItemText(id, text);
        const std::string shown = GetDlgItemText(id);
        if (shown != before)
            Record("text " + std::to_string(id) + " " + shown);
    }
    void EnableDlgItem(int id, bool enabled) override {
        const bool before = IsDlgItemEnabled(id);
        QtDialogHost::EnableDlgItem(id, enabled);
        const bool now = IsDlgItemEnabled(id);
        if (now != before)
            Record((now ? "enable " : "disable ") + std::to_string(id));
    }
    LResult SendDlgItemMessage(int id, std::uint32_t message, WParam wParam,
                               LParam lParam) override {
        const LResult result = QtDialogHost::SendDlgItemMessage(id, message, wParam, lParam);
        if (message == kWmSetText)
            Record("bar " + GetDlgItemText(id)); // the bar's window text
        return result;
    }

private:
    void Record(const std::string& event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::string> boxes_;
};

} // namespace corvane::testing

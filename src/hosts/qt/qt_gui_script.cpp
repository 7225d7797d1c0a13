/*
 * Reads a test script into commands and drives the main window with them from a timer. Load checks
 * every line first, so a bad line fails before the window opens. Attach replaces the host's box
 * and text answerers with queued answers and starts the timer. On each tick Step runs the commands
 * in order until one waits or one fails; answer and label lines only queue values for later boxes
 * and questions, and a failure ends the dialog through EndDialog.
 */
#include "hosts/qt/qt_gui_script.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "ui/dialog_messages.h"
#include "ui/dialog_templates.h"

namespace corvane::qt {
namespace {

// A waiting command is tried again every 50 ms, so sleep and wait-idle end at that granularity.
constexpr int kStepMs = 50;

// Verbs in kWithArgument need an argument, menu and label may have one, and all others must have
// none.
const std::set<std::string> kVerbs{"removable", "select", "quick", "full",      "start",
                                   "stop",      "answer", "label", "wait-idle", "sleep",
                                   "shot",      "show",   "menu",  "close"};
const std::set<std::string> kWithArgument{"removable", "select", "answer", "sleep", "shot"};

// Keeps a text on one stdout line by writing each line break as a backslash and n, so a test can
// read the output line by line.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

} // namespace

std::optional<QtGuiScript> QtGuiScript::Load(const std::string& path, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = "cannot read the script " + path;
        return std::nullopt;
    }
    QtGuiScript script;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A '#' anywhere cuts off the rest of the line, even inside an argument such as a label.
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        Command c{"", "", number};
        // Blank lines and lines holding only a comment are skipped.
        if (!(words >> c.verb))
            continue;
        // The argument is the rest of the line after leading whitespace, inner spaces kept: "label
        // C10, U3" gives "C10, U3".
        std::getline(words >> std::ws, c.argument);
        const bool needs = kWithArgument.contains(c.verb);
        const bool takes = needs || c.verb == "menu" || c.verb == "label";
        // sleep takes digits only, so "sleep 200" passes and "sleep -5" is refused with its line
        // number.
        if (!kVerbs.contains(c.verb) || (needs && c.argument.empty()) ||
            (!takes && !c.argument.empty()) ||
            (c.verb == "answer" && c.argument != "yes" && c.argument != "no") ||
            (c.verb == "sleep" &&
             c.argument.find_first_not_of("0123456789") != std::string::npos)) {
            why = path + ":" + std::to_string(number) + ": cannot understand '" + line + "'";
            return std::nullopt;
        }
        // removable lines fill a set read before the window opens; they never become commands.
        if (c.verb == "removable")
            script.removable_.insert(c.argument);
        else
            script.commands_.push_back(c);
    }
    return script;
}

void QtGuiScript::Attach(QtMainWindow& window) {
    window_ = &window;
    window.Host().boxAnswerer = [this](const std::string& text, const std::string& caption,
                                       std::uint32_t style) {
        return Answer(text, caption, style);
    };
    // Each question takes the next queued label, or an empty answer when none is left, and is
    // never cancelled.
    window.Host().textAnswerer = [this](const std::string& question, const std::string& caption) {
        std::string answer;
        if (!labels_.empty()) {
            answer = labels_.front();
            labels_.pop_front();
        }
        std::printf("text|%s|%s|%s\n", caption.c_str(), OneLine(question).c_str(), answer.c_str());
        std::fflush(stdout);
        return std::optional<std::string>(answer);
    };
    timer_ = std::make_shared<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Step(); });
    timer_->start(kStepMs);
}

// Only Yes/No boxes use up a queued answer, with No when the queue is empty; every other box is
// answered OK.
int QtGuiScript::Answer(const std::string& text, const std::string& caption, std::uint32_t style) {
    int answer = kIdOk;
    if (style & kMbYesNo) {
        const bool yes = !answers_.empty() && answers_.front();
        if (!answers_.empty())
            answers_.pop_front();
        answer = yes ? kIdYes : kIdNo;
    }
    std::printf("box|%s|%s|%s\n", caption.c_str(), OneLine(text).c_str(),
                answer == kIdYes  ? "Yes"
                : answer == kIdNo ? "No"
                                  : "OK");
    std::fflush(stdout);
    return answer;
}

// busy_ keeps a tick that arrives while a command is still running, for example inside a popup
// menu's own event loop, from starting a second pass.
void QtGuiScript::Step() {
    if (busy_ || window_ == nullptr || window_->Host().Window() == nullptr)
        return;
    busy_ = true;
    // A command that waits returns false and stays at the front for the next tick.
    while (!commands_.empty() && !failed_ && Run(commands_.front()))
        commands_.pop_front();
    if (commands_.empty() || failed_)
        timer_->stop();
    busy_ = false;
}

void QtGuiScript::Fail(const Command& command, const std::string& why) {
    std::fprintf(stderr, "script line %d (%s): %s\n", command.line, command.verb.c_str(),
                 why.c_str());
    failed_ = true;
    window_->Host().EndDialog(0);
}

// Returns true for done and failed commands alike; failed_ is what stops Step's loop.
bool QtGuiScript::Run(const Command& c) {
    QtDialogHost& host = window_->Host();
    // A missing or disabled button fails the script instead of being clicked.
    auto click = [&](int id) {
        auto* button = qobject_cast<QAbstractButton*>(host.Item(id));
        if (button == nullptr || !button->isEnabled()) {
            Fail(c, "the button is not enabled");
            return true;
        }
        button->click();
        return true;
    };
    if (c.verb == "select") {
        auto* combo = qobject_cast<QComboBox*>(host.Item(kIdcDriveCombo));
        // Drives are matched by their name in parentheses, so "sdb" finds the entry that contains
        // "(sdb)".
        const int index =
            combo->findText("(" + QString::fromStdString(c.argument) + ")", Qt::MatchContains);
        if (index < 0) {
            Fail(c, "no drive " + c.argument + " in the list");
            return true;
        }
        combo->setCurrentIndex(index);
        // Setting the index alone does not emit activated, the signal of a user's choice, so it is
        // emitted here as a choice would.
        emit combo->activated(index);
        return true;
    }
    if (c.verb == "quick")
        return click(kIdcQuickTest);
    if (c.verb == "full")
        return click(kIdcFullTest);
    if (c.verb == "start")
        return click(kIdcStartTest);
    if (c.verb == "stop")
        return click(kIdcStopTest);
    if (c.verb == "answer") {
        answers_.push_back(c.argument == "yes");
        return true;
    }
    if (c.verb == "label") {
        labels_.push_back(c.argument);
        return true;
    }
    if (c.verb == "wait-idle")
        return !window_->Dialog().RunControl().WorkerActive() && !window_->Modes().Running();
    if (c.verb == "menu") {
        if (c.argument.empty()) {
            QWidget* window = host.Window();
            // With no argument the menu pops up a third of the way into the window, the place a
            // right click would use.
            host.PopupMenu(window->mapToGlobal(QPoint(window->width() / 3, window->height() / 3)));
            return true;
        }
        // The item whose text starts with the argument, chosen as a click chooses it.
        QMenu menu;
        host.FillMenu(menu);
        for (QAction* action : menu.actions()) {
            // Mnemonic '&' signs are removed first, so the argument matches the visible text.
            if (!action->text().remove('&').startsWith(QString::fromStdString(c.argument)))
                continue;
            if (!action->isEnabled())
                Fail(c, "the menu item is not enabled");
            else
                action->trigger();
            return true;
        }
        Fail(c, "no menu item " + c.argument);
        return true;
    }
    if (c.verb == "sleep") {
        const auto now = std::chrono::steady_clock::now();
        // The deadline is set on the first try and cleared once it has passed, so the next sleep
        // command starts its own.
        if (!sleepUntil_)
            sleepUntil_ = now + std::chrono::milliseconds(std::stoi(c.argument));
        if (now < *sleepUntil_)
            return false;
        sleepUntil_.reset();
        return true;
    }
    if (c.verb == "show") {
        // Only the template's edit controls are printed, each with its control id.
        for (const DialogControl& control : MainDialogTemplate().controls)
            if (control.kind == ControlKind::Edit)
                std::printf("field|%d|%s\n", control.id, host.GetDlgItemText(control.id).c_str());
        std::fflush(stdout);
        return true;
    }
    if (c.verb == "shot") {
        if (!host.Window()->grab().save(QString::fromStdString(c.argument), "PNG"))
            Fail(c, "cannot write " + c.argument);
        return true;
    }
    // close: the window's close button.
    host.Window()->close();
    return true;
}

} // namespace corvane::qt

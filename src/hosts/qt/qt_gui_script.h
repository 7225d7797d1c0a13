#pragma once
#include <QTimer>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hosts/qt/qt_main_window.h"

namespace corvane::qt {

// The environment variable that names a script for the window, for automated tests only (the
// end-to-end tests and the screenshots): the script acts as the user does and answers every
// message box, which is then not shown but printed on stdout as
//   box|<caption>|<text, line breaks as \n>|<answer>
// Nothing of it is in the program's help: it is not meant for users.
inline constexpr const char* kGuiScriptVariable = "CORVANE_GUI_SCRIPT";

// One script, a command a line ('#' starts a comment):
//   removable NAME  the drive NAME (a loop device) counts as removable, so the list has it;
//                   read before the window opens
//   select NAME     pick the drive NAME in the combo ("sdb", "E:") as the user does
//   quick | full    click the mode radio
//   start | stop    click Start Test or Stop Test
//   answer yes|no   the answer to the next Yes/No box (No when none is left)
//   label [TEXT]    the answer to the next question for a line of text, such as the speed
//                   test's classes (empty when none is left); printed as
//                   text|<caption>|<question>|<answer>
//   wait-idle       wait until no test, nor a mode of the context menu, runs
//   sleep MS        wait MS milliseconds
//   shot FILE       save a picture of the window as FILE (PNG)
//   show            print every value field as field|<control id>|<text>
//   menu [ITEM]     open the context menu (it stays open until clicked away); with ITEM,
//                   choose its item whose text starts so ("Speed test")
//   close           the window's close button
class QtGuiScript {
public:
    // Reads the script; nullopt with why set when it cannot be read or has a bad line.
    static std::optional<QtGuiScript> Load(const std::string& path, std::string& why);

    // The drives the script's "removable" lines name.
    const std::set<std::string>& Removable() const { return removable_; }
    // Answers boxes and runs the commands on window once it exists.
    void Attach(QtMainWindow& window);
    int Answer(const std::string& text, const std::string& caption, std::uint32_t style);
    // False when a command could not be done (said on stderr); the window is then closed.
    bool Succeeded() const { return !failed_; }

private:
    struct Command {
        std::string verb;
        std::string argument;
        int line;
    };
    void Step();
    // Runs command; false while it waits (it is tried again at the next step).
    bool Run(const Command& command);
    void Fail(const Command& command, const std::string& why);

    std::deque<Command> commands_;
    std::set<std::string> removable_;
    std::deque<bool> answers_;
    std::deque<std::string> labels_;
    QtMainWindow* window_ = nullptr;
    std::shared_ptr<QTimer> timer_;
    bool busy_ = false;
    bool failed_ = false;
    std::optional<std::chrono::steady_clock::time_point> sleepUntil_;
};

} // namespace corvane::qt

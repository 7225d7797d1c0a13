#pragma once
#include <functional>
#include <string>

#include "app/corvane_app.h"
#include "hosts/qt/qt_main_window.h"

namespace corvane::qt {

// The desktop program's front end: start-up's message boxes are real ones (or answered by a
// script), and the main dialog step runs the main window until it is closed.
class QtFrontEnd : public IFrontEnd {
public:
    QtFrontEnd(std::string appName, bool simulated);

    int MessageBox(const std::string& text, const std::string& caption,
                   std::uint32_t style) override;
    bool RunMainDialog(CCorvaneApp& app) override;

    // Told the main window once it exists, before it runs (a script hooks in there).
    std::function<void(QtMainWindow&)> onMainWindow;
    QtDialogHost::BoxAnswerer boxAnswerer;

private:
    std::string appName_;
    bool simulated_;
};

} // namespace corvane::qt

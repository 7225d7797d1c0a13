/*
 * Gives start-up its message boxes and runs the main dialog step. A box goes to boxAnswerer when
 * one is set and to a real box otherwise. RunMainDialog builds the main window's options from the
 * app's settings and platform, passes the same answerer on, lets onMainWindow hook in, and then
 * runs the window.
 */
#include "hosts/qt/qt_front_end.h"

#include "hosts/qt/qt_message_box.h"
#include "hosts/write_access.h"

namespace corvane::qt {

QtFrontEnd::QtFrontEnd(std::string appName, bool simulated)
    : appName_(std::move(appName)), simulated_(simulated) {}

int QtFrontEnd::MessageBox(const std::string& text, const std::string& caption,
                           std::uint32_t style) {
    // An empty caption shows the program's name.
    const std::string& shown = caption.empty() ? appName_ : caption;
    if (boxAnswerer)
        return boxAnswerer(text, shown, style);
    return ShowMessageBox(nullptr, text, shown, style);
}

bool QtFrontEnd::RunMainDialog(CCorvaneApp& app) {
    QtMainWindow::Options options;
    options.appName = appName_;
    options.simulated = simulated_;
    options.readSetting = [&app](const std::string& key, int def) {
        return app.GetSettingInt(key, def);
    };
    options.writeSetting = [&app](const std::string& key, int value) {
        return app.WriteSettingInt(key, value);
    };
    // The write-rights check is installed only for real drives when the platform has targets;
    // otherwise the window gets no check.
    if (!simulated_ && app.Platform().targets)
        options.rightsCheck = [&targets = *app.Platform().targets,
                               program = appName_](const std::string& drive) {
            return WriteAccessRefusal(targets, drive, program);
        };
    QtMainWindow window(app.Platform(), options);
    window.Host().boxAnswerer = boxAnswerer;
    if (onMainWindow)
        onMainWindow(window);
    return window.Run();
}

} // namespace corvane::qt

#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/corvane_app.h"
#include "hosts/host_platform.h"
#include "hosts/qt/qt_front_end.h"
#include "hosts/qt/qt_gui_script.h"
#include "hosts/qt/qt_message_box.h"
#include "hosts/qt/qt_script_drives.h"

using namespace corvane;

namespace {

constexpr const char* kUsage =
    "Usage: corvane-gui [--help] [--version] [Qt options, except as root]\n"
    "\n"
    "Exposes counterfeit and failing flash drives: lists the removable drives, shows what it\n"
    "learns of the one chosen, and runs a destructive write-then-verify test over the whole\n"
    "drive. The test destroys everything on the drive it tests.\n"
    "\n"
    "Testing a drive needs the right to write to it, which only root has on most systems:\n"
    "  pkexec corvane-gui\n"
    "\n"
    "Environment:\n"
    "  CORVANE_SIM=FILE  a bay file of simulated drives that replaces the machine's drives\n";

// The platforms a root process may ask Qt for by name; any other, or one with options, is
// refused.
constexpr const char* kRootPlatforms[] = {"offscreen", "xcb", "wayland"};

// Qt's own variables name plugins, themes, styles, fonts and input devices to load: code and
// files that a root process must not take from the environment of the user who started it.
// All of them go, but the platform's name, which is checked.
bool ClearToolkitEnvironmentForRoot() {
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        if ((name.rfind("QT_", 0) == 0 && name != "QT_QPA_PLATFORM") || name.rfind("QML", 0) == 0)
            names.push_back(name);
    }
    for (const std::string& name : names)
        unsetenv(name.c_str());
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0')
        return true;
    for (const char* allowed : kRootPlatforms)
        if (std::strcmp(platform, allowed) == 0)
            return true;
    std::fprintf(stderr,
                 "corvane-gui: QT_QPA_PLATFORM=%s is refused as root (only offscreen, "
                 "xcb or wayland)\n",
                 platform);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Started as root (pkexec corvane-gui), the program takes nothing from the user's
    // environment or command line that makes it load or read what the user chooses.
    const bool root = geteuid() == 0;
    if (root) {
        if (const char* script = std::getenv(qt::kGuiScriptVariable);
            script != nullptr && *script != '\0') {
            std::fprintf(stderr, "corvane-gui: %s is refused as root: it is for tests only\n",
                         qt::kGuiScriptVariable);
            return 3;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("corvane-gui %s\n", CORVANE_VERSION_TEXT);
            return 0;
        }
        if (root) {
            std::fprintf(stderr,
                         "corvane-gui: '%s' is refused: as root the program takes no options "
                         "but --help and --version\n",
                         argv[i]);
            return 2;
        }
    }
    if (root && !ClearToolkitEnvironmentForRoot())
        return 2;
    // As root, argv holds the program's name alone by now: Qt is given nothing else.
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(":/corvane/corvane.png"));
    QApplication::setApplicationName("corvane-gui");
    QApplication::setDesktopFileName("corvane-gui");

    HostPlatform front = MakeHostPlatform();
    if (!front.platform) {
        qt::ShowMessageBox(nullptr, front.error, "corvane-gui", kMbIconError);
        std::fprintf(stderr, "corvane-gui: %s\n", front.error.c_str());
        return 1;
    }
    std::optional<qt::QtGuiScript> script;
    if (const char* path = std::getenv(qt::kGuiScriptVariable); path != nullptr && *path != '\0') {
        std::string why;
        script = qt::QtGuiScript::Load(path, why);
        if (!script) {
            std::fprintf(stderr, "corvane-gui: %s\n", why.c_str());
            return 3;
        }
    }
    if (script && !script->Removable().empty())
        front.platform->drives = std::make_unique<qt::ScriptDrives>(
            std::move(front.platform->drives), script->Removable());
    const std::string appName = AppNameFromPath(front.platform->system->ExecutablePath());
    qt::QtFrontEnd frontEnd(appName, front.simulated);
    if (script) {
        frontEnd.boxAnswerer = [&script](const std::string& text, const std::string& caption,
                                         std::uint32_t style) {
            return script->Answer(text, caption, style);
        };
        frontEnd.onMainWindow = [&script](qt::QtMainWindow& window) { script->Attach(window); };
    }
    CCorvaneApp app(*front.platform, appName);
    app.InitInstance(frontEnd);
    if (!app.Started())
        return 1;
    return script && !script->Succeeded() ? 3 : 0;
}

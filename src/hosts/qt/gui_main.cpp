#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/corvane_app.h"
#include "hosts/host_platform.h"
#include "hosts/qt/qt_front_end.h"
#include "hosts/qt/qt_gui_script.h"
#include "hosts/qt/qt_message_box.h"
#include "hosts/qt/qt_script_drives.h"

using namespace corvane;

namespace {

constexpr const char* kUsage =
    "Usage: corvane-gui [--help] [--version] [Qt options]\n"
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

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("corvane-gui %s\n", CORVANE_VERSION_TEXT);
            return 0;
        }
    }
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

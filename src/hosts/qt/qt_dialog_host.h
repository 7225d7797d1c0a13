#pragma once
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hosts/qt/qt_dialog_window.h"
#include "hosts/qt/qt_gui_mailbox.h"
#include "hosts/qt/qt_template_widgets.h"
#include "ui/dialog_host.h"

class QEventLoop;
class QMenu;
class QTimer;

namespace corvane::qt {

// One dialog window made from its template, run modally in an event loop of its own (the main
// window and the About box). The portable dialog's handlers see the window's messages through
// windowProc. Calls from the test's worker run on the GUI thread as blocking queued calls: the
// worker waits for each, as it waits for a sent message on Windows, so its updates reach the
// widgets whole and in order. The GUI thread must therefore never wait for the worker without
// dispatching (see DispatchUntil).
class QtDialogHost : public IDialogHost {
public:
    // Answers a message box in place of the user (tests, scripted runs); the box is not shown.
    using BoxAnswerer =
        std::function<int(const std::string& text, const std::string& caption, std::uint32_t)>;
    // Answers a question for a line of text in place of the user; nullopt: cancelled.
    using TextAnswerer = std::function<std::optional<std::string>(const std::string& question,
                                                                  const std::string& caption)>;
    // Formats drive for use after the format offer was accepted; called on the worker thread.
    using Formatter = std::function<void(const std::string& drive)>;

    // Made on the GUI thread. appName is the caption of boxes that have none.
    explicit QtDialogHost(std::string appName);
    ~QtDialogHost() override;
    QtDialogHost(const QtDialogHost&) = delete;
    QtDialogHost& operator=(const QtDialogHost&) = delete;

    std::function<bool(std::uint32_t, WParam, LParam)> windowProc;
    // Told the window once it exists, and null when it is gone.
    std::function<void(QtDialogWindow*)> onWindow;
    BoxAnswerer boxAnswerer;
    TextAnswerer textAnswerer;
    Formatter formatter;
    // Adds the host's own items to the context menu, above the dialog's system menu items.
    std::function<void(QMenu&)> extendMenu;

    // Creates the dialog of template id owned by owner, runs onInit after the first WM_SIZE,
    // shows it and dispatches until it ends; then hides it, runs beforeDestroy while its
    // widgets still exist, and destroys them. Returns the dialog's result, -1 when there is no
    // such template.
    int RunModal(int templateId, QWidget* owner, std::function<bool()> onInit,
                 std::function<void()> beforeDestroy = {});
    // RunModal in steps, for a caller that runs the event loop itself: Create makes the window
    // and initialises it (not shown); Destroy hides it, runs beforeDestroy and destroys it,
    // returning the result. Create is false when there is no such template.
    bool Create(int templateId, QWidget* owner, std::function<bool()> onInit);
    int Destroy(std::function<void()> beforeDestroy = {});
    // Whether the dialog has ended (its window may still exist). Any thread.
    bool Ended() const { return ended_.load(); }
    // Dispatches events (the worker's calls among them) until done is true.
    static void DispatchUntil(const std::function<bool()>& done);

    QtDialogWindow* Window() const { return window_; }
    // The widget of control id while the window exists; null otherwise.
    QWidget* Item(int id) const;
    // The context menu's items: the host's own, then the dialog's system menu items.
    void FillMenu(QMenu& menu);
    // Opens the context menu at the global point at without waiting for a choice (scripts).
    void PopupMenu(const QPoint& at);
    // Whether a message box is waiting for its answer.
    bool BoxShown() const { return boxesShown_ > 0; }

    int MessageBox(const std::string& text, const std::string& caption,
                   std::uint32_t style) override;
    // Asks for a line of text in a box over the window; nullopt when it was cancelled.
    std::optional<std::string> AskText(const std::string& question, const std::string& caption);
    void SetDlgItemText(int id, const std::string& text) override;
    std::string GetDlgItemText(int id) override;
    void EnableDlgItem(int id, bool enabled) override;
    bool IsDlgItemEnabled(int id) override;
    void MoveDlgItem(int id, Point at) override;
    LResult SendDlgItemMessage(int id, std::uint32_t message, WParam wParam,
                               LParam lParam) override;
    IControlWindow* SubclassDlgItem(int id, ControlProc proc) override;

    FontHandle CreateFont(int height, const std::string& face) override;
    void DeleteFont(FontHandle font) override;
    void SetFontToAllChildren(FontHandle font) override;

    void ComboResetContent(int id) override;
    void ComboAddString(int id, const std::string& line) override;
    void ComboDeleteString(int id, int index) override;
    void ComboSetCurSel(int id, int index) override;
    int ComboGetCurSel(int id) override;
    int ComboGetCount(int id) override;

    void CheckRadioButton(int first, int last, int checked) override;
    int GetCheckedRadioButton(int first, int last) override;

    void SetTimer(int id, unsigned periodMs) override;
    void KillTimer(int id) override;

    void InvalidateControl(int id) override;
    void UpdateWindow() override;

    std::string LoadString(int id) override;
    bool AppendSystemMenuItem(const std::string& text, unsigned command) override;
    void SetIcon(int resourceId) override;

    // The window manager draws the caption outside the window that Qt sizes: none of it
    // counts in the window's height.
    int CaptionHeight() override { return 0; }
    void SetWindowSize(int width, int height) override;

    void OfferFormat(int driveNumber, const std::string& drive) override;

    int RunModalDialog(int templateId, std::function<bool(IDialogHost&)> onInit) override;
    void EndDialog(int result) override;

private:
    // Runs f on the GUI thread and returns its result: at once on that thread, else as a
    // blocking queued call.
    template <typename F> auto OnGui(F f) -> decltype(f());
    void Command(int id, unsigned code);
    void ShowMenu(const QPoint& at);

    std::string appName_;
    GuiMailbox gui_; // lives on the GUI thread: the worker's calls run through it
    QPointer<QtDialogWindow> window_;
    TemplateWidgets widgets_;
    QEventLoop* loop_ = nullptr;
    std::atomic<bool> ended_{false};
    int result_ = 0;
    int boxesShown_ = 0;
    FontHandle font_ = 0;
    std::map<int, QTimer*> timers_;
    struct MenuItem {
        std::string text; // empty: a separator
        unsigned command;
    };
    std::vector<MenuItem> menu_;
};

template <typename F> auto QtDialogHost::OnGui(F f) -> decltype(f()) {
    using Result = decltype(f());
    if (gui_.OnOwnThread())
        return f();
    if constexpr (std::is_void_v<Result>) {
        gui_.Call(f);
    } else {
        Result result{};
        gui_.Call([&] { result = f(); });
        return result;
    }
}

} // namespace corvane::qt

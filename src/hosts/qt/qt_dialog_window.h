#pragma once
#include <QDialog>
#include <functional>

namespace corvane::qt {

// The top-level window of one dialog. What the window system does to it goes to the host's
// handlers: the close button (WM_CLOSE), Escape (the framework's Cancel), Enter (its OK), and
// the window's menu, which pops up from a right click anywhere on the dialog (the place of the
// system menu, whose items the dialog appends).
class QtDialogWindow : public QDialog {
public:
    explicit QtDialogWindow(QWidget* owner);

    std::function<void()> onClose;
    std::function<void(int result)> onEnd;
    std::function<void(const QPoint& at)> onMenu;

    void reject() override;
    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace corvane::qt

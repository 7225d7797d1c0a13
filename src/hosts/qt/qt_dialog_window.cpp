#include "hosts/qt/qt_dialog_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>

namespace corvane::qt {
namespace {

// The framework's OK and Cancel results.
constexpr int kResultOk = 1;
constexpr int kResultCancel = 2;

} // namespace

QtDialogWindow::QtDialogWindow(QWidget* owner) : QDialog(owner) {}

void QtDialogWindow::reject() {
    if (onEnd)
        onEnd(kResultCancel);
}

void QtDialogWindow::accept() {
    if (onEnd)
        onEnd(kResultOk);
}

void QtDialogWindow::closeEvent(QCloseEvent* event) {
    // The dialog decides; the window stays until its host destroys it.
    event->ignore();
    if (onClose)
        onClose();
}

void QtDialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (onMenu)
        onMenu(event->globalPos());
}

} // namespace corvane::qt

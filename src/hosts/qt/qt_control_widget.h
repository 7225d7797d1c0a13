#pragma once
#include <QEvent>
#include <QWidget>
#include <functional>
#include <mutex>

#include "ui/dialog_host.h"

namespace corvane::qt {

// A self-drawn control (the test map, the progress bar) as a widget: its paints, sizes and
// passed-on messages go to the portable control's own handling, which draws through a canvas
// on a QPainter of this widget. Lives on the GUI thread; Invalidate is safe from any thread.
class QtControlWidget : public QWidget, public IControlWindow {
public:
    // parentFont answers ParentFont (the font the dialog gave its controls).
    QtControlWidget(QWidget* parent, std::function<FontHandle()> parentFont);

    // Hands every message of this widget to proc from now on.
    void Subclass(IDialogHost::ControlProc proc) { proc_ = std::move(proc); }
    bool Subclassed() const { return static_cast<bool>(proc_); }
    // Sends message to the control's handling (or the default one when not subclassed).
    LResult Send(std::uint32_t message, WParam wParam, LParam lParam);

    void Invalidate() override;
    void RedrawNow() override;
    void SetSize(int width, int height) override;
    Rect ClientRect() const override { return Rect{0, 0, width(), height()}; }
    bool IsVertical() const override { return false; }
    FontHandle ParentFont() const override { return parentFont_ ? parentFont_() : 0; }
    Colour SystemColour(int index) const override;
    // The window text is kept as the widget's window title (WM_SETTEXT, WM_GETTEXT); the other
    // messages have no default handling and answer 0.
    LResult CallDefault(std::uint32_t message, WParam wParam, LParam lParam) override;
    std::unique_ptr<ICanvas> BeginPaint() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Posted by Invalidate from another thread: update the widget on its own.
    static const QEvent::Type kInvalidate;

    std::mutex postMutex_;
    IDialogHost::ControlProc proc_;
    std::function<FontHandle()> parentFont_;
    QRect exposed_;
    bool painting_ = false;
};

} // namespace corvane::qt

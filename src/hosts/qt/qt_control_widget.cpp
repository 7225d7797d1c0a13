/*
 * Puts a self-drawn control on a Qt widget. Each message goes to the subclassing proc when one is
 * set, else to CallDefault, which keeps the window text in the window title. A paint event sets
 * the exposed area and a painting flag around a kWmPaint call to the proc, so a BeginPaint made
 * inside that call gets a canvas on a QPainter of this widget; outside it, BeginPaint gets a
 * canvas that draws nothing. Resizes reach the proc as kWmSize. Invalidate from another thread
 * posts a private event that the widget turns into update on its own thread.
 */
#include "hosts/qt/qt_control_widget.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <cstring>

#include "hosts/qt/qpainter_canvas.h"

namespace corvane::qt {
namespace {

// The paint of the widget: a painter for as long as the canvas lives.
class PaintCanvas : public ICanvas {
public:
    // Setting the widget's font makes it the painter's own font, which text drawn with FontHandle
    // 0 uses.
    PaintCanvas(QWidget& widget, const Rect& clip) : painter_(&widget), canvas_(painter_, clip) {
        painter_.setFont(widget.font());
    }
    void FillRect(const Rect& rect, Colour colour) override { canvas_.FillRect(rect, colour); }
    void Line(Point from, Point to, Colour colour) override { canvas_.Line(from, to, colour); }
    void DrawText(std::string_view text, const Rect& rect, const Rect& clip, Colour colour,
                  FontHandle font) override {
        canvas_.DrawText(text, rect, clip, colour, font);
    }
    Rect ClipBox() const override { return canvas_.ClipBox(); }
    std::unique_ptr<IOffscreenCanvas> CreateOffscreen(const Rect& area) override {
        return canvas_.CreateOffscreen(area);
    }

private:
    // Declared before canvas_, so it is built first and destroyed last: the QPainterCanvas never
    // holds a painter that is already closed.
    QPainter painter_;
    QPainterCanvas canvas_;
};

// Paints nothing: a paint asked for outside a paint event has nowhere to go.
class NullCanvas : public ICanvas {
public:
    void FillRect(const Rect&, Colour) override {}
    void Line(Point, Point, Colour) override {}
    void DrawText(std::string_view, const Rect&, const Rect&, Colour, FontHandle) override {}
    Rect ClipBox() const override { return {}; }
    std::unique_ptr<IOffscreenCanvas> CreateOffscreen(const Rect& area) override;
};

// The offscreen of a NullCanvas: its own offscreens are null too, and CopyToTarget copies nothing.
class NullOffscreen : public IOffscreenCanvas {
public:
    void FillRect(const Rect&, Colour) override {}
    void Line(Point, Point, Colour) override {}
    void DrawText(std::string_view, const Rect&, const Rect&, Colour, FontHandle) override {}
    Rect ClipBox() const override { return {}; }
    std::unique_ptr<IOffscreenCanvas> CreateOffscreen(const Rect&) override {
        return std::make_unique<NullOffscreen>();
    }
    void CopyToTarget() override {}
};

std::unique_ptr<IOffscreenCanvas> NullCanvas::CreateOffscreen(const Rect&) {
    return std::make_unique<NullOffscreen>();
}

} // namespace

// Registered once, during static initialisation, as a type no other event in the application has,
// so event can tell the posted invalidation from Qt's own events.
const QEvent::Type QtControlWidget::kInvalidate =
    static_cast<QEvent::Type>(QEvent::registerEventType());

QtControlWidget::QtControlWidget(QWidget* parent, std::function<FontHandle()> parentFont)
    : QWidget(parent), parentFont_(std::move(parentFont)) {
    // Not opaque: what a control leaves unpainted (the map's window is wider than its
    // picture) shows the dialog beneath, as the window system's erase would.
}

LResult QtControlWidget::Send(std::uint32_t message, WParam wParam, LParam lParam) {
    return proc_ ? proc_(message, wParam, lParam) : CallDefault(message, wParam, lParam);
}

void QtControlWidget::Invalidate() {
    // On the widget's thread, update only schedules a paint event, so several invalidations before
    // the next paint end in one paint.
    if (QThread::currentThread() == thread()) {
        update();
        return;
    }
    // A bare event: nothing of this thread's travels with it. It is made before the mutex is
    // released and read after it is taken, which orders the two for the thread sanitizer (it
    // does not see Qt's own event queue).
    auto* invalidate = new QEvent(kInvalidate);
    { std::lock_guard lock(postMutex_); }
    // Qt's event queue owns the event from here and deletes it after delivery.
    QCoreApplication::postEvent(this, invalidate);
}

bool QtControlWidget::event(QEvent* event) {
    { std::lock_guard lock(postMutex_); }
    if (event->type() != kInvalidate)
        return QWidget::event(event);
    // Returning true keeps QWidget::event from seeing a type it does not know.
    update();
    return true;
}

void QtControlWidget::RedrawNow() {
    // repaint runs paintEvent before it returns; another thread cannot paint the widget, so there
    // the redraw only gets scheduled.
    if (QThread::currentThread() == thread())
        repaint();
    else
        Invalidate();
}

void QtControlWidget::SetSize(int width, int height) {
    // raise puts the control on top of its siblings, so widgets made after it do not cover it.
    resize(width, height);
    raise();
}

Colour QtControlWidget::SystemColour(int index) const {
    // Only kColorHighlight has its own mapping; any other index gives the palette's Base colour.
    const QColor c =
        palette().color(index == kColorHighlight ? QPalette::Highlight : QPalette::Base);
    return Rgb(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue()));
}

LResult QtControlWidget::CallDefault(std::uint32_t message, WParam wParam, LParam lParam) {
    if (message == kWmSetText) {
        // lParam carries a UTF-8 C string; a null pointer sets an empty title.
        const auto* text = reinterpret_cast<const char*>(lParam);
        setWindowTitle(QString::fromUtf8(text ? text : ""));
        return 1;
    }
    if (message == kWmGetText) {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (buffer == nullptr || wParam == 0)
            return 0;
        const QByteArray text = windowTitle().toUtf8();
        // At most wParam - 1 bytes are copied so the terminator fits: with wParam 5 and the title
        // "abcdefg", n is 4, the buffer gets "abcd" and 4 is returned.
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(text.size()), wParam - 1);
        std::memcpy(buffer, text.constData(), n);
        buffer[n] = '\0';
        return static_cast<LResult>(n);
    }
    return 0;
}

std::unique_ptr<ICanvas> QtControlWidget::BeginPaint() {
    if (!painting_)
        return std::make_unique<NullCanvas>();
    // QRect's right() and bottom() are inclusive, so 1 is added to get exclusive edges, as
    // ClientRect uses: an exposed 10×5 area at (0,0) has right() 9 and bottom() 4, giving the clip
    // {0, 0, 10, 5}.
    const Rect clip{exposed_.left(), exposed_.top(), exposed_.right() + 1, exposed_.bottom() + 1};
    return std::make_unique<PaintCanvas>(*this, clip);
}

void QtControlWidget::paintEvent(QPaintEvent* event) {
    // Without a proc, Qt's default paint runs and the portable control draws nothing.
    if (!proc_) {
        QWidget::paintEvent(event);
        return;
    }
    exposed_ = event->rect();
    // A QPainter can be opened on a widget only during its paint event, so painting_ is true only
    // during this kWmPaint.
    painting_ = true;
    proc_(kWmPaint, 0, 0);
    painting_ = false;
}

void QtControlWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Height goes in the high 16 bits and width in the low 16, the WM_SIZE packing: 300×40 gives
    // (40 << 16) | 300 = 2621740.
    if (proc_)
        proc_(kWmSize, 0,
              static_cast<LParam>((static_cast<unsigned>(height()) << 16) |
                                  static_cast<unsigned>(width())));
}

} // namespace corvane::qt

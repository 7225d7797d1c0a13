/*
 * Carries the app's drawing calls onto a QPainter, and provides an offscreen canvas that paints
 * into a QImage covering one area of the target and copies it back at that area's corner. Colours
 * and rectangles are converted to Qt's types on each call. The calls that change the pen, font,
 * clip or hints save and restore the painter around their work, so later calls find it as it was.
 */
#include "hosts/qt/qpainter_canvas.h"

#include <QFont>
#include <QPen>
#include <QString>
#include <algorithm>
#include <cstdlib>

#include "hosts/qt/qt_fonts.h"

namespace corvane::qt {
namespace {

QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

QColor ToQColor(Colour colour) {
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

void QPainterCanvas::FillRect(const Rect& rect, Colour colour) {
    if (!rect.Empty())
        painter_.fillRect(ToQRect(rect), ToQColor(colour));
}

void QPainterCanvas::Line(Point from, Point to, Colour colour) {
    if (from == to)
        return;
    // QPainter draws both ends of an aliased line; the window system leaves out the last
    // point, so the line stops one step short of it.
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    // Example: from (0,0) to (4,2) gives steps 4 and last (3,1), since 6/4 truncates to 1. From
    // (0,0) to (1,0) gives last equal to from, so only a point is drawn.
    const Point last{from.x + dx * (steps - 1) / steps, from.y + dy * (steps - 1) / steps};
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(QPen(ToQColor(colour), 0));
    if (last == from)
        painter_.drawPoint(from.x, from.y);
    else
        painter_.drawLine(from.x, from.y, last.x, last.y);
    painter_.restore();
}

void QPainterCanvas::DrawText(std::string_view text, const Rect& rect, const Rect& clip,
                              Colour colour, FontHandle font) {
    if (clip.Empty())
        return;
    painter_.save();
    painter_.setClipRect(ToQRect(clip), Qt::IntersectClip);
    if (const QFont* chosen = FontOf(font))
        painter_.setFont(*chosen);
    painter_.setPen(ToQColor(colour));
    painter_.drawText(ToQRect(rect), Qt::AlignCenter | Qt::TextSingleLine,
                      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    painter_.restore();
}

std::unique_ptr<IOffscreenCanvas> QPainterCanvas::CreateOffscreen(const Rect& area) {
    return std::make_unique<QImageOffscreen>(painter_, area);
}

QImageOffscreen::QImageOffscreen(QPainter& target, const Rect& area)
    : target_(target), area_(area),
      image_(std::max(area.Width(), 1), std::max(area.Height(), 1), QImage::Format_RGB32) {
    // The image's painter stays active for the whole life of the offscreen canvas, except briefly
    // inside CopyToTarget.
    painter_.begin(&image_);
    // The picture uses the target's coordinates and starts with the target's font.
    painter_.translate(-area.left, -area.top);
    painter_.setFont(target.font());
    canvas_ = std::make_unique<QPainterCanvas>(painter_, area);
}

QImageOffscreen::~QImageOffscreen() {
    canvas_.reset();
    painter_.end();
}

void QImageOffscreen::CopyToTarget() {
    if (area_.Empty())
        return;
    // The image's painter ends before the image is drawn. It then begins again with the same
    // translation, so drawing can continue after a copy.
    painter_.end();
    target_.drawImage(QPoint(area_.left, area_.top), image_);
    painter_.begin(&image_);
    painter_.translate(-area_.left, -area_.top);
}

} // namespace corvane::qt

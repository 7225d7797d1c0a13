#pragma once
#include <QImage>
#include <QPainter>
#include <memory>

#include "canvas/canvas.h"

namespace corvane::qt {

// A canvas on a QPainter (a widget's paint, or an image), in the painter's coordinates. It
// borrows the painter: whoever made it ends it. Lines keep the window system's rule (start
// drawn, end not); text is drawn with the font a FontHandle names (see qt_fonts.h), the
// painter's own when it is 0.
class QPainterCanvas : public ICanvas {
public:
    // clip: the area drawing can reach (the paint's exposed area).
    QPainterCanvas(QPainter& painter, const Rect& clip) : painter_(painter), clip_(clip) {}

    void FillRect(const Rect& rect, Colour colour) override;
    void Line(Point from, Point to, Colour colour) override;
    void DrawText(std::string_view text, const Rect& rect, const Rect& clip, Colour colour,
                  FontHandle font) override;
    Rect ClipBox() const override { return clip_; }
    std::unique_ptr<IOffscreenCanvas> CreateOffscreen(const Rect& area) override;

    QPainter& Painter() { return painter_; }

private:
    QPainter& painter_;
    Rect clip_;
};

// An image of area in the target's coordinates, drawn on its own painter and copied onto the
// target's painter in one drawImage.
class QImageOffscreen : public IOffscreenCanvas {
public:
    QImageOffscreen(QPainter& target, const Rect& area);
    ~QImageOffscreen() override;
    QImageOffscreen(const QImageOffscreen&) = delete;
    QImageOffscreen& operator=(const QImageOffscreen&) = delete;

    void FillRect(const Rect& rect, Colour colour) override { canvas_->FillRect(rect, colour); }
    void Line(Point from, Point to, Colour colour) override { canvas_->Line(from, to, colour); }
    void DrawText(std::string_view text, const Rect& rect, const Rect& clip, Colour colour,
                  FontHandle font) override {
        canvas_->DrawText(text, rect, clip, colour, font);
    }
    Rect ClipBox() const override { return area_; }
    std::unique_ptr<IOffscreenCanvas> CreateOffscreen(const Rect& area) override {
        return canvas_->CreateOffscreen(area);
    }
    void CopyToTarget() override;

private:
    QPainter& target_;
    Rect area_;
    QImage image_;
    QPainter painter_;
    std::unique_ptr<QPainterCanvas> canvas_;
};

QColor ToQColor(Colour colour);

} // namespace corvane::qt

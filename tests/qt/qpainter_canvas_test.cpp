// The canvas on a QPainter keeps the window system's drawing rules the controls rely on.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "hosts/qt/qpainter_canvas.h"

namespace corvane {
namespace {

// The canvas's Colour keeps red in its lowest byte. The fill test reads this value back as
// qRgb(255, 0, 0), and 0x00FFFFFF reads back as white.
constexpr Colour kRed = 0x000000FF;
constexpr QRgb kUntouched = 0xFFFF00FF; // magenta: no canvas call draws it

// Members are built in their declared order, image then painter then canvas, so the painter opens
// on an image that already exists. The canvas spans the whole 40 by 20 image.
class PainterCanvas : public ::testing::Test {
protected:
    PainterCanvas() : image(40, 20, QImage::Format_RGB32) { image.fill(kUntouched); }
    // Ending the painter writes every pending stroke into the image. The painter is then inactive,
    // so a test that draws again must begin it first.
    std::vector<QPoint> Drawn() {
        painter.end();
        std::vector<QPoint> drawn;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != kUntouched)
                    drawn.push_back({x, y});
        return drawn;
    }
    QImage image;
    QPainter painter{&image};
    qt::QPainterCanvas canvas{painter, Rect{0, 0, 40, 20}};
};

// A line includes its start point and excludes its end point, whichever way it runs. From 4,2 to
// 1,2 it covers x 4, 3 and 2; a one-pixel step covers only its start; and a line from a point to
// itself draws nothing.
TEST_F(PainterCanvas, LinesDrawTheirStartAndStopBeforeTheirEnd) {
    const struct {
        Point from, to;
        std::vector<QPoint> pixels;
    } cases[] = {
        {{1, 1}, {4, 1}, {{1, 1}, {2, 1}, {3, 1}}},
        {{4, 2}, {1, 2}, {{2, 2}, {3, 2}, {4, 2}}},
        {{6, 0}, {6, 3}, {{6, 0}, {6, 1}, {6, 2}}},
        {{8, 0}, {9, 0}, {{8, 0}}},
        {{10, 5}, {10, 5}, {}},
    };
    for (const auto& c : cases) {
        // Only the first case finds the fixture's painter still active, because Drawn ends it
        // after each case.
        if (painter.isActive())
            painter.end();
        image.fill(kUntouched);
        painter.begin(&image);
        canvas.Line(c.from, c.to, kRed);
        auto drawn = Drawn();
        // Both lists are sorted by row, then column, so the check ignores the order in which
        // pixels were listed.
        std::sort(drawn.begin(), drawn.end(), [](QPoint a, QPoint b) {
            return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x());
        });
        auto want = c.pixels;
        std::sort(want.begin(), want.end(), [](QPoint a, QPoint b) {
            return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x());
        });
        EXPECT_EQ(drawn, want) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    }
}

// A rectangle is left, top, right, bottom with the right and bottom edges excluded, so 2,3 to 5,4
// fills three pixels of row 3, and a zero-width rectangle fills none.
TEST_F(PainterCanvas, RectanglesFillTheirInsideOnly) {
    canvas.FillRect({2, 3, 5, 4}, kRed);
    canvas.FillRect({9, 9, 9, 12}, kRed); // empty
    EXPECT_EQ(Drawn(), (std::vector<QPoint>{{2, 3}, {3, 3}, {4, 3}}));
    EXPECT_EQ(image.pixel(2, 3), qRgb(255, 0, 0));
}

// Any pixel drawn left of 10 or from 20 on fails the test. The same check covers the call with an
// empty clip, which must not draw past that band.
TEST_F(PainterCanvas, TextStaysInsideItsClip) {
    canvas.DrawText("WWWWWWWW", {0, 0, 40, 20}, {10, 0, 20, 20}, kRed, 0);
    canvas.DrawText("WWWWWWWW", {0, 0, 40, 20}, {}, kRed, 0);
    const auto drawn = Drawn();
    ASSERT_FALSE(drawn.empty());
    for (const QPoint& p : drawn)
        EXPECT_TRUE(p.x() >= 10 && p.x() < 20) << p.x();
}

// The offscreen picture is addressed in the target's coordinates and reaches the image only when
// CopyToTarget runs. The corner checks show it covers 10,5 up to but not including 20,10.
TEST_F(PainterCanvas, AnOffscreenPictureReachesTheTargetInOneCopy) {
    auto picture = canvas.CreateOffscreen({10, 5, 20, 10});
    picture->FillRect({10, 5, 20, 10}, kRed);
    picture->FillRect({12, 6, 13, 7}, 0x00FFFFFF);
    painter.end();
    EXPECT_EQ(image.pixel(10, 5), kUntouched); // nothing before the copy
    painter.begin(&image);
    picture->CopyToTarget();
    picture.reset();
    painter.end();
    EXPECT_EQ(image.pixel(10, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(19, 9), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(12, 6), qRgb(255, 255, 255)); // in the target's coordinates
    EXPECT_EQ(image.pixel(20, 9), kUntouched);
    EXPECT_EQ(image.pixel(9, 5), kUntouched);
}

} // namespace
} // namespace corvane

#include "hosts/qt/qt_readable_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <algorithm>

#include "ui/dialog_messages.h"
#include "ui/dialog_templates.h"

namespace corvane::qt {
namespace {

// The margin that the map keeps from the window's left edge, kept on the right as well.
constexpr int kEdgeMargin = 16;
// Between a caption and the field to its right.
constexpr int kCaptionGap = 4;

// A caption's text in full in its own font: its width and one line's height.
QSize TextSize(const QWidget& widget, const QString& text) {
    const QFontMetrics metrics(widget.font());
    return {metrics.horizontalAdvance(text) + 2, metrics.height()};
}

// A caption keeps its place and takes the room to its right, up to the next control or the
// window's margin, so that the longer texts a run gives it ("Verifying Sector") fit as well;
// the heading, centred over the column, keeps its width. Each is one line high at least.
void FitLabel(QLabel& label, int windowWidth) {
    const QSize text = TextSize(label, label.text());
    QRect at = label.geometry();
    if (!(label.alignment() & Qt::AlignHCenter))
        at.setWidth(std::max(at.width(), windowWidth - kEdgeMargin - at.x()));
    at.setWidth(std::max(at.width(), text.width()));
    at.setHeight(std::max(at.height(), text.height()));
    label.setGeometry(at);
}

// A value field reaches the window's right margin: the model's field holds up to the 16
// characters of the SCSI product name, wider than the template's field in this font.
void FitValueField(QLineEdit& field, int windowWidth) {
    QRect at = field.geometry();
    at.setWidth(std::max(at.width(), windowWidth - kEdgeMargin - at.x()));
    field.setGeometry(at);
}

// The status line carries sentences (the no-drive message, the result of a run): it breaks
// them at words over two lines rather than cutting them at the map's width.
void FitStatusLine(QLabel& status, int below) {
    QRect at = status.geometry();
    // What the label itself asks for two lines, its frame and margin included.
    const QString shown = status.text();
    status.setText("X\nX");
    const int twoLines = status.heightForWidth(at.width());
    status.setText(shown);
    at.setHeight(std::max(at.height(), std::min(twoLines, below - at.y() - 2)));
    status.setGeometry(at);
}

} // namespace

QPushButton* MakeReadable(QtDialogHost& host, std::function<void()> about) {
    QWidget& window = *host.Window();
    const int windowWidth = window.width();
    for (const DialogControl& c : MainDialogTemplate().controls) {
        QWidget* widget = host.Item(c.id);
        if (widget == nullptr)
            continue;
        if (c.id == kIdcStatus) {
            if (auto* status = qobject_cast<QLabel*>(widget))
                FitStatusLine(*status, host.Item(kIdcDriveCombo)->y());
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            FitLabel(*label, windowWidth);
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            if (field->isReadOnly())
                FitValueField(*field, windowWidth);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QRect at = button->geometry();
            at.setWidth(std::max(at.width(), button->sizeHint().width()));
            button->setGeometry(at);
        }
        // A field that only shows a value is read with the mouse, never tabbed through.
        if (auto* field = qobject_cast<QLineEdit*>(widget); field && field->isReadOnly())
            field->setFocusPolicy(Qt::ClickFocus);
    }
    // The captions end where the next control to their right begins.
    for (const DialogControl& c : MainDialogTemplate().controls) {
        auto* label = qobject_cast<QLabel*>(host.Item(c.id));
        if (label == nullptr || c.id == kIdcStatus || (label->alignment() & Qt::AlignHCenter))
            continue;
        for (const DialogControl& other : MainDialogTemplate().controls) {
            QWidget* right = host.Item(other.id);
            if (right == nullptr || right == label || right->x() <= label->x())
                continue;
            QRect at = label->geometry();
            if (at.intersects(right->geometry()))
                label->resize(right->x() - kCaptionGap - at.x(), at.height());
        }
    }

    auto* aboutButton = new QPushButton(kAboutButtonText, &window);
    aboutButton->setFont(host.Item(kIdcStartTest)->font());
    aboutButton->setAutoDefault(false);
    const QRect stop = host.Item(kIdcStopTest)->geometry();
    const QRect combo = host.Item(kIdcDriveCombo)->geometry();
    // Under Stop Test, level with the chooser, at the window's right margin.
    const int width = std::max(stop.width(), aboutButton->sizeHint().width());
    aboutButton->setGeometry(windowWidth - kEdgeMargin - width, combo.y(), width, combo.height());
    aboutButton->setFocusPolicy(Qt::ClickFocus);
    aboutButton->show();
    QObject::connect(aboutButton, &QPushButton::clicked, about);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), &window);
    QObject::connect(help, &QShortcut::activated, about);

    // The keyboard's way through the window: the drive to destroy, how, then Start and Stop.
    QWidget* order[] = {host.Item(kIdcDriveCombo), host.Item(kIdcQuickTest),
                        host.Item(kIdcFullTest), host.Item(kIdcStartTest), host.Item(kIdcStopTest)};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    // The modes are one stop, as a group of radios is: the checked one, whichever chose it.
    for (int id : {kIdcQuickTest, kIdcFullTest}) {
        auto* radio = qobject_cast<QAbstractButton*>(host.Item(id));
        QObject::connect(radio, &QAbstractButton::toggled, [&host](bool) {
            for (int each : {kIdcQuickTest, kIdcFullTest}) {
                auto* button = qobject_cast<QAbstractButton*>(host.Item(each));
                button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
            }
        });
    }
    order[0]->setFocus();
    return aboutButton;
}

} // namespace corvane::qt

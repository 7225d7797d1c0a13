#include "hosts/qt/qt_template_widgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/dialog_messages.h"

namespace corvane::qt {
namespace {

constexpr int kPixelsPer4UnitsAcross = 6;
constexpr int kPixelsPer8UnitsDown = 12;

// Rounds units x pixels / per to the nearest pixel, as the window system maps dialog units.
int Scale(int units, int pixels, int per) {
    return (units * pixels + per / 2) / per;
}

QWidget* MakeWidget(const DialogControl& c, QWidget& dialog,
                    const std::function<FontHandle()>& dialogFont) {
    const QString text = QString::fromUtf8(c.text ? c.text : "");
    if (c.style & kStyleSelfDrawn)
        return new QtControlWidget(&dialog, dialogFont);
    switch (c.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(text, &dialog);
        label->setTextFormat(Qt::PlainText);
        // A static breaks its text at words, and what does not fit below is cut off.
        label->setWordWrap(true);
        label->setAlignment((c.style & kStyleCentred) ? Qt::AlignHCenter | Qt::AlignTop
                                                      : Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::Edit: {
        if ((c.style & kStyleReadOnly) && !(c.style & kStyleCentred)) {
            // A read-only line of sentences, not of a value: framed like an edit, it breaks
            // its text at words where an edit would cut it.
            auto* line = new QLabel(text, &dialog);
            line->setTextFormat(Qt::PlainText);
            line->setWordWrap(true);
            line->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            line->setMargin(1);
            line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            return line;
        }
        auto* edit = new QLineEdit(text, &dialog);
        edit->setReadOnly(c.style & kStyleReadOnly);
        edit->setAlignment((c.style & kStyleCentred) ? Qt::AlignCenter : Qt::AlignLeft);
        edit->setFrame(c.style & kStyleBorder);
        return edit;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, &dialog);
        // Enter is the dialog's, as in a dialog without a default button.
        button->setAutoDefault(false);
        return button;
    }
    case ControlKind::RadioButton:
        return new QRadioButton(text, &dialog);
    case ControlKind::ComboBox:
        return new QComboBox(&dialog);
    case ControlKind::ProgressBar:
        return new QtControlWidget(&dialog, dialogFont);
    }
    return nullptr;
}

} // namespace

QRect TemplatePixels(const TemplateRect& r) {
    return QRect(Scale(r.x, kPixelsPer4UnitsAcross, 4), Scale(r.y, kPixelsPer8UnitsDown, 8),
                 Scale(r.width, kPixelsPer4UnitsAcross, 4),
                 Scale(r.height, kPixelsPer8UnitsDown, 8));
}

QSize TemplatePixels(const DialogTemplate& tmpl) {
    return TemplatePixels(TemplateRect{0, 0, tmpl.width, tmpl.height}).size();
}

TemplateWidgets BuildTemplateWidgets(const DialogTemplate& tmpl, QWidget& dialog,
                                     const std::function<FontHandle()>& dialogFont,
                                     const std::function<void(int id, unsigned code)>& command) {
    TemplateWidgets made;
    QButtonGroup* group = nullptr;
    for (const DialogControl& c : tmpl.controls) {
        QWidget* widget = MakeWidget(c, dialog, dialogFont);
        QRect at = TemplatePixels(c.rect);
        // A combo's template height is that of its open list; closed it is one line high.
        if (c.kind == ControlKind::ComboBox)
            at.setHeight(widget->sizeHint().height());
        widget->setGeometry(at);
        widget->setEnabled((c.style & kStyleDisabled) == 0);
        const int id = c.id;
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            if (group == nullptr || (c.style & kStyleFirstOfGroup))
                group = new QButtonGroup(&dialog);
            group->addButton(radio);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QObject::connect(button, &QAbstractButton::clicked,
                             [command, id] { command(id, kBnClicked); });
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            QObject::connect(combo, &QComboBox::activated,
                             [command, id] { command(id, kCbnSelChange); });
        if (id != kIdcStatic)
            made.byId[id] = widget;
        made.kinds[id] = c.kind;
    }
    return made;
}

} // namespace corvane::qt

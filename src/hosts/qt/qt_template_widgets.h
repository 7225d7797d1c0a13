#pragma once
#include <QRect>
#include <QWidget>
#include <functional>
#include <map>

#include "hosts/qt/qt_control_widget.h"
#include "ui/dialog_templates.h"

namespace corvane::qt {

// The pixels of a rectangle of the template, in the dialog units of its font: 4 units across
// are 6 pixels and 8 units down are 12, the measure of the template's font on our Windows
// builds' screens, so both windows put the unmoved controls in the same places.
QRect TemplatePixels(const TemplateRect& rect);
QSize TemplatePixels(const DialogTemplate& tmpl);

// The widgets of a template's controls inside dialog, in template (tab) order: a label for a
// static, a line edit for an edit, buttons, a combo box, and a QtControlWidget for what draws
// itself. Radio buttons from one that starts a group to the next such are exclusive.
struct TemplateWidgets {
    std::map<int, QWidget*> byId;
    std::map<int, ControlKind> kinds;
};

// Builds them; command is told the control id and notification code of every click and of
// every selection the user makes in a combo box, as WM_COMMAND carries them.
TemplateWidgets BuildTemplateWidgets(const DialogTemplate& tmpl, QWidget& dialog,
                                     const std::function<FontHandle()>& dialogFont,
                                     const std::function<void(int id, unsigned code)>& command);

} // namespace corvane::qt

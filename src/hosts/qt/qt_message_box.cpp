#include "hosts/qt/qt_message_box.h"

#include <QMessageBox>

#include "base/vocabulary.h"

namespace corvane::qt {
namespace {

constexpr std::uint32_t kIconMask = 0xF0;
constexpr std::uint32_t kIconQuestion = 0x20;

QMessageBox::Icon IconOf(std::uint32_t style) {
    switch (style & kIconMask) {
    case kMbIconError:
        return QMessageBox::Critical;
    case kMbIconExclamation:
        return QMessageBox::Warning;
    case kIconQuestion:
        return QMessageBox::Question;
    case kMbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   std::uint32_t style) {
    const bool yesNo = (style & kMbYesNo) != 0;
    QMessageBox box(IconOf(style), QString::fromStdString(caption), QString::fromStdString(text),
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, owner);
    // The texts are shown as they are: no markup.
    box.setTextFormat(Qt::PlainText);
    // Every question here is whether to destroy data: Enter alone must not say yes.
    if (yesNo)
        box.setDefaultButton(QMessageBox::No);
    const int pressed = box.exec();
    if (!yesNo)
        return kIdOk;
    return pressed == QMessageBox::Yes ? kIdYes : kIdNo;
}

} // namespace corvane::qt

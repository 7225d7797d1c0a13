/*
 * Makes, releases and reads the QFont objects behind FontHandle values, and logs when the face
 * asked for is not the one the font matcher picks.
 */
#include "hosts/qt/qt_fonts.h"

#include <QFontInfo>

#include "log/log_state.h"

namespace corvane::qt {

FontHandle MakeFontHandle(int pixelHeight, const std::string& face) {
    auto* font = new QFont(QString::fromStdString(face));
    font->setPixelSize(pixelHeight);
    // Without the face itself, the font matcher's closest sans face stands in; say which.
    font->setStyleHint(QFont::SansSerif);
    // QFontInfo gives the family actually matched; a mismatch, ignoring case, is only logged and
    // the substitute is kept.
    const QString used = QFontInfo(*font).family();
    if (used.compare(QString::fromStdString(face), Qt::CaseInsensitive) != 0)
        LogMessage("The font ", face, " is not installed: the controls use ", used.toStdString(),
                   " instead");
    return reinterpret_cast<FontHandle>(font);
}

void ReleaseFontHandle(FontHandle font) {
    delete reinterpret_cast<QFont*>(font);
}

const QFont* FontOf(FontHandle font) {
    return reinterpret_cast<const QFont*>(font);
}

} // namespace corvane::qt

#pragma once
#include <QFont>
#include <string>

#include "canvas/canvas.h"

namespace corvane::qt {

// Fonts travel through the portable code as FontHandle, as a Windows font handle does: here
// the handle is the address of a QFont that the host made and releases.
FontHandle MakeFontHandle(int pixelHeight, const std::string& face);
void ReleaseFontHandle(FontHandle font);
// The font of handle; null for 0.
const QFont* FontOf(FontHandle font);

} // namespace corvane::qt

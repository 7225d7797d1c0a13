#pragma once
#include <QWidget>
#include <cstdint>
#include <string>

namespace corvane::qt {

// A modal message box owned by owner with the style's buttons (OK, or Yes and No) and icon;
// returns the answer as the portable code numbers it (kIdOk, kIdYes, kIdNo).
int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   std::uint32_t style);

} // namespace corvane::qt

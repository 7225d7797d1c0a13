#pragma once
#include <QPushButton>
#include <functional>

#include "hosts/qt/qt_dialog_host.h"

namespace corvane::qt {

// What the Linux main window adds to the template so that a person can read and use it. The
// template's widths are those of the Windows font, which cut most captions in the font this
// window uses; here every caption, radio and the heading grows to its text, the value fields
// to the model's longest name, and the status line takes two lines. Places stay where the
// template puts them. The keyboard goes chooser, mode, Start, Stop; read-only fields are left
// out of it. About gets a visible button and F1.
//
// Call once the dialog has moved its controls and given them its font. about opens the About
// box. Returns the About button.
QPushButton* MakeReadable(QtDialogHost& host, std::function<void()> about);

// The text of the About button.
inline constexpr const char* kAboutButtonText = "About";

} // namespace corvane::qt

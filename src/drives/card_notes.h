#pragma once
#include <string>
#include <vector>

#include "os/device_identity.h"

namespace corvane {

// What in a card's identity is known to be blank or made up, one note each, in plain words:
// genuine cards carry a manufacturer id assigned by the card associations (never 0), an OEM id
// and a serial of their own (not 0, not all bits set). Empty when nothing stands out; a field
// the system did not give draws no note.
std::vector<std::string> CardNotes(const os::CardIdentity& card);

} // namespace corvane

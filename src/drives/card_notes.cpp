/*
 * Checks each identity field the system reported against its blank values and returns one plain
 * note per match. Each test first checks that the optional holds a value, so an unreported field
 * never draws a note.
 */
#include "drives/card_notes.h"

namespace corvane {

std::vector<std::string> CardNotes(const os::CardIdentity& card) {
    std::vector<std::string> notes;
    if (card.manufacturerId && *card.manufacturerId == 0)
        notes.emplace_back("manufacturer id 0 is assigned to no maker, a common sign of a "
                           "counterfeit card");
    if (card.oemId && (*card.oemId == 0 || *card.oemId == 0xFFFF))
        notes.emplace_back("the OEM id is blank");
    if (card.serial && (*card.serial == 0 || *card.serial == 0xFFFFFFFF))
        notes.emplace_back("the serial is blank (" +
                           std::string(*card.serial == 0 ? "0" : "all bits set") +
                           "), a common sign of a counterfeit card");
    return notes;
}

} // namespace corvane

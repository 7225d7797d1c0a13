/*
 * Turns error codes into text: the system's message for the calling thread's last OS error, and a
 * fixed table of file-exception causes whose entry is both logged and shown in a message box.
 */
#include "log/error_text.h"

#include "base/last_error.h"
#include "log/log_state.h"

namespace corvane {
namespace {

// Indexed directly by cause number, so entry 0 answers cause 0; moving or inserting an entry
// shifts the text of every later cause.
const char* const kFileExceptionTexts[] = {
    "ERROR: No error occurred!",
    "ERROR: An unspecified error occurred!",
    "ERROR: File not found!",
    "ERROR: The file could not be located!",
    "ERROR: All or part of the path is invalid!",
    "ERROR: The permitted number of open files was exceeded!",
    "ERROR: There was an attempt to use an invalid file handle!",
    "ERROR: The current working directory cannot be removed!",
    "ERROR: There are no more directory entries!",
    "ERROR: There was an error trying to set the file pointer!",
    "ERROR: There was a hardware error!",
    "ERROR: SHARE.EXE was not loaded, or a shared region was locked!",
    "ERROR: There was an attempt to lock a region that was already locked!",
    "ERROR: The disk is full!",
    "ERROR: The end of file was reached!",
};

} // namespace

void FormatLastError(os::ISystem& system, std::string& text) {
    text = system.ErrorText(LastOsError());
}

const char* FileExceptionText(int cause) {
    constexpr int count = static_cast<int>(std::size(kFileExceptionTexts));
    // Both ends are checked, so a negative cause or one past the table (15 here, with fifteen
    // entries numbered 0 to 14) yields an empty string instead of a read outside the array.
    return (cause >= 0 && cause < count) ? kFileExceptionTexts[cause] : "";
}

void ReportFileException(int cause, IMessageBoxHost& boxes) {
    const char* text = FileExceptionText(cause);
    // The text is logged before the box is shown, so it reaches the log even while the box still
    // waits for the user.
    LogMessage("Type of Exception - ", text);
    boxes.MessageBox(text, "", kMbOk | kMbIconExclamation);
}

} // namespace corvane

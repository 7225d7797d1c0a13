// What the user reads, letter for letter: every refusal, the confirmation, the verdicts and
// the failure messages against their texts written out here, so that a slip in the one
// constant the code keeps cannot pass the tests that compare with that constant.
#include <gtest/gtest.h>

#include <string>

#include "app/corvane_app.h"
#include "drives/drive_texts.h"
#include "drives/panel_text.h"
#include "sizetest/raw_sector_access.h"
#include "sizetest/size_test_texts.h"

namespace corvane {
namespace {

// Each pair sets a value the code produces, either a constant or the result of a formatting
// function, beside the literal text the user must see. The comparison is exact, so every space,
// doubled space, line break and letter of the literal counts, and the literal is never to be built
// from the constant it checks.
TEST(UserTexts, EveryMessageReadsAsWritten) {
    // The sizes are worked through in bytes. 3ULL << 30 is 3 GiB and reads "3.00 GB". 15728640
    // sectors of 512 bytes are 8053063680 bytes, 7.5 times 2^30, so the real size reads "7.50 GB"
    // while the failure stands at "0.00 B". Sector 6291456 times 512 is 3221225472 bytes, so the
    // sector and the "3.00 GB" position name the same place.
    const std::pair<std::string, std::string> texts[] = {
        {kOsNotSupportedText, "Support for Windows 95, 98, ME & NT4.0 has been discontinued, We "
                              "are sorry for any inconvenience."},
        {kOsNotSupportedCaption, "Your OS not supported"},
        {kNeedAdminText, "In Windows XP or earlier administrator privileges are required. Please "
                         "run program with administrator rights"},
        {kNeedAdminCaption, "Need admin rights"},
        {kSocketsFailedText, "Failed to Initialize Sockets"},
        {kNoRemovableDrivesText,
         "No removable drives found (NOTE: eSata flash are not classed as removable)"},
        {kErrorSelectingDeviceText, "Error selecting device"},
        {kSelectedDeviceNotFoundText, "Selected device was not found,  list will be reset"},
        {kProbeAllocFailedText, "Fatal error trying to allocated buffer memory"},
        {kProbeAllocFailedCaption, "Fatal Error"},
        {kBufferTooShortText, "Error, supplied buffer is smaller than write size request"},
        {kAllocFailedText, "Fatal error, unable to allocate required memory"},
        {kZeroSectorsText,
         "Drive report zero sectors.  No media detected in drive, or drive not formatted"},
        {kConfirmText, "This test will destroy or corrupt data on the media.\n\nWhen complete you "
                       "will be given the option to reformat it."},
        {kConfirmCaption, "Are you sure you want to continue?"},
        {kGenuineVerdict, "Test Complete. No errors found.\n\nSize seems to be genuine.\n\nThis "
                          "disk will now need reformatting.  Do you want to launch Micrsoft "
                          "format?"},
        {kAbortVerdict, "Aborted at user request.\n\nThis disk will now need reformatting.  Do "
                        "you want to launch Micrsoft format?"},
        {kFormatCaption, "Launch the formatter?"},
        {kWriteFailureAt + FormatSize(3ULL << 30), "Write Failure at 3.00 GB"},
        {VerifyFailureText(1ULL << 30), "Verify Failure at 1.00 GB"},
        {FirstSectorOverwrittenText(15728640ULL * 512),
         "Verify Failure at 0.00 B The firstsector has been overwritten. Real size is probably "
         "7.50 GB"},
        {WritePassVerifyFailureText(6291456, 3ULL << 30),
         "Verify failure while writing sector 6291456 at 3.00 GB\n\nWrite error.\n\nThis disk is "
         "either faulty or a fake size"},
    };
    // Each pair is checked with EXPECT, so one wrong text does not stop the rest from being
    // compared, and each mismatch is reported on its own.
    for (const auto& [code, written] : texts)
        EXPECT_EQ(code, written);
}

} // namespace
} // namespace corvane

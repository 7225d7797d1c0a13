// The pace of the drives' status lines, which the console keeps for every view.
#include <gtest/gtest.h>

#include <cstdio>

#include "hosts/cli/cli_console.h"

namespace corvane::cli {
namespace {

TEST(CliConsole, StatusLinesAreDueByTheirOwnDrivesPace) {
    struct Case {
        StatusLine status;
        bool dueAtStart; // a drive's first line, at once after its run started
    };
    // On a terminal every drive draws at once; a plain line waits a period, so a short run
    // prints none; with status lines off nothing is ever due.
    const Case cases[] = {
        {StatusLine::Terminal, true}, {StatusLine::Plain, false}, {StatusLine::Off, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        CliConsole console(out, c.status, true);
        const int first = console.AddDrive("E:");
        const int second = console.AddDrive("F:");
        console.StartStatus(first);
        console.StartStatus(second);
        // One drive's line does not hold back another's.
        EXPECT_EQ(console.StatusDue(first), c.dueAtStart);
        EXPECT_EQ(console.StatusDue(second), c.dueAtStart);
        std::fclose(out);
    }
}

} // namespace
} // namespace corvane::cli

// The daemon's lines cut out of the socket's bytes however they arrive, with a small longest
// report so that the cases stay readable: whole lines in order, and each line too long skipped up
// to its end, told once, whatever follows it.
#include "platform/location/GpsdReportLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::location::GpsdReportLines;

namespace {

struct Taken {
    std::vector<std::string> lines;
    int skipped = 0;
};

Taken take(const std::vector<std::string> &pieces) {
    GpsdReportLines reports(8);
    Taken taken;
    for (const std::string &piece : pieces) {
        reports.take(
            piece, [&](char *line) { taken.lines.emplace_back(line); }, [&] { ++taken.skipped; });
    }
    return taken;
}

TEST(GpsdReportLinesTest, LinesArriveWholeAndTooLongOnesAreSkippedToTheirEnd) {
    const struct {
        const char *what;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
        int skipped;
    } cases[] = {
        {"lines in one piece", {"ab\ncd\n"}, {"ab", "cd"}, 0},
        {"lines cut anywhere", {"a", "b\nc", "d", "\n"}, {"ab", "cd"}, 0},
        {"a line not ended yet", {"ab\ncd"}, {"ab"}, 0},
        {"empty lines", {"\n\nab\n"}, {"", "", "ab"}, 0},
        {"the longest line", {"12345678\n"}, {"12345678"}, 0},
        {"the longest line ended in the next piece", {"12345678", "\nab\n"}, {"12345678", "ab"}, 0},
        {"one byte too long", {"123456789\nab\n"}, {"ab"}, 1},
        {"too long only with the next piece", {"12345678", "9\nab\n"}, {"ab"}, 1},
        {"a long line in many pieces", {"1234", "5678", "9abc", "defg", "h\nab\n"}, {"ab"}, 1},
        {"two long lines in a row", {"123456789\n123456789\nab\n"}, {"ab"}, 2},
        {"a line before and after", {"ab\n123456789", "0\ncd\n"}, {"ab", "cd"}, 1},
        // The line end of a skipped line ends the skip, not the line after it.
        {"a skipped line ended alone", {"123456789", "\n", "ab\n"}, {"ab"}, 1},
    };
    for (const auto &c : cases) {
        const Taken taken = take(c.pieces);
        EXPECT_EQ(taken.lines, c.lines) << c.what;
        EXPECT_EQ(taken.skipped, c.skipped) << c.what;
    }
}

// A line that goes on and on (a daemon gone wrong) is told once, however much of it comes, and
// the lines after its end still arrive.
TEST(GpsdReportLinesTest, ALineThatGoesOnIsToldOnceAndTheNextLinesArrive) {
    GpsdReportLines reports;
    Taken taken;
    const auto onLine = [&](char *line) { taken.lines.emplace_back(line); };
    const auto onSkip = [&] { ++taken.skipped; };
    const std::string piece(4096, '[');
    for (int count = 0; count < 10'000; ++count) {
        reports.take(piece, onLine, onSkip);
    }
    reports.take("]\nab\ncd\n", onLine, onSkip);
    EXPECT_EQ(taken.skipped, 1);
    EXPECT_EQ(taken.lines, (std::vector<std::string>{"ab", "cd"}));
}

} // namespace

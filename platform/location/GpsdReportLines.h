// The GPS daemon's reports cut out of what its socket gives: one JSON object a line, however the
// bytes arrive, each line handed over whole. A line longer than the longest report is skipped up
// to its end, so that what follows it still arrives on the same connection, and its memory is
// bounded however long the line goes on (one that never ends included). libgps's own reader
// takes no such line: it fails at every read from then on, and the connection with it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform::location {

class GpsdReportLines {
public:
    // The longest line libgps itself reads (its buffer holds 20480 bytes with the line end).
    // The daemon's longest reports, sky views of many satellites, take about half of it.
    static constexpr std::size_t longestReport = 20479;

    // A whole line without its line end, ended by a NUL that stands where the line end was.
    using LineHandler = std::function<void(char *line)>;
    // Told once for each line that is skipped, as soon as it is longer than the longest report.
    using SkipHandler = std::function<void()>;

    explicit GpsdReportLines(std::size_t longest = longestReport) : _longest(longest) {}

    // Takes the next bytes the socket gave and hands over the lines they end, in order.
    void take(std::string_view received, const LineHandler &onLine, const SkipHandler &onSkip);

private:
    const std::size_t _longest;
    // The start of a line whose end has not come yet; never longer than the longest report.
    std::string _pending;
    // Whether the bytes up to the next line end belong to a line that is skipped.
    bool _skipping = false;
};

} // namespace platform::location

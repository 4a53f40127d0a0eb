// What a page may ask of the program. What a page costs litehtml (its parse, the matching of its
// style, its layout and the drawing of a frame) is measured, not guessed: before the view shows
// a page, the page's first build, layout and frame run as a trial in a process of their own under
// a bound of processor time and of memory, killed at either (WebPageTrial), and a page whose
// trial is killed or fails is not shown. Checked beforehand is only what is exact and cheap: the
// bytes of the page and of each style sheet, how deep style sheets import one another (a sheet
// already being read is imported as empty, so that no loop of imports goes on for ever), and the
// pixels of the pictures a page decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::web {

struct WebPageLimits {
    // The page's own bytes (its style sheets and pictures come under the fetch limits).
    std::size_t maximumPageBytes = std::size_t{1} << 20;
    // One style sheet's bytes (each sheet it links or imports).
    std::size_t maximumStyleSheetBytes = std::size_t{1} << 20;
    // How many style sheets may lie one inside another through @import, the first the page
    // names included: litehtml reads an imported sheet while it reads the one importing it,
    // deeper into the stack with each.
    std::size_t maximumImportDepth = 16;
    // The pixels of the pictures one page may decode; pictures beyond are left out.
    std::uint64_t maximumPicturePixels = 16'000'000;
    // The trial's processor time for the page's build, layout and first frame, in layouts of the
    // reference page (ReferencePage) as the trial's process measures them while it waits for its
    // page. What litehtml takes for a page differs between machines several times over (a slower
    // processor, cores shared with other work), and a bound in seconds that stops the costly
    // pages on one refuses ordinary pages on another; counted in the machine's own pace, a page
    // costs about the same anywhere. On a machine of eight busy cores (two of them alone, each
    // shared with a loop), Node's fs.html (661 KB, the costliest ordinary page the tests know)
    // took 51 to 125 of these layouts, and the cheapest of the tests' costly pages that fits the
    // trial's memory (HostilePages: 4,000 selectors sharing 64 KB of declarations) 335 to 406.
    double trialReferenceLayouts = 200;
    // A bound in seconds of processor time instead, when set (a test that wants a costly page
    // refused at once, or tried with time to spare).
    std::optional<double> trialSeconds = std::nullopt;
    // The memory the trial may take beyond what its program held when the page came, in bytes
    // (not counted under the sanitizers, whose runtime reserves terabytes of address space).
    std::uint64_t trialBytes = 300'000'000;
    // The things (rectangles, texts, pictures) one frame of the page may draw.
    std::uint64_t maximumDrawsPerFrame = 50'000;
    // How long the trial may take no processor time while it waits for no answer of the view's
    // before it is ended, in seconds: a stopped trial (SIGSTOP, a debugger) would hold the page
    // for ever. A trial that works but waits for its turn on a busy machine takes some time
    // within a fraction of a second: on two cores each kept busy by a loop of its own, with
    // sanitized test programs beside them, the longest such wait measured was 0.16 s.
    double trialStandstillSeconds = 5;
};

} // namespace platform::web

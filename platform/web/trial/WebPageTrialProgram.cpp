// web-page-trial: the trial of a page for the web view, started by WebPageTrial, which it talks
// to through its standard input and output (WebPageTrialMessage). It waits for the page, then
// builds, lays out and draws it once (runWebPageTrial), asking for the style sheets and pictures
// litehtml names, and says what it measured. What every page needs (the text faces, litehtml's
// default style, a small page's work done once: warmUp) it does before the page comes, as the
// web view starts it ahead of its page, and it measures the machine's pace then too (the
// reference page's layouts: referenceSeconds); from then on its processor time and memory are
// bounded as the page message says: at the time a timer on its processor clock kills it (its
// processor-time limit a second later, in case), past the memory its allocations fail and it
// ends with WebPageTrial::outOfMemoryStatus. litehtml runs on a thread whose stack is a mebibyte
// smaller than the main thread's may grow, so that a page whose nesting fits here fits the web
// view's main thread too, with room for what lies below it there.
//
// It writes no log and opens no window. It ends with status 0 once it has said its result, at
// once with status 1 when its caller goes (its input ends, or it was started by another), and
// with WebPageTrial::noThreadStatus when it cannot start its thread.
#include "platform/foundation/OutOfMemory.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/FontWeight.h"
#include "platform/ui/TextMetrics.h"
#include "platform/web/ReferencePage.h"
#include "platform/web/WebDocumentContainer.h"
#include "platform/web/WebPageTrial.h"
#include "platform/web/WebPageTrialMessage.h"
#include "platform/web/WebPageTrialRun.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#if defined(__has_feature)
#define TRIAL_HAS_FEATURE(feature) __has_feature(feature)
#else
#define TRIAL_HAS_FEATURE(feature) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) ||                               \
    TRIAL_HAS_FEATURE(address_sanitizer) || TRIAL_HAS_FEATURE(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
// The sanitizers' runtime reserves terabytes of address space: no bound of it means anything.
constexpr bool memoryBounded = !sanitized;
// Under the sanitizers the program's own code runs several times slower and litehtml's (a
// library of the system's, not instrumented) does not: the reference page, much of it the
// program's text measuring and drawing, set bounds of 26 s (address) and 121 s (thread) there,
// in which a page of litehtml's work that the plain build refuses for its memory passes, and a
// costly one holds the manual for two minutes. There the bound is at most the fixed one those
// builds had before the machine's pace was measured.
constexpr double sanitizedTrialSeconds = 3;

namespace {

using platform::web::WebPageTrialMessage;

constexpr std::size_t stackMargin = std::size_t{1} << 20;

[[noreturn]] void callerGone() {
    _exit(1);
}

// The conversation with the web view over standard input and output.
class StandardStreams final : public platform::web::WebPageTrialQuestions {
public:
    WebPageTrialMessage receive() {
        for (;;) {
            if (std::optional<WebPageTrialMessage> message = _reader.next()) {
                return std::move(*message);
            }
            if (_reader.damaged()) {
                callerGone();
            }
            char buffer[65536];
            const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                callerGone();
            }
            _reader.add(std::string_view(buffer, static_cast<std::size_t>(count)));
        }
    }

    void send(const WebPageTrialMessage &message) {
        const std::string bytes = message.encoded();
        for (std::size_t written = 0; written < bytes.size();) {
            const ssize_t count =
                ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                callerGone();
            }
            written += static_cast<std::size_t>(count);
        }
    }

    void expectStyleSheet(const std::string &url) override {
        if (_styleSheetsAsked.insert(url).second) {
            send({WebPageTrialMessage::Kind::wantStyleSheet, {url}});
        }
    }

    std::optional<std::string> styleSheet(const std::string &url) override {
        expectStyleSheet(url);
        for (;;) {
            if (const auto found = _styleSheets.find(url); found != _styleSheets.end()) {
                return found->second;
            }
            take(receive());
        }
    }

    void wantImage(const std::string &url) override {
        if (_imagesAsked.insert(url).second) {
            send({WebPageTrialMessage::Kind::wantImage, {url}});
        }
    }

    std::map<std::string, std::optional<platform::ui::Size>> imageSizes() override {
        while (_images.size() < _imagesAsked.size()) {
            take(receive());
        }
        return _images;
    }

private:
    void take(const WebPageTrialMessage &message) {
        if (message.kind == WebPageTrialMessage::Kind::styleSheet && !message.fields.empty()) {
            _styleSheets[message.fields[0]] =
                message.fields.size() > 1 ? std::optional(message.fields[1]) : std::nullopt;
        } else if (message.kind == WebPageTrialMessage::Kind::image && !message.fields.empty() &&
                   _imagesAsked.contains(message.fields[0])) {
            _images[message.fields[0]] = message.fields.size() > 2
                                             ? std::optional(platform::ui::Size{
                                                   std::strtod(message.fields[1].c_str(), nullptr),
                                                   std::strtod(message.fields[2].c_str(), nullptr)})
                                             : std::nullopt;
        } else {
            callerGone();
        }
    }

    platform::web::WebPageTrialMessageReader _reader;
    std::set<std::string> _styleSheetsAsked;
    std::map<std::string, std::optional<std::string>> _styleSheets;
    std::set<std::string> _imagesAsked;
    std::map<std::string, std::optional<platform::ui::Size>> _images;
};

// Asks nothing: the warm-up page names no style sheet or picture.
class NoQuestions final : public platform::web::WebPageTrialQuestions {
public:
    void expectStyleSheet(const std::string &) override {}
    std::optional<std::string> styleSheet(const std::string &) override { return std::nullopt; }
    void wantImage(const std::string &) override {}
    std::map<std::string, std::optional<platform::ui::Size>> imageSizes() override { return {}; }
};

// Builds, lays out and draws a small page of what manuals hold (headings, paragraphs, emphasis,
// links, lists, a table, a style element, every printable letter in the usual sizes) while the
// process waits for its page: the first page's work then finds litehtml's code and data, the text
// faces' glyphs and the heap at hand, as the view's own process does, and a small page's trial
// costs about what its build does in the view.
void warmUp() {
    std::string letters;
    for (char letter = ' '; letter <= '~'; ++letter) {
        letters += letter == '<'   ? std::string("&lt;")
                   : letter == '&' ? "&amp;"
                                   : std::string(1, letter);
    }
    const std::string page =
        "<html><head><style>body { font-family: sans-serif; margin: 8px; color: #222 }"
        " h1, h2, h3 { color: #036 } .note { background: #eef; padding: 4px; border: 1px solid "
        "#ccd }"
        " a:hover { text-decoration: underline } table td { padding: 2px }</style></head><body>"
        "<h1>" +
        letters + "</h1><h2>" + letters + "</h2><h3>" + letters + "</h3><p>" + letters + " <b>" +
        letters + "</b> <i>" + letters + "</i> <a href=\"#a\">" + letters + "</a> <code>" +
        letters + "</code></p><ul><li>" + letters + "</li></ul><ol><li>" + letters +
        "</li></ol><div class=note><small>" + letters + "</small></div><table><tr><th>" + letters +
        "</th><td>" + letters + "</td></tr></table></body></html>";
    NoQuestions none;
    platform::web::runWebPageTrial({"file:///warm-up.html", page, 320, 480, 1}, none);
}

double processorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The processor time one build, layout and frame of the reference page takes here, now. The
// first layout of it is not counted: it grows the heap and measures text at sizes the warm-up
// did not, work the page then finds done, and takes two to four times as long as those after
// it. Of the three after it, the middle one: a burst of other work on the core that holds one of
// them back moves nothing.
double referenceSeconds() {
    const std::string page = platform::web::referencePage();
    const auto layOut = [&page] {
        NoQuestions none;
        const double start = processorSeconds();
        platform::web::runWebPageTrial({"file:///reference.html", page, 320, 480, 1}, none);
        return processorSeconds() - start;
    };
    layOut();
    std::array<double, 3> layouts{};
    for (double &seconds : layouts) {
        seconds = layOut();
    }
    std::sort(layouts.begin(), layouts.end());
    return layouts[1];
}

// The bytes of address space the process holds (the first field of /proc/self/statm, in pages).
std::uint64_t addressSpaceBytes() {
    char text[128] = {};
    const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return 0;
    }
    const ssize_t count = ::read(file, text, sizeof text - 1);
    ::close(file);
    const std::uint64_t pages = count > 0 ? std::strtoull(text, nullptr, 10) : 0;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// From now on the process may take the seconds of processor time more, and the bytes of memory
// more than the address space it held.
void bound(double seconds, std::uint64_t bytes, std::uint64_t held) {
    if (memoryBounded && bytes > 0) {
        const rlim_t limit = held + bytes;
        const rlimit space{limit, limit};
        ::setrlimit(RLIMIT_AS, &space);
    }
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGKILL;
    timer_t timer{};
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(seconds);
    when.it_value.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    if (::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) == 0) {
        ::timer_settime(timer, 0, &when, nullptr);
    }
    const auto backstop = static_cast<rlim_t>(std::ceil(processorSeconds() + seconds)) + 1;
    const rlimit processor{backstop, backstop};
    ::setrlimit(RLIMIT_CPU, &processor);
}

// The trial's thread: warms up and measures the machine's pace, waits for the page, then builds,
// lays out and draws it under the bounds the page message sets, and says what it found.
void *runTrial(void *) {
    warmUp();
    const double reference = referenceSeconds();
    // Read while the process waits: reading it takes a good part of a small page's trial.
    const std::uint64_t held = addressSpaceBytes();
    StandardStreams streams;
    const WebPageTrialMessage message = streams.receive();
    if (message.kind != WebPageTrialMessage::Kind::page || message.fields.size() != 8) {
        callerGone();
    }
    const auto &fields = message.fields;
    const platform::web::WebPageTrialPage page{
        fields[0], fields[1], std::atoi(fields[2].c_str()), std::atoi(fields[3].c_str()),
        static_cast<std::size_t>(std::strtoull(fields[4].c_str(), nullptr, 10))};
    const double fixedSeconds = std::strtod(fields[5].c_str(), nullptr);
    double seconds =
        fixedSeconds > 0 ? fixedSeconds : std::strtod(fields[6].c_str(), nullptr) * reference;
    if (sanitized && !(fixedSeconds > 0)) {
        seconds = std::min(seconds, sanitizedTrialSeconds);
    }
    if (!(seconds > 0)) {
        callerGone();
    }
    bound(seconds, std::strtoull(fields[7].c_str(), nullptr, 10), held);
    streams.send({WebPageTrialMessage::Kind::tookPage, {platform::web::numberField(seconds)}});
    const platform::Outcome<platform::web::WebPageTrialFrame> frame =
        platform::web::runWebPageTrial(page, streams);
    if (frame) {
        streams.send({WebPageTrialMessage::Kind::laidOut,
                      {std::to_string(frame.value().draws), std::to_string(frame.value().height)}});
    } else {
        streams.send({WebPageTrialMessage::Kind::litehtmlFailed, {frame.error()}});
    }
    return nullptr;
}

// The main thread's stack may grow to its limit; the trial's thread gets a mebibyte less.
std::size_t trialStackBytes() {
    rlimit stack{};
    std::size_t main = std::size_t{8} << 20;
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) {
        main = static_cast<std::size_t>(stack.rlim_cur);
    }
    return std::max<std::size_t>(main, 2 * stackMargin) - stackMargin;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 || std::string_view(argv[1]) != "--parent") {
        std::fprintf(stderr, "usage: web-page-trial --parent PID (the web view starts it)\n");
        return 2;
    }
    // Ends with the web view's program, whatever ends that.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != static_cast<pid_t>(std::atol(argv[2]))) {
        callerGone();
    }
    platform::silenceSystemLog();
    platform::endSilentlyWhenOutOfMemory(platform::web::WebPageTrial::outOfMemoryStatus);
    // One arena for every thread: another would reserve 64 MiB of address space of the page's.
    ::mallopt(M_ARENA_MAX, 1);
    for (const platform::ui::FontWeight weight :
         {platform::ui::FontWeight::regular, platform::ui::FontWeight::bold}) {
        platform::ui::measureText("x", 16, weight);
    }
    platform::web::WebDocumentContainer::sharedContext();

    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, trialStackBytes());
    pthread_t thread{};
    if (::pthread_create(&thread, &attributes, &runTrial, nullptr) != 0) {
        // The attributes are ours: only a limit of the system's (ulimit -u) refuses the thread.
        ::pthread_attr_destroy(&attributes);
        _exit(platform::web::WebPageTrial::noThreadStatus);
    }
    ::pthread_attr_destroy(&attributes);
    ::pthread_join(thread, nullptr);
    // Nothing of the page needs taking down: the process ends.
    _exit(0);
}

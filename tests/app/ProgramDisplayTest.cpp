// The windowed programs and their display at start-up. A display that goes away while a program
// starts, at any moment from its launch to its window's showing, ends it as a display lost
// later does: the loss said once, status 1, never a crash, and promptly, not by the wind-down's
// grace. So does one that goes in the middle of what a program asks the server as it takes in
// its window's gaining the focus, and one whose server refuses a request for the program's
// window gone just before it goes; a refusal while the display stays ends nothing. A window that
// another client destroys while the display stays is closed: its program ends as when it is
// closed, status 0, its settings saved. A DISPLAY that
// names no server is said once and the program draws offscreen as it does without a display: its
// picture written, status 0. So does a video driver of the user's that shows nothing, or that
// cannot start.
#include "app/launch/ShellSettings.h"
#include "platform/foundation/EndingSignals.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/image/PngFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DisplayCutAtRequest.h"
#include "tests/support/DisplayOfTheTests.h"
#include "tests/support/RealWindowChild.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TextOccurrences.h"
#include "tests/support/VirtualDesktop.h"
#include "vorlund/MUniqueIdText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// Xlib's macros (None, Status, ...) last; this file is kept out of unity builds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program with a window as a user starts it, and the picture it writes into its folder when it
// draws offscreen instead.
struct WindowedProgram {
    const char *what;
    // How it names itself in what it says.
    const char *name;
    std::function<std::vector<std::string>(const fs::path &folder)> command;
    const char *picture;
    int width;
    int height;
};

const std::string bundles = VORLUND_BUNDLES_DIR;

const WindowedProgram windowedPrograms[] = {
    {"instrument", "instrument",
     [](const fs::path &folder) -> std::vector<std::string> {
         return {INSTRUMENT_PROGRAM, "--bundle", bundles + "/magnetometer",           "--source",
                 "simulated",        "--output", (folder / "instrument.png").string()};
     },
     "instrument.png", 320, 480},
    {"instrument --gps-distance", "instrument",
     [](const fs::path &folder) -> std::vector<std::string> {
         return {INSTRUMENT_PROGRAM, "--gps-distance", "--source",
                 "simulated",        "--output",       (folder / "gps.png").string()};
     },
     "gps.png", 320, 480},
    {"instrument-frame", "instrument-frame",
     [](const fs::path &folder) -> std::vector<std::string> {
         return {INSTRUMENT_FRAME_PROGRAM, "--size", "320x480", "--output",
                 (folder / "frame").string()};
     },
     "frame-1.png", 320, 480},
    {"scene-window", "scene-window",
     [](const fs::path &folder) -> std::vector<std::string> {
         return {SCENE_WINDOW_PROGRAM, "--output", (folder / "scene").string(),
                 std::string(VORLUND_SOURCE_DIR) + "/app/scenewindow/viewports.xml"};
     },
     "scene-1.png", 160, 120},
};

const WindowedProgram &windowedProgram(std::string_view what) {
    for (const WindowedProgram &program : windowedPrograms) {
        if (program.what == what) {
            return program;
        }
    }
    throw std::invalid_argument(std::string(what));
}

// One run of a program in a folder of its own (its settings, state, data and cache there), on
// the display named, with the further environment given.
struct ProgramRun {
    ProgramRun(const WindowedProgram &program, const std::string &display,
               std::initializer_list<std::pair<const char *, const char *>> environment = {})
        : program(program), display(display) {
        const fs::path config = folder.path() / "config";
        const fs::path state = folder.path() / "state";
        const fs::path data = folder.path() / "data";
        const fs::path cache = folder.path() / "cache";
        const std::string leakOptions =
            testsupport::leakOptionsForADisplay(std::getenv("LSAN_OPTIONS"));
        const testsupport::ScopedEnvironment common{
            {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_STATE_HOME", state.c_str()},
            {"XDG_DATA_HOME", data.c_str()},     {"XDG_CACHE_HOME", cache.c_str()},
            {"DISPLAY", display.c_str()},        {"WAYLAND_DISPLAY", nullptr},
            {"SDL_VIDEODRIVER", nullptr},        {"LSAN_OPTIONS", leakOptions.c_str()}};
        const testsupport::ScopedEnvironment further(environment);
        process = std::make_unique<testsupport::ForegroundProgram>(program.command(folder.path()),
                                                                   folder.path() / "errors");
    }

    std::string errors() const {
        std::ostringstream text;
        text << std::ifstream(folder.path() / "errors").rdbuf();
        return text.str();
    }

    const WindowedProgram &program;
    const std::string display;
    testsupport::TemporaryFolder folder;
    std::unique_ptr<testsupport::ForegroundProgram> process;
    // Its raw wait status, once it ended within the deadline.
    std::optional<int> status;
};

using testsupport::occurrences;

// How many lines of the text begin with `start` and end with `end`.
std::size_t linesSaying(const std::string &text, const std::string &start, const std::string &end) {
    std::istringstream lines(text);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() >= start.size() + end.size() && line.starts_with(start) &&
            line.ends_with(end)) {
            ++count;
        }
    }
    return count;
}

// What a program says when its display cannot be opened, up to the reason.
std::string cannotOpenSaying(const ProgramRun &run) {
    return std::string(run.program.name) + ": cannot open the display " + run.display + ": ";
}

std::string lossSaying(const ProgramRun &run) {
    return std::string(run.program.name) + ": lost the connection to the display " + run.display;
}

// The run ended by itself, with status 0, having drawn offscreen: its picture written whole,
// its path printed.
void expectDrawnOffscreen(const ProgramRun &run) {
    ASSERT_TRUE(run.status);
    const std::string errors = run.errors();
    ASSERT_TRUE(WIFEXITED(*run.status)) << "ended by signal " << WTERMSIG(*run.status) << "\n"
                                        << errors;
    EXPECT_EQ(WEXITSTATUS(*run.status), 0) << errors;
    const fs::path picture = run.folder.path() / run.program.picture;
    const auto read = platform::PngFile::read(picture.string());
    ASSERT_TRUE(read) << picture << ": " << read.error() << "\n" << errors;
    EXPECT_EQ(read.value().width(), run.program.width);
    EXPECT_EQ(read.value().height(), run.program.height);
    EXPECT_NE(run.process->output().find(picture.string()), std::string::npos)
        << run.process->output();
}

// An X client in the place of a window manager that maps nothing: it hears of every window made
// on the root and of every request to map one, and maps none, so that a program showing its
// window waits in its start-up for as long as the display lives.
class WindowHolder {
public:
    explicit WindowHolder(const std::string &display) : _display(XOpenDisplay(display.c_str())) {
        if (_display != nullptr) {
            XSelectInput(_display, DefaultRootWindow(_display),
                         SubstructureRedirectMask | SubstructureNotifyMask);
            XSync(_display, False);
        }
    }
    WindowHolder(const WindowHolder &) = delete;
    WindowHolder &operator=(const WindowHolder &) = delete;
    ~WindowHolder() { close(); }

    bool isOpen() const { return _display != nullptr; }

    // Waits up to the milliseconds for what the server says: whether an event of that type
    // (CreateNotify, MapRequest) has come by then.
    bool heard(int type, int milliseconds) {
        pollfd connection{ConnectionNumber(_display), POLLIN, 0};
        if (XPending(_display) == 0) {
            poll(&connection, 1, milliseconds);
        }
        while (XPending(_display) > 0) {
            XEvent event;
            XNextEvent(_display, &event);
            _heard.insert(event.type);
            if (event.type == MapRequest) {
                _waitingToShow = event.xmaprequest.window;
            }
        }
        return _heard.count(type) > 0;
    }

    // The window whose mapping was asked for last (held unmapped), once heard.
    std::optional<unsigned long> waitingToShow() const { return _waitingToShow; }

    // Destroys a window, as a client of the display.
    void destroy(unsigned long window) {
        XDestroyWindow(_display, window);
        XSync(_display, False);
    }

    // Before the server ends: Xlib would end the test on the loss of the connection.
    void close() {
        if (_display != nullptr) {
            XCloseDisplay(_display);
            _display = nullptr;
        }
    }

private:
    Display *_display;
    std::set<int> _heard;
    std::optional<unsigned long> _waitingToShow;
};

// Whether the process has the library mapped (its name in the process's memory map).
bool hasMapped(pid_t process, const std::string &library) {
    std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(library) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Whether the child process has ended (it is left to be reaped).
bool hasEnded(pid_t process) {
    siginfo_t ended{};
    return waitid(P_PID, static_cast<id_t>(process), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == process;
}

// The moments of a program's start-up at which its display goes away.
enum class Moment {
    // At once: the display is gone before the program first connects, or just after.
    launched,
    // As it loads Mesa's software renderer, which asks the server about it over the
    // connection.
    loadingTheRenderer,
    // As it makes its first window (SDL's to look at OpenGL, or its own).
    makingAWindow,
    // While its window waits to be mapped, which SDL waits for in Xlib.
    waitingForItsWindow,
};

struct StartUpMoment {
    const char *what;
    Moment moment;
};

const StartUpMoment startUpMoments[] = {
    {"at its launch", Moment::launched},
    {"as it loads the renderer", Moment::loadingTheRenderer},
    {"as it makes a window", Moment::makingAWindow},
    {"while its window waits to be mapped", Moment::waitingForItsWindow},
};

// Waits (up to the deadline) until the program comes to the moment, or ends before it.
void waitForMoment(Moment moment, pid_t process, WindowHolder &holder) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    const auto reached = [&] {
        switch (moment) {
        case Moment::launched:
            return true;
        case Moment::loadingTheRenderer:
            // Nothing but the memory map tells; it is looked at every millisecond.
            return holder.heard(MapRequest, 1) || hasMapped(process, "swrast_dri");
        case Moment::makingAWindow:
            return holder.heard(CreateNotify, 10);
        case Moment::waitingForItsWindow:
            return holder.heard(MapRequest, 10);
        }
        return true;
    };
    while (!reached() && !hasEnded(process) && Clock::now() < deadline) {
    }
}

// Desktops started at once, each by a thread of its own that lives as long as its desktop: a
// desktop's server ends with the thread that started it (it is given the parent's death
// signal), and one desktop takes a second or more to start on a busy machine.
class DesktopsStartedAtOnce {
public:
    explicit DesktopsStartedAtOnce(std::size_t count) : _desktops(count), _started(count) {
        for (std::size_t i = 0; i < count; ++i) {
            _keepers.emplace_back([this, i] {
                _desktops[i] = std::make_unique<testsupport::VirtualDesktop>(
                    testsupport::VirtualDesktop::WindowManager::none, "1024x768x24",
                    testsupport::VirtualDesktop::Environment::namedOnly);
                _started.count_down();
                std::unique_lock lock(_mutex);
                _released.wait(lock, [this] { return _done; });
                _desktops[i].reset();
            });
        }
        _started.wait();
    }
    DesktopsStartedAtOnce(const DesktopsStartedAtOnce &) = delete;
    DesktopsStartedAtOnce &operator=(const DesktopsStartedAtOnce &) = delete;
    ~DesktopsStartedAtOnce() {
        {
            std::lock_guard lock(_mutex);
            _done = true;
        }
        _released.notify_all();
        for (std::thread &keeper : _keepers) {
            keeper.join();
        }
    }

    testsupport::VirtualDesktop &operator[](std::size_t index) { return *_desktops[index]; }
    // Why they do not run, or nothing.
    std::string notRunReason() const {
        for (const auto &desktop : _desktops) {
            if (!desktop->notRunReason().empty()) {
                return desktop->notRunReason();
            }
        }
        return {};
    }

private:
    std::vector<std::unique_ptr<testsupport::VirtualDesktop>> _desktops;
    std::latch _started;
    std::mutex _mutex;
    std::condition_variable _released;
    bool _done = false;
    std::vector<std::thread> _keepers;
};

// One program on a display of its own that goes at the moment given. The program reaches the
// desktop through a display in front of it: the server frees its number as it ends, and another
// server started on the machine meanwhile may take it; a program not yet connected would run on
// that server, never to learn that its display went.
struct StartUpLoss {
    StartUpLoss(const WindowedProgram &program, const StartUpMoment &moment,
                testsupport::VirtualDesktop &desktop)
        : moment(moment), desktop(desktop), holder(desktop.display()), front(desktop.display()) {
        if (!holder.isOpen()) {
            return;
        }
        run = std::make_unique<ProgramRun>(program, front.display());
        if (run->process->pid() <= 0) {
            return; // a failure named already
        }
        // The display goes at the program's own moment, whatever the others do meanwhile.
        ending = std::thread([this] {
            waitForMoment(this->moment.moment, run->process->pid(), holder);
            holder.close();
            const auto serverEnded = this->desktop.endServer();
            run->status = run->process->waitForEnd(std::chrono::seconds(60));
            took = Clock::now() - serverEnded;
        });
    }
    StartUpLoss(const StartUpLoss &) = delete;
    StartUpLoss &operator=(const StartUpLoss &) = delete;
    ~StartUpLoss() { waitForEnd(); }

    void waitForEnd() {
        if (ending.joinable()) {
            ending.join();
        }
    }

    const StartUpMoment &moment;
    testsupport::VirtualDesktop &desktop;
    WindowHolder holder;
    testsupport::DisplayCutAtRequest front;
    std::unique_ptr<ProgramRun> run;
    Clock::duration took{};
    std::thread ending;
};

TEST(ProgramDisplayTest, EachWindowEndsWithStatusOneWhenItsDisplayGoesDuringItsStartUp) {
    struct Row {
        const StartUpMoment &moment;
        const WindowedProgram &program;
    };
    std::vector<Row> rows;
    for (const StartUpMoment &moment : startUpMoments) {
        for (const WindowedProgram &program : windowedPrograms) {
            // Under the sanitizers, whose programs start slowly, each program meets every other
            // moment, the programs taking turns.
            const std::size_t turn = std::size_t(&moment - std::begin(startUpMoments)) +
                                     std::size_t(&program - std::begin(windowedPrograms));
            if (!testsupport::sanitizedBuild || turn % 2 == 0) {
                rows.push_back({moment, program});
            }
        }
    }
    DesktopsStartedAtOnce desktops(rows.size());
    if (const std::string reason = desktops.notRunReason(); !reason.empty()) {
        GTEST_SKIP() << "NOT RUN: " << reason;
    }
    // A moment at a time, its programs at once.
    for (const StartUpMoment &moment : startUpMoments) {
        std::vector<std::unique_ptr<StartUpLoss>> losses;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (&rows[i].moment == &moment) {
                losses.push_back(
                    std::make_unique<StartUpLoss>(rows[i].program, moment, desktops[i]));
            }
        }
        for (const auto &loss : losses) {
            loss->waitForEnd();
        }
        for (const auto &loss : losses) {
            if (!loss->run) {
                ADD_FAILURE() << "no connection to the test's display " << loss->desktop.display();
                continue;
            }
            const ProgramRun &run = *loss->run;
            SCOPED_TRACE(std::string(run.program.what) + ", its display gone " + moment.what);
            const std::string errors = run.errors();
            if (!run.status) {
                // Named already, by the thread that waited for it.
                ADD_FAILURE() << "that program was this one, its display gone " << moment.what
                              << "\n"
                              << errors;
                continue;
            }
            if (WIFSIGNALED(*run.status)) {
                ADD_FAILURE() << "ended by " << sigabbrev_np(WTERMSIG(*run.status)) << "\n"
                              << errors;
                continue;
            }
            // Gone before the program's first connection, the display is one that cannot be
            // opened.
            if (moment.moment == Moment::launched && WEXITSTATUS(*run.status) == 0) {
                EXPECT_EQ(occurrences(errors, cannotOpenSaying(run)), 1u) << errors;
                EXPECT_EQ(occurrences(errors, lossSaying(run)), 0u) << errors;
                expectDrawnOffscreen(run);
                continue;
            }
            EXPECT_EQ(WEXITSTATUS(*run.status), 1) << errors;
            EXPECT_EQ(occurrences(errors, lossSaying(run)), 1u) << errors;
            EXPECT_EQ(occurrences(errors, cannotOpenSaying(run)), 0u) << errors;
            if (moment.moment == Moment::waitingForItsWindow) {
                // The loss was met, not waited out.
                EXPECT_LT(loss->took, platform::EndingSignals::windDownGrace);
            }
        }
    }
}

// A window that gains the focus has SDL ask the server about the keyboard: the keys held, the
// pointer's buttons, then the modifier keys. The display goes between the last two, as a
// server's end may (once on a busy machine, a program crashed on the empty answer SDL then
// took for the modifier keys): each program ends as on any other loss, never by a crash.
TEST(ProgramDisplayTest, EachWindowEndsWithStatusOneWhenItsDisplayGoesAsItTakesTheFocus) {
    testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << "NOT RUN: " << desktop.notRunReason();
    }
    for (const WindowedProgram &program : windowedPrograms) {
        SCOPED_TRACE(program.what);
        testsupport::DisplayCutAtRequest cutting(desktop.display());
        ProgramRun run(program, cutting.display());
        const std::optional<unsigned long> window = testsupport::waitForWindowOf(
            desktop.reader(), run.process->pid(), "", std::chrono::seconds(120));
        if (!window) {
            continue; // a failure named already
        }
        constexpr std::uint8_t getModifierMapping = 119;
        cutting.cutAt(getModifierMapping);
        // The focus away from the window and back, as a user's click elsewhere and on it.
        Display *display = XOpenDisplay(desktop.display().c_str());
        ASSERT_NE(display, nullptr);
        XSetInputFocus(display, None, RevertToNone, CurrentTime);
        XSync(display, False);
        XSetInputFocus(display, *window, RevertToParent, CurrentTime);
        XCloseDisplay(display);
        run.status = run.process->waitForEnd(std::chrono::seconds(60));
        if (!run.status) {
            continue; // a failure named already
        }
        const std::string errors = run.errors();
        EXPECT_TRUE(cutting.cut()) << "the program never asked for the modifier keys";
        if (WIFSIGNALED(*run.status)) {
            ADD_FAILURE() << "ended by " << sigabbrev_np(WTERMSIG(*run.status)) << "\n" << errors;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(*run.status), 1) << errors;
        EXPECT_EQ(occurrences(errors, lossSaying(run)), 1u) << errors;
    }
}

// The request in which SDL asks about its window's state.
constexpr std::uint8_t getProperty = 20;

// The window's state changed, as a window manager changes it: SDL asks what it is now.
void changeWindowState(const testsupport::VirtualDesktop &desktop, unsigned long window) {
    Display *display = XOpenDisplay(desktop.display().c_str());
    ASSERT_NE(display, nullptr);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    XCloseDisplay(display);
}

// Runs each windowed program on a desktop without a window manager, through a relay in front of
// its display; once the program's window shows, `then(desktop, relay, run, window)` goes on.
template <typename Then> void forEachWindowBehindARelay(Then then) {
    testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << "NOT RUN: " << desktop.notRunReason();
    }
    for (const WindowedProgram &program : windowedPrograms) {
        SCOPED_TRACE(program.what);
        testsupport::DisplayCutAtRequest relay(desktop.display());
        ProgramRun run(program, relay.display());
        const std::optional<unsigned long> window = testsupport::waitForWindowOf(
            desktop.reader(), run.process->pid(), "", std::chrono::seconds(120));
        if (window) { // else a failure named already
            then(desktop, relay, run, *window);
        }
    }
}

// A display's windows may go a moment before the display does: the server refuses what a
// program asks about its window gone (BadWindow) and then hangs up. SDL asks about its window's
// state when the window manager changes it; the server refuses that and goes: each program ends
// as on any other loss, in its own words, never in Xlib's for a refused request.
TEST(ProgramDisplayTest, EachWindowEndsWithStatusOneWhenItsWindowGoesWithItsDisplay) {
    forEachWindowBehindARelay([](const testsupport::VirtualDesktop &desktop,
                                 testsupport::DisplayCutAtRequest &cutting, ProgramRun &run,
                                 unsigned long window) {
        cutting.refuseThenCutAt(getProperty);
        changeWindowState(desktop, window);
        run.status = run.process->waitForEnd(std::chrono::seconds(60));
        if (!run.status) {
            return; // a failure named already
        }
        const std::string errors = run.errors();
        EXPECT_TRUE(cutting.cut()) << "the program never asked about its window";
        if (WIFSIGNALED(*run.status)) {
            ADD_FAILURE() << "ended by " << sigabbrev_np(WTERMSIG(*run.status)) << "\n" << errors;
            return;
        }
        EXPECT_EQ(WEXITSTATUS(*run.status), 1) << errors;
        EXPECT_EQ(occurrences(errors, lossSaying(run)), 1u) << errors;
        EXPECT_EQ(occurrences(errors, "X Error"), 0u) << errors;
    });
}

// A request refused while the display stays ends nothing: each program carries on, and ends
// as usual when its window is closed.
TEST(ProgramDisplayTest, EachWindowCarriesOnAfterARequestTheDisplayRefused) {
    forEachWindowBehindARelay([](const testsupport::VirtualDesktop &desktop,
                                 testsupport::DisplayCutAtRequest &refusing, ProgramRun &run,
                                 unsigned long window) {
        refusing.refuseAt(getProperty);
        changeWindowState(desktop, window);
        EXPECT_TRUE(
            testsupport::waitFor([&] { return refusing.refused(); }, std::chrono::seconds(60)))
            << "the program never asked about its window";
        // Taken after the refusal: the server sent the refusal first.
        ASSERT_TRUE(desktop.reader().askToClose(window));
        run.status = run.process->waitForEnd(std::chrono::seconds(60));
        if (!run.status) {
            return; // a failure named already
        }
        const std::string errors = run.errors();
        ASSERT_TRUE(WIFEXITED(*run.status)) << "ended by signal " << WTERMSIG(*run.status) << "\n"
                                            << errors;
        EXPECT_EQ(WEXITSTATUS(*run.status), 0) << errors;
        EXPECT_EQ(occurrences(errors, "X Error"), 0u) << errors;
    });
}

// Another client of the display destroys each program's window, as a user's `xdotool
// windowclose` does, bare and under a window manager: the display stays, and the window is
// closed. Each program ends as when its window is closed, by itself (its run has no end of its
// own), status 0, saying nothing of its display, the instrument's settings saved as at its end;
// none runs on without a window.
TEST(ProgramDisplayTest, EachWindowDestroyedByAnotherClientEndsItsProgramAsClosed) {
    const struct {
        const char *what;
        testsupport::VirtualDesktop::WindowManager manager;
        bool byXdotool;
    } desktops[] = {
        {"without a window manager, XDestroyWindow",
         testsupport::VirtualDesktop::WindowManager::none, false},
        {"under openbox, xdotool windowclose", testsupport::VirtualDesktop::WindowManager::openbox,
         true},
    };
    for (const auto &kind : desktops) {
        SCOPED_TRACE(kind.what);
        testsupport::VirtualDesktop desktop(kind.manager);
        if (!desktop.notRunReason().empty()) {
            std::cout << "NOT RUN (" << kind.what << "): " << desktop.notRunReason() << "\n";
            continue;
        }
        for (const WindowedProgram &program : windowedPrograms) {
            SCOPED_TRACE(program.what);
            ProgramRun run(program, desktop.display());
            const std::optional<unsigned long> window = testsupport::waitForWindowOf(
                desktop.reader(), run.process->pid(), "", std::chrono::seconds(120));
            if (!window) {
                continue; // a failure named already
            }
            const auto destroyed = Clock::now();
            if (kind.byXdotool) {
                EXPECT_EQ(testsupport::runProgram({testsupport::findOnPath("xdotool"),
                                                   "windowclose", std::to_string(*window)}),
                          0);
            } else {
                Display *other = XOpenDisplay(desktop.display().c_str());
                ASSERT_NE(other, nullptr);
                XDestroyWindow(other, *window);
                XCloseDisplay(other);
            }
            run.status = run.process->waitForEnd(std::chrono::seconds(60));
            if (!run.status) {
                continue; // a failure named already: it ran on without its window
            }
            std::cout << program.what << " ended "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                               destroyed)
                             .count()
                      << " ms after its window was destroyed (" << kind.what << ")\n";
            const std::string errors = run.errors();
            ASSERT_TRUE(WIFEXITED(*run.status))
                << "ended by signal " << WTERMSIG(*run.status) << "\n"
                << errors;
            EXPECT_EQ(WEXITSTATUS(*run.status), 0) << errors;
            EXPECT_EQ(occurrences(errors, lossSaying(run)), 0u) << errors;
            EXPECT_EQ(occurrences(errors, "X Error"), 0u) << errors;
            if (std::string_view(program.what) == "instrument") {
                // What it saves at its end alone.
                const platform::PlistUserDefaults settings(
                    run.folder.path() / "config" / "org.example.zelvora" / "UserDefaults.plist");
                EXPECT_TRUE(settings.hasObject(
                    vorlund::MUniqueIdText::write(ShellPreferences::selectedTab)));
            }
        }
    }
}

// A window destroyed before it has ever shown, while its program waits for it to be mapped
// (held here by a client in a window manager's place that maps nothing): the program has done
// nothing yet that it would keep, and ends as when its window is closed, status 0, rather than
// wait for ever for a window gone to show. Every program makes its window in the same place, so
// the quickest to start stands for them.
TEST(ProgramDisplayTest, AWindowDestroyedBeforeItShowsEndsItsProgramAsClosed) {
    testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << "NOT RUN: " << desktop.notRunReason();
    }
    WindowHolder holder(desktop.display());
    ASSERT_TRUE(holder.isOpen());
    ProgramRun run(windowedProgram("scene-window"), desktop.display());
    ASSERT_GT(run.process->pid(), 0);
    waitForMoment(Moment::waitingForItsWindow, run.process->pid(), holder);
    ASSERT_TRUE(holder.waitingToShow()) << "the program never asked for its window to show\n"
                                        << run.errors();
    holder.destroy(*holder.waitingToShow());
    run.status = run.process->waitForEnd(std::chrono::seconds(60));
    holder.close();
    if (!run.status) {
        return; // a failure named already: it waited for its window
    }
    const std::string errors = run.errors();
    ASSERT_TRUE(WIFEXITED(*run.status)) << "ended by signal " << WTERMSIG(*run.status) << "\n"
                                        << errors;
    EXPECT_EQ(WEXITSTATUS(*run.status), 0) << errors;
    EXPECT_EQ(occurrences(errors, lossSaying(run)), 0u) << errors;
}

// A display number that no server has: neither its socket nor its lock file is there.
std::string displayWithoutServer() {
    std::ostringstream sockets;
    sockets << std::ifstream("/proc/net/unix").rdbuf();
    for (int number = 500;; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!fs::exists(socket) && !fs::exists("/tmp/.X" + std::to_string(number) + "-lock") &&
            sockets.str().find("@" + socket + "\n") == std::string::npos) {
            return ":" + std::to_string(number);
        }
    }
}

// Whether a server takes connections on the display.
bool serves(const std::string &display) {
    Display *connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) {
        return false;
    }
    XCloseDisplay(connection);
    return true;
}

// The run, which ended, said once that it cannot open its display, and drew offscreen.
void expectCannotOpenAndDrawnOffscreen(const ProgramRun &run) {
    const std::string errors = run.errors();
    EXPECT_EQ(occurrences(errors, cannotOpenSaying(run)), 1u) << errors;
    EXPECT_EQ(linesSaying(errors, cannotOpenSaying(run), "; drawing offscreen"), 1u) << errors;
    expectDrawnOffscreen(run);
}

// Each program started on the display, which cannot be opened, says so once and draws
// offscreen.
void expectEachDrawsOffscreenWithout(const std::string &display) {
    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (const WindowedProgram &program : windowedPrograms) {
        runs.push_back(std::make_unique<ProgramRun>(program, display));
    }
    for (const auto &run : runs) {
        SCOPED_TRACE(std::string(run->program.what) + " on " + display);
        if (run->process->pid() > 0) {
            run->status = run->process->waitForEnd(std::chrono::seconds(60));
        }
        if (run->status) {
            expectCannotOpenAndDrawnOffscreen(*run);
        }
    }
}

TEST(ProgramDisplayTest, EachWindowDrawsOffscreenWhenItsDisplayCannotBeOpened) {
    expectEachDrawsOffscreenWithout(displayWithoutServer());
}

// The display that goes in the start-up's test stays gone for the programs started on it: the
// server's number freed as it ended, the next server started on the machine takes it (Xvfb
// takes the lowest free number), and a program that had not connected yet would run on that
// server until its deadline, saying nothing.
TEST(ProgramDisplayTest, EachWindowDrawsOffscreenOnADisplayGoneWhoseNumberAnotherServerTook) {
    testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none,
                                        "1024x768x24",
                                        testsupport::VirtualDesktop::Environment::namedOnly);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << "NOT RUN: " << desktop.notRunReason();
    }
    const testsupport::DisplayCutAtRequest front(desktop.display());
    desktop.endServer();
    // Should a server started elsewhere take the number first, that one stands for it.
    const testsupport::StartedProgram successor(
        {"Xvfb", desktop.display(), "-noreset", "-nolisten", "tcp"}, true);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return serves(desktop.display()); }, std::chrono::seconds(120)))
        << "no server took " << desktop.display();
    expectEachDrawsOffscreenWithout(front.display());
}

// A server may take a program's first connection and hang up before the program's first words
// reach it, as a server that ends resets the connections it has not served yet: the program
// cannot open its display, says so and draws offscreen, never ended by its write into the
// connection gone (SIGPIPE). The display here takes the connection and reads no more of it; the
// program writes once it has read its authorisation, from a pipe that the test opens only then.
// Every program opens its display in the same place, so the quickest to start stands for them.
TEST(ProgramDisplayTest, AWindowDrawsOffscreenWhenItsDisplayHangsUpBeforeItsFirstWords) {
    const testsupport::DisplayOfTheTests display;
    ASSERT_TRUE(display.held()) << "no free display number";
    const testsupport::TemporaryFolder folder;
    const fs::path authority = folder.path() / "authority";
    ASSERT_EQ(mkfifo(authority.c_str(), 0600), 0) << std::strerror(errno);
    ProgramRun run(windowedProgram("scene-window"), display.display(),
                   {{"XAUTHORITY", authority.c_str()}});
    ASSERT_GT(run.process->pid(), 0);
    pollfd connecting{display.listener(), POLLIN, 0};
    ASSERT_EQ(poll(&connecting, 1, 60'000), 1) << "the program never connected";
    const int taken = accept4(display.listener(), nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(taken, 0) << std::strerror(errno);
    shutdown(taken, SHUT_RD);
    // An empty authorisation, as soon as the program waits for it.
    const bool authorised = testsupport::waitFor(
        [&] {
            const int writer = open(authority.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                close(writer);
                return true;
            }
            return hasEnded(run.process->pid());
        },
        std::chrono::seconds(60));
    run.status = run.process->waitForEnd(std::chrono::seconds(60));
    close(taken);
    EXPECT_TRUE(authorised) << "the program never read its authorisation";
    if (!run.status) {
        return; // a failure named already
    }
    ASSERT_FALSE(WIFSIGNALED(*run.status))
        << "ended by " << sigabbrev_np(WTERMSIG(*run.status)) << "\n"
        << run.errors();
    expectCannotOpenAndDrawnOffscreen(run);
}

// The video driver is chosen for every program in the same place, so one program (the quickest
// to start) stands for them.
TEST(ProgramDisplayTest, AWindowDrawsOffscreenWhenTheUsersVideoDriverShowsNothingOrFails) {
    // What the line says, from its start up to SDL's own words and from there to its end.
    const struct Row {
        const char *driver;
        const char *start;
        const char *end;
    } rows[] = {
        {"offscreen", "scene-window: no window (the offscreen video driver shows no window)",
         "; rendering offscreen"},
        // No Wayland compositor here (WAYLAND_DISPLAY is unset for the run).
        {"wayland", "scene-window: no window (starting SDL video failed: ",
         " (SDL_VIDEODRIVER=wayland)); rendering offscreen"},
    };
    testsupport::VirtualDesktop desktop(testsupport::VirtualDesktop::WindowManager::none);
    if (!desktop.notRunReason().empty()) {
        GTEST_SKIP() << "NOT RUN: " << desktop.notRunReason();
    }
    const WindowedProgram &sceneWindow = windowedProgram("scene-window");
    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (const Row &row : rows) {
        runs.push_back(std::make_unique<ProgramRun>(
            sceneWindow, desktop.display(),
            std::initializer_list<std::pair<const char *, const char *>>{
                {"SDL_VIDEODRIVER", row.driver}}));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ProgramRun &run = *runs[i];
        SCOPED_TRACE(std::string("SDL_VIDEODRIVER=") + rows[i].driver);
        if (run.process->pid() > 0) {
            run.status = run.process->waitForEnd(std::chrono::seconds(60));
        }
        if (!run.status) {
            continue; // a failure named already
        }
        const std::string errors = run.errors();
        EXPECT_EQ(linesSaying(errors, rows[i].start, rows[i].end), 1u) << errors;
        expectDrawnOffscreen(run);
    }
}

} // namespace

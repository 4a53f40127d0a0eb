// The command lines of the programs that draw, each run headless on the simulated device and
// writing its picture, as the program-wide tests (signals, full disk) run them, and the folders
// those runs keep their files in. For this
// folder's tests alone: the programs' paths come from its target's definitions.
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

// For a test's scope: the settings, state, data and cache folders of the programs it runs in
// the folder (config, state, data, cache), and no display, so that they draw offscreen.
inline testsupport::ScopedEnvironment
programFoldersWithoutDisplay(const std::filesystem::path &folder) {
    return testsupport::ScopedEnvironment{{"XDG_CONFIG_HOME", (folder / "config").c_str()},
                                          {"XDG_STATE_HOME", (folder / "state").c_str()},
                                          {"XDG_DATA_HOME", (folder / "data").c_str()},
                                          {"XDG_CACHE_HOME", (folder / "cache").c_str()},
                                          {"DISPLAY", nullptr},
                                          {"WAYLAND_DISPLAY", nullptr}};
}

// The command run in the programs' folders of the folder, without a display, as
// programFoldersWithoutDisplay sets them, but for that run alone: runs started from several
// threads at once each have folders of their own.
inline std::vector<std::string>
inProgramFoldersWithoutDisplay(const std::filesystem::path &folder,
                               const std::vector<std::string> &command) {
    return testsupport::inEnvironment({{"XDG_CONFIG_HOME", (folder / "config").string()},
                                       {"XDG_STATE_HOME", (folder / "state").string()},
                                       {"XDG_DATA_HOME", (folder / "data").string()},
                                       {"XDG_CACHE_HOME", (folder / "cache").string()},
                                       {"DISPLAY", std::nullopt},
                                       {"WAYLAND_DISPLAY", std::nullopt}},
                                      command);
}

// The magnetometer product for `seconds`, its last frame written to `picture`.
inline std::vector<std::string> headlessInstrument(const std::filesystem::path &picture,
                                                   const std::string &seconds) {
    return {INSTRUMENT_PROGRAM, "--headless",
            "--bundle",         std::string(VORLUND_BUNDLES_DIR) + "/magnetometer",
            "--source",         "simulated",
            "--seconds",        seconds,
            "--output",         picture.string()};
}

// The GPS distance screen for `seconds`, its last frame written to `picture`.
inline std::vector<std::string> headlessGPSDistance(const std::filesystem::path &picture,
                                                    const std::string &seconds) {
    return {INSTRUMENT_PROGRAM, "--gps-distance", "--headless", "--source",      "simulated",
            "--seconds",        seconds,          "--output",   picture.string()};
}

// instrument-frame drawing at the times `frames`, into PREFIX-1.png and on.
inline std::vector<std::string> headlessInstrumentFrame(const std::filesystem::path &prefix,
                                                        const std::string &frames) {
    return {INSTRUMENT_FRAME_PROGRAM, "--headless", "--frames", frames, "--output",
            prefix.string()};
}

// scene-window drawing `frames` frames of its viewports scene, into PREFIX-1.png and on.
inline std::vector<std::string> headlessSceneWindow(const std::filesystem::path &prefix,
                                                    const std::string &frames) {
    return {SCENE_WINDOW_PROGRAM,
            "--headless",
            "--frames",
            frames,
            "--output",
            prefix.string(),
            std::string(VORLUND_SOURCE_DIR) + "/app/scenewindow/viewports.xml"};
}

// A program as a user runs it a moment on the test recording, what it draws written into a
// folder: how it names itself in what it says, what the tests call it, its command line, and
// whether it draws the same on every run (the frames step the motion; the GPS distance screen's
// location plays on its own clock).
struct RunOnTheRecording {
    const char *name;
    const char *what;
    std::vector<std::string> command;
    bool drawsTheSameEachRun = true;
};

// Each program that reads the sensors or draws, run on the test recording.
inline std::vector<RunOnTheRecording> runsOnTheRecording(const std::filesystem::path &folder) {
    const std::string bundle = std::string(VORLUND_BUNDLES_DIR) + "/magnetometer";
    const std::string recording =
        std::string(VORLUND_SOURCE_DIR) + "/tests/data/held-then-turned.rec";
    return {
        {"sensor-monitor",
         "sensor-monitor",
         {SENSOR_MONITOR_PROGRAM, "--source", "replay:" + recording, "--count", "20"}},
        {"instrument",
         "instrument",
         {INSTRUMENT_PROGRAM, "--headless", "--bundle", bundle, "--source", "replay:" + recording,
          "--frames", "2", "--output", (folder / "instrument.png").string()}},
        {"instrument",
         "instrument --gps-distance",
         {INSTRUMENT_PROGRAM, "--gps-distance", "--headless", "--source", "replay:" + recording,
          "--seconds", "0.2", "--output", (folder / "gps.png").string()},
         false},
        {"instrument-frame",
         "instrument-frame",
         {INSTRUMENT_FRAME_PROGRAM, "--headless", "--bundle", bundle, "--replay", recording,
          "--output", (folder / "frame").string()}},
        {"scene-window", "scene-window", headlessSceneWindow(folder / "scene", "1")},
    };
}

} // namespace apptest

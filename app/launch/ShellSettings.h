// What the shell keeps between launches: the preferences it reads and writes through the
// preferences device, and the user-defaults keys it reads and writes directly (the same
// sixteen-digit hexadecimal form as preference keys).
#pragma once

#include "vorlund/MUniqueId.h"

struct ShellPreferences {
    // Long: launches so far.
    static constexpr vorlund::MUniqueId launchCounter =
        static_cast<vorlund::MUniqueId>(0x982e964a12ea6b5aull);
    // Integer: the tab selected when the program last ended.
    static constexpr vorlund::MUniqueId selectedTab =
        static_cast<vorlund::MUniqueId>(0xc827b9aa9cd55cf6ull);
    // Boolean: whether the selected tab was in full screen when the program last ended.
    static constexpr vorlund::MUniqueId fullScreen =
        static_cast<vorlund::MUniqueId>(0xbe4d3df8a84c943bull);
};

struct ShellDefaultsKeys {
    // Text: the decimal separator of the user's first language.
    static constexpr const char *decimalSeparator = "ded03a75f3da0bae";
    // Text: the application's name; its presence tells a launch after installation from the first.
    static constexpr const char *applicationName = "80566bfb2e9562d9";
    // Text: the version line of the last launch ("2.1 (45) on iOS").
    static constexpr const char *versionLine = "8c62faa14acca37b";
    // Text: the copyright line.
    static constexpr const char *copyright = "b2d7a7e300e843cf";
    // Boolean: keep the screen on (no screen saver).
    static constexpr const char *keepScreenOn = "a65b72d5a56ac67d";
    // Boolean: the orientation lock.
    static constexpr const char *orientationLock = "e61a27fe02958bf3";
};

// The notifications the shell listens to.
struct ShellNotifications {
    // A changed in-app setting; the object is the setting's key.
    static constexpr const char *settingChanged = "kAppSettingChanged";
    // The user's translations changed: they apply from the next start.
    static constexpr const char *enableColdStart = "ENABLE_COLD_START";
};

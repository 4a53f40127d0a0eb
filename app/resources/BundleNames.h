// The names the program asks its product bundles for: settings of the Info.plist, pictures,
// skins and fonts, string-table keys and the screens the settings pages open. The code takes
// them from here, and the bundle check (tests/bundles/) walks the same lists over both product
// bundles and every language, so a name cannot be used without the bundles holding it.
#pragma once

struct BundleNames {
    // Settings of the bundle's Info.plist that the shell reads.
    struct Setting {
        static constexpr const char *applicationId = "M_APPLICATION_ID";
        static constexpr const char *applicationName = "M_APPLICATION_NAME";
        static constexpr const char *applicationCopyright = "M_APPLICATION_COPYRIGHT";
        static constexpr const char *trackingId = "M_GOOGLE_TRACKING_ID";
        static constexpr const char *crashReportingId = "M_CRITTERCISM_APP_ID";
        static constexpr const char *documentationLink = "M_DOC_LINK";
        static constexpr const char *storeId = "M_APPLE_ID";
        static constexpr const char *shareTitle = "M_APPLICATION_SHARE_TITLE";
        static constexpr const char *supportMail = "M_SUPPORT_MAIL";
        static constexpr const char *localizedBundles = "UserLocalizedBundles";
        static constexpr const char *shortVersion = "CFBundleShortVersionString";
        static constexpr const char *version = "CFBundleVersion";

        static constexpr const char *all[] = {
            applicationId,     applicationName, applicationCopyright, trackingId,  crashReportingId,
            documentationLink, storeId,         shareTitle,           supportMail, localizedBundles,
            shortVersion,      version,
        };
    };

    // Pictures the shell shows through the platform's image lookup: each with its "@2x" twin for
    // sharp screens (the pad has no pictures of its own for these).
    struct Image {
        static constexpr const char *magnetometerTab = "uitabbar_item_zelvora.png";
        static constexpr const char *accelerationTab = "uitabbar_item_kantrel.png";
        static constexpr const char *documentationTab = "uitabbar_item_help.png";
        static constexpr const char *settingsButton = "settings.png";
        static constexpr const char *fullScreenToggle = "toggleFull.png";
        static constexpr const char *normalScreenToggle = "toggleNormal.png";

        static constexpr const char *all[] = {
            magnetometerTab, accelerationTab,  documentationTab,
            settingsButton,  fullScreenToggle, normalScreenToggle,
        };
    };

    // The instrument's scene documents: skins and fonts. The textures they name (url="...") are
    // asked for with a "-pad" twin on tablets; the skins' have one, the fonts' (one atlas for
    // both idioms) fall back to theirs. The bundle check finds them in the documents.
    struct Document {
        static constexpr const wchar_t *contextSkin = L"skin_sensor_context.xml";
        static constexpr const wchar_t *containerSkin = L"skin_sensor_container.xml";
        static constexpr const wchar_t *headUpSkin = L"skin_hud_container.xml";
        static constexpr const wchar_t *readOutFont = L"zelvora_font.xml";
        static constexpr const wchar_t *hintFont = L"DialogFont20.xml";

        static constexpr const wchar_t *skins[] = {contextSkin, containerSkin, headUpSkin};
        static constexpr const wchar_t *fonts[] = {readOutFont, hintFont};
    };

    // The languages every string table is kept in.
    static constexpr const char *languages[] = {"en", "de"};

    // The application's own string table and the settings bundle with its table.
    static constexpr const char *applicationTable = "Localizable";
    static constexpr const char *settingsBundle = "Settings.bundle";
    static constexpr const char *settingsTable = "Root";

    // Keys of the instrument's hints (the application's table), one per mode and sub-mode the
    // visualiser announces, and the zero-point reset; wide, as the framework passes them.
    struct Hint {
        static constexpr const wchar_t *magnetometerAbsolute = L"MagnetometerAbsoluteMode";
        static constexpr const wchar_t *magnetometerRelative = L"MagnetometerRelativeMode";
        static constexpr const wchar_t *accelerationAbsolute = L"AccelerationAbsoluteMode";
        static constexpr const wchar_t *accelerationRelative = L"AccelerationRelativeMode";
        static constexpr const wchar_t *fieldStrength = L"MagneticFieldMode";
        static constexpr const wchar_t *north = L"MagneticNorthMode";
        static constexpr const wchar_t *declination = L"MagneticDeclinationMode";
        // The acceleration's sub-modes in their order: magnitude, then rotation about z, y and x.
        static constexpr const wchar_t *accelerationSubModes[] = {
            L"AccelerationMode", L"AccelerationZRotation", L"AccelerationYRotation",
            L"AccelerationXRotation"};
        static constexpr const wchar_t *zeroPoint = L"ResetCompensationVector";

        static constexpr const wchar_t *all[] = {
            magnetometerAbsolute,
            magnetometerRelative,
            accelerationAbsolute,
            accelerationRelative,
            fieldStrength,
            north,
            declination,
            accelerationSubModes[0],
            accelerationSubModes[1],
            accelerationSubModes[2],
            accelerationSubModes[3],
            zeroPoint,
        };
    };

    // Keys of the shell's texts in the application's table.
    struct Text {
        static constexpr const char *magnetometerTab = "MagneticField";
        static constexpr const char *accelerationTab = "Acceleration";
        static constexpr const char *documentationTab = "Documentation";
        static constexpr const char *settings = "Settings";
        static constexpr const char *done = "Done";
        static constexpr const char *ok = "OK";
        static constexpr const char *cancel = "Cancel";
        // The navigation bars' back button where the previous screen's title does not fit
        // (the platform's navigation controller asks for it: NavigationController::backTitleKey).
        static constexpr const char *back = "Back";
        // The recommendation screen.
        static constexpr const char *shareHeader = "Tell others about this application";
        static constexpr const char *shareStore = "AppStore";
        static constexpr const char *shareMail = "Email";
        static constexpr const char *shareTwitter = "Twitter";
        static constexpr const char *shareFacebook = "Facebook";
        static constexpr const char *mailNotConfigured = "Mail not configured";
        static constexpr const char *mailNotConfiguredMessage =
            "This device is not configured for sending Email. Please configure the Mail settings "
            "in the "
            "Settings app.";
        // When the desktop has no program for a web page.
        static constexpr const char *browserNotConfigured = "Browser not configured";
        static constexpr const char *browserNotConfiguredMessage =
            "This device has no program for web pages. Please set up a web browser of the "
            "desktop and try again.";
        // The documentation tab, before the cause, when the manual cannot be shown.
        static constexpr const char *manualNotShown = "The manual could not be loaded.";
        // The localisation sections screen.
        static constexpr const char *sectionsHeader = "Localization Sections";
        static constexpr const char *sectionsIntroduction =
            "You can define your own app localization and labels inside this app!";
        static constexpr const char *sectionsFooter =
            "If you send us your localization we can "
            "incorporate the change with a next update to all "
            "users. ";
        static constexpr const char *sendLocalization = "Send Your Localization";
        static constexpr const char *deleteLocalization = "Delete Your Localization";
        static constexpr const char *confirmDeleteLocalization = "Delete User Localization";
        // The translation editor, when the user's texts could not be written: the cause (one of
        // the four below, whose "%@" takes the name of the file or folder, or the system's own
        // words), then what to do.
        static constexpr const char *translationsNotSaved = "Translations not saved";
        static constexpr const char *translationsNotSavedMessage =
            "Mend that, then leave the editor to save your translations again.";
        static constexpr const char *translationsDiskFull = "The disk is full.";
        static constexpr const char *translationsFolderReadOnly = "The folder \"%@\" is read-only.";
        static constexpr const char *translationsFolderIsAFile =
            "There is a file \"%@\" where a folder should be.";
        static constexpr const char *translationsFileIsAFolder =
            "There is a folder where the file \"%@\" should be.";

        static constexpr const char *all[] = {
            magnetometerTab,
            accelerationTab,
            documentationTab,
            settings,
            done,
            ok,
            cancel,
            back,
            shareHeader,
            shareStore,
            shareMail,
            shareTwitter,
            shareFacebook,
            mailNotConfigured,
            mailNotConfiguredMessage,
            browserNotConfigured,
            browserNotConfiguredMessage,
            manualNotShown,
            sectionsHeader,
            sectionsIntroduction,
            sectionsFooter,
            sendLocalization,
            deleteLocalization,
            confirmDeleteLocalization,
            translationsNotSaved,
            translationsNotSavedMessage,
            translationsDiskFull,
            translationsFolderReadOnly,
            translationsFolderIsAFile,
            translationsFileIsAFolder,
        };
    };

    // Keys the screens opened from the settings pages look up in the settings bundle's table.
    struct SettingsText {
        static constexpr const char *recommendTitle = "Recommend";
        static constexpr const char *localizationTitle = "Localization";

        static constexpr const char *all[] = {recommendTitle, localizationTitle};
    };

    // The screens the settings pages open by name (ScreenClass of a child pane).
    struct Screen {
        static constexpr const char *recommendation = "ApplicationSocialShareViewController";
        static constexpr const char *localizationSections = "SLLocalizationSectionsViewController";

        static constexpr const char *all[] = {recommendation, localizationSections};
    };
};

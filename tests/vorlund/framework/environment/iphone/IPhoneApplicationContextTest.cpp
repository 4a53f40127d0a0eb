/*
 * Tests IPhoneApplicationContext against a process set up once by ProcessEnvironment. It provides
 * a temporary config home and runtime folder and fixes the locale variables. It also builds a main
 * bundle holding an Info.plist, string tables, a binary resource and PNG images, and points the
 * platform bundle at it. The tests then go through the context for preferences kept in user
 * defaults, resource and output streams, image loading by pixel format and idiom, and localized
 * strings. They also check the language, system and machine descriptions, the unique identifier,
 * temporary paths and the process-wide sensor and OpenGL devices. Several of these are held for
 * the whole process, so tests reset the preferences holder or restore idiom and system version
 * themselves.
 */
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"

#include "platform/bundle/Bundle.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/device/SystemVersion.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/image/PngFile.h"
#include "platform/motion/SensorSources.h"
#include "tests/support/RecordingApplicationContext.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedSensorDevice.h"
#include "tests/support/TemporaryFolder.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/framework/environment/iphone/OSXPreferencesDevice.h"
#include "vorlund/framework/opengl/GLContext.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/iphone/IPhoneOpenGLDevice.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/LocationInput.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"
#include "vorlund/metaobject/MCriterionTrue.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <latch>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

using namespace vorlund;

namespace {

using Bytes = std::vector<std::uint8_t>;

// 3x2 RGBA with straight alpha, made by hand so that the colour of a transparent pixel is kept:
// top row opaque white, opaque grey 128, transparent red (255, 0, 0, 0); bottom row
// half-transparent (200, 100, 50, 128), opaque black, opaque blue.
// clang-format off
const Bytes sixPixelsFile = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9d, 0x74, 0x66,
    0x1a, 0x00, 0x00, 0x00, 0x1d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0x0f, 0x04, 0x0d,
    0x0d, 0x0d, 0xff, 0xff, 0x33, 0x00, 0xc1, 0x89, 0x14, 0xa3, 0x06, 0x20, 0x05, 0x64, 0xff, 0xff,
    0x0f, 0x00, 0xba, 0xb1, 0x0c, 0x56, 0xc0, 0x68, 0x4e, 0x76, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// clang-format on

// The process-wide services are chosen once per process: the main bundle, the user defaults'
// folder, the runtime folder and the languages are set up before any test runs and removed
// after the last.
class ProcessEnvironment : public ::testing::Environment {
public:
    // The folders are made first because the environment points XDG_RUNTIME_DIR at the runtime
    // folder; LC_ALL and LC_MESSAGES are given null so that, with LANGUAGE de_DE and LANG C.UTF-8,
    // the German table is chosen.
    void SetUp() override {
        configHome = std::make_unique<testsupport::TemporaryConfigHome>();
        runtimeFolder = std::make_unique<testsupport::TemporaryFolder>();
        // The main bundle chooses its localization on its first lookup, from these.
        environment = std::make_unique<testsupport::ScopedEnvironment>(
            std::initializer_list<std::pair<const char *, const char *>>{
                {"XDG_RUNTIME_DIR", runtimeFolder->path().c_str()},
                {"LANGUAGE", "de_DE"},
                {"LC_ALL", nullptr},
                {"LC_MESSAGES", nullptr},
                {"LANG", "C.UTF-8"}});
        // The bundle is registered only at the end of SetUp, after every file in it has been
        // written.
        bundleFolder = std::make_unique<testsupport::TemporaryFolder>();
        const std::filesystem::path &bundle = bundleFolder->path();
        // The identifier instrument-test reappears as the folder name of the saved user defaults
        // and of temporary paths, which later tests check.
        std::ofstream(bundle / "Info.plist")
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
               "<string>instrument-test</string></dict></plist>";
        // Written in binary so the 3000 bytes, newlines and zero bytes included, stay exactly as
        // resourceContents gives them for the comparison.
        std::ofstream(bundle / "skin_hud_container.xml", std::ios::binary) << resourceContents();
        // Both an English and a German table exist; with LANGUAGE de_DE lookups use the German
        // one, and HINT_NORTH exists only there.
        writeTable(bundle / "en.lproj", "<key>TAB_FIELD</key><string>Field</string>");
        writeTable(bundle / "de.lproj", "<key>TAB_FIELD</key><string>Magnetfeld</string>"
                                        "<key>HINT_NORTH</key><string>Nord \u00b0</string>");
        writeBytes(bundle / "six.png", sixPixelsFile);
        // The same file with its last 30 bytes cut off, which the load tests expect to give no
        // image.
        writeBytes(bundle / "truncated.png",
                   Bytes(sixPixelsFile.begin(), sixPixelsFile.end() - 30));
        // Widths 1, 2, 4 and 5 mark which file loadImage read; there is no phone.png, so only a
        // pad finds anything for that name.
        writeImage(bundle / "base.png", 1, 1);
        writeImage(bundle / "base-pad.png", 2, 1);
        writeImage(bundle / "phone-pad.png", 4, 1);
        // a.b is a PNG under a name without the png suffix, used for the pad case that falls back
        // to the name itself.
        writeImage(bundle / "a.b", 5, 1);
        platform::Bundle::setMainDirectory(bundle);
    }
    // Torn down in reverse order of SetUp, and the held preferences device is dropped before the
    // folders it may write into are removed.
    void TearDown() override {
        MApplicationContext::preferencesDeviceHolder().reset();
        bundleFolder.reset();
        environment.reset();
        runtimeFolder.reset();
        configHome.reset();
    }

    // The folder is created first because an ofstream does not create missing folders; each table
    // is a plist dictionary in Localizable.strings.
    static void writeTable(const std::filesystem::path &lproj, const std::string &entries) {
        std::filesystem::create_directories(lproj);
        std::ofstream(lproj / "Localizable.strings")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" << entries
            << "</dict></plist>";
    }
    // Writes the bytes unchanged; the cast only adapts the data to write's char pointer.
    static void writeBytes(const std::filesystem::path &file, const Bytes &bytes) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // An opaque image whose size tells which file was read.
    static void writeImage(const std::filesystem::path &file, int width, int height) {
        // Every pixel gets the same opaque colour, so only the size tells the files apart; the
        // ASSERT in this void helper returns from the helper only, not from SetUp.
        platform::RgbaImage image(width, height);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                image.setPixel(x, y, {10, 20, 30, 255});
            }
        }
        ASSERT_TRUE(platform::PngFile::write(file.string(), image));
    }

    // Longer than one 1024-byte block, with every byte value.
    static std::string resourceContents() {
        std::string contents;
        for (int index = 0; index < 3000; ++index) {
            // index * 7 wraps modulo 256 in the char; since 7 and 256 share no factor, the first
            // 256 indexes already give each byte value once, for example 37 gives 259, stored as
            // 3.
            contents.push_back(static_cast<char>(index * 7));
        }
        return contents;
    }

    static inline std::unique_ptr<testsupport::TemporaryConfigHome> configHome;
    static inline std::unique_ptr<testsupport::TemporaryFolder> runtimeFolder;
    static inline std::unique_ptr<testsupport::ScopedEnvironment> environment;
    static inline std::unique_ptr<testsupport::TemporaryFolder> bundleFolder;
};

// Registered at namespace scope so gtest runs SetUp before the first test and TearDown after the
// last; gtest owns the environment object.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new ProcessEnvironment);

// The end is tested after each readByte, so the value returned by the read that reaches the end is
// dropped and an empty or failing stream gives an empty string.
std::string readAll(MBufferedInputStream &stream) {
    std::string bytes;
    for (;;) {
        const int32_t byte = stream.readByte();
        if (stream.isAtEnd()) {
            return bytes;
        }
        bytes.push_back(static_cast<char>(byte));
    }
}

TEST(IPhoneApplicationContextTest, ThePreferencesDeviceKeepsItsPreferencesInTheUserDefaults) {
    // The holder is process-wide; emptying it makes this context build a fresh device instead of
    // reusing one left by an earlier test.
    MApplicationContext::preferencesDeviceHolder().reset();
    IPhoneApplicationContext context;
    const auto device = context.getPreferencesDevice();
    ASSERT_TRUE(device);
    EXPECT_NE(dynamic_cast<preferences::OSXPreferencesDevice *>(device.get()), nullptr);
    EXPECT_FALSE(device->isDriverEnabled());
    // A second context gets back the same held device, so the device belongs to the process rather
    // than to one context.
    EXPECT_EQ(IPhoneApplicationContext().getPreferencesDevice(), device);

    std::vector<std::string> posted;
    auto &center = platform::NotificationCenterImpl::defaultCenter();
    const auto token = center.addObserver(
        "MPreferenceChanged", [&](const platform::Notification &n) { posted.push_back(n.object); });
    // Setting 0x2a posts MPreferenceChanged with "2a" as its object, and the value is saved at
    // once to UserDefaults.plist in the folder named after the bundle identifier.
    device->setPreference(0x2a, MValue(int32_t(4)));
    center.removeObserver(token);
    EXPECT_EQ(posted, std::vector<std::string>{"2a"});

    std::ifstream saved(ProcessEnvironment::configHome->path() / "instrument-test" /
                        "UserDefaults.plist");
    std::stringstream contents;
    contents << saved.rdbuf();
    EXPECT_NE(contents.str().find("<key>2a</key>"), std::string::npos) << contents.str();

    // The factory call replaces the held device, and the new one reads 4 back from the saved user
    // defaults.
    context.createPreferencesDevice();
    EXPECT_NE(context.getPreferencesDevice(), device) << "a second factory call replaces it";
    EXPECT_EQ(context.getPreferencesDevice()->getPreference(0x2a, MValue(int32_t(0))),
              MValue(int32_t(4)));
}

TEST(IPhoneApplicationContextTest, ResourcesAreStreamsOverTheMainBundleFiles) {
    IPhoneApplicationContext context;
    const auto stream = context.openResource(MStringCRef(L"skin_hud_container.xml"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), ProcessEnvironment::resourceContents());

    // Missing files, names that leave the bundle by a parent step or an absolute path, and the
    // empty name all give a null stream.
    for (const wchar_t *missing : {L"zelvora_font.xml", L"../Info.plist", L"/etc/passwd", L""}) {
        EXPECT_FALSE(context.openResource(MStringCRef(missing))) << MStringCRef(missing).toUtf8();
    }
}

// A resource is opened at the first read, beneath the bundle folder: whatever replaced it after
// it was asked for (a link leading out, a FIFO) gives no bytes, at once.
TEST(IPhoneApplicationContextTest, AResourceSwappedBeforeTheFirstReadIsNotFollowedOrWaitedFor) {
    // Each kind of replacement is tried in turn on the same bundle file name, and the file is
    // removed again at the end of each round.
    const auto bundle = ProcessEnvironment::bundleFolder->path();
    testsupport::TemporaryFolder outside;
    std::ofstream(outside.path() / "secret.txt") << "outside";
    for (const char *kind : {"link", "fifo"}) {
        SCOPED_TRACE(kind);
        std::ofstream(bundle / "swapped.xml") << "<MetaStore/>";
        IPhoneApplicationContext context;
        const auto stream = context.openResource(MStringCRef(L"swapped.xml"));
        ASSERT_TRUE(stream);
        // The stream already exists but has read nothing, so the file is swapped for a link to a
        // file outside the bundle or for a FIFO before its first read.
        std::filesystem::remove(bundle / "swapped.xml");
        if (std::string(kind) == "link") {
            std::filesystem::create_symlink(outside.path() / "secret.txt", bundle / "swapped.xml");
        } else {
            ASSERT_EQ(mkfifo((bundle / "swapped.xml").c_str(), 0600), 0);
        }
        // The read runs on its own thread so a blocking open of the FIFO cannot hang the test;
        // after 20 seconds the test records a failure and tries to release the reader by opening
        // the FIFO for writing without blocking.
        auto read = std::async(std::launch::async, [&] { return readAll(*stream); });
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "blocked";
            close(open((bundle / "swapped.xml").c_str(), O_WRONLY | O_NONBLOCK));
        }
        // In both cases the read yields no bytes and the stream reports an error.
        EXPECT_EQ(read.get(), "");
        EXPECT_TRUE(stream->hasError());
        std::filesystem::remove(bundle / "swapped.xml");
    }
}

TEST(IPhoneApplicationContextTest, OutputFilesAreCreatedOrTruncated) {
    testsupport::TemporaryFolder folder;
    const auto path = folder.path() / "out.txt";
    std::ofstream(path) << "older and longer contents";
    IPhoneApplicationContext context;
    {
        // Writing "new" over the longer existing file leaves exactly "new", so the file is
        // truncated rather than overwritten in place.
        const auto stream = context.openOutputFile(MStringCRef::fromUtf8(path.string()));
        stream->write("new");
        stream->flush();
        EXPECT_FALSE(stream->hasFailed());
    }
    std::ifstream written(path);
    std::stringstream contents;
    contents << written.rdbuf();
    EXPECT_EQ(contents.str(), "new");

    // A path in a folder that does not exist still yields a stream object; the failure shows only
    // as hasFailed after a write.
    const auto failing = context.openOutputFile(
        MStringCRef::fromUtf8((folder.path() / "no such folder" / "out.txt").string()));
    ASSERT_TRUE(failing);
    failing->write("x");
    EXPECT_TRUE(failing->hasFailed());
}

// Whether the text has the shape of the pattern: '#' an upper-case hexadecimal digit, '9' a
// decimal digit, '*' one or more decimal digits, anything else itself.
bool hasShape(std::string_view text, std::string_view pattern) {
    // Example: "Unknown Processor 1800MHz" against "Unknown Processor *MHz" matches each literal
    // character one for one, lets '*' take "1800" and then matches "MHz"; "Processor MHz" fails
    // because '*' needs at least one digit.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t at = 0;
    for (const char wanted : pattern) {
        if (wanted == '*') {
            const std::size_t start = at;
            // '*' is greedy and never gives digits back, so a digit position written right after
            // it could never match; the patterns here follow it with letters only.
            while (at < text.size() && isDigit(text[at])) {
                ++at;
            }
            if (at == start) {
                return false;
            }
            continue;
        }
        if (at == text.size()) {
            return false;
        }
        const char c = text[at++];
        const bool fits = wanted == '#'   ? isDigit(c) || (c >= 'A' && c <= 'F')
                          : wanted == '9' ? isDigit(c)
                                          : c == wanted;
        if (!fits) {
            return false;
        }
    }
    // Any text left over after the pattern makes the shape fail.
    return at == text.size();
}

// Sets the platform's idiom for one test and puts the phone back.
class ScopedIdiom {
public:
    // The destructor always sets phone, not the idiom that was there before, so the tests take
    // phone to be the setting they start from.
    explicit ScopedIdiom(platform::DeviceIdiom idiom) { platform::setDeviceIdiom(idiom); }
    ~ScopedIdiom() { platform::setDeviceIdiom(platform::DeviceIdiom::phone); }
};

// Width and height start at -1 so a test can tell when loadImage left its out-parameters
// untouched.
struct LoadedImage {
    MBytesCRef bytes;
    int32_t width = -1;
    int32_t height = -1;

    // Copies the bytes into a Bytes vector so they compare directly with the expected tables.
    Bytes unsignedBytes() const { return Bytes(bytes.data(), bytes.data() + bytes.size()); }
};

// Each load uses a new context; width and height are filled through references only when an image
// is produced.
LoadedImage load(int32_t pixelFormat, const wchar_t *name) {
    LoadedImage image;
    image.bytes = IPhoneApplicationContext().loadImage(pixelFormat, MStringCRef(name), image.width,
                                                       image.height, 1.0f, 1.0f);
    return image;
}

TEST(IPhoneApplicationContextImageTest, EveryPixelFormatPacksTheWholeImage) {
    // Premultiplied: the half-transparent (200, 100, 50, 128) becomes (100, 50, 25, 128); the
    // transparent red loses its colour. Luminance truncates (r * 0.299 + g * 0.587) + b * 0.114
    // computed in single precision: 255, 128, 0, 62 (from 62.1), 0, 29 (from 29.07).
    const Bytes rgba = {255, 255, 255, 255, 128, 128, 128, 255, 0, 0, 0,   0,
                        100, 50,  25,  128, 0,   0,   0,   255, 0, 0, 255, 255};
    const Bytes luminance = {255, 128, 0, 62, 0, 29};
    const Bytes alpha = {255, 255, 0, 128, 255, 255};
    // Each pixel gives a luminance byte followed by its alpha byte, in row order.
    const Bytes luminanceAlpha = {255, 255, 128, 255, 0, 0, 62, 128, 0, 255, 29, 255};
    // The four pixel formats are numbered 0 to 3: RGBA, luminance with alpha, luminance, alpha.
    const std::pair<int32_t, const Bytes *> formats[] = {
        {0, &rgba}, {1, &luminanceAlpha}, {2, &luminance}, {3, &alpha}};
    for (const auto &[format, expected] : formats) {
        const LoadedImage image = load(format, L"six.png");
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.unsignedBytes(), *expected) << "pixel format " << format;
    }
}

TEST(IPhoneApplicationContextImageTest, AnUnknownPixelFormatFailsOnlyForAnImageThatExists) {
    try {
        load(4, L"six.png");
        // ADD_FAILURE rather than FAIL, so the checks on the missing image below still run.
        ADD_FAILURE() << "pixel format 4 was accepted";
    } catch (const MetaStoreException &error) {
        EXPECT_EQ(error.message(), MStringCRef("unknown pixel format"));
        EXPECT_EQ(error.path(), "vorlund/framework/environment/iphone");
        EXPECT_EQ(error.line(), 717);
    }
    // The format is checked only once the image is found: a missing file returns empty bytes
    // without throwing and leaves width at -1.
    const LoadedImage missing = load(4, L"missing.png");
    EXPECT_TRUE(missing.bytes.empty());
    EXPECT_EQ(missing.width, -1) << "untouched";
}

TEST(IPhoneApplicationContextImageTest, AMissingOrDamagedImageGivesNoBytesAndLeavesTheSize) {
    // The outside path leaves the bundle and is no image; for all three names the size stays -1 by
    // -1.
    for (const wchar_t *name : {L"missing.png", L"truncated.png", L"../Info.plist"}) {
        const LoadedImage image = load(0, name);
        EXPECT_TRUE(image.bytes.empty()) << MStringCRef(name).toUtf8();
        EXPECT_EQ(image.width, -1);
        EXPECT_EQ(image.height, -1);
    }
}

TEST(IPhoneApplicationContextImageTest, APadPrefersThePadImageAndAPhoneNeverAsksForIt) {
    // Each image's width tells which file was read: base 1, base-pad 2, phone-pad 4, a.b 5.
    struct Case {
        platform::DeviceIdiom idiom;
        const wchar_t *name;
        int32_t width; // -1: no image
    };
    // Trace: a pad asks for base-pad.png first and reads width 2, while a phone reads base.png;
    // for phone.png a pad finds phone-pad.png with width 4 and a phone finds nothing; six.png has
    // no pad file, so a pad reads it itself.
    const Case cases[] = {
        {platform::DeviceIdiom::pad, L"base.png", 2},
        {platform::DeviceIdiom::phone, L"base.png", 1},
        {platform::DeviceIdiom::pad, L"phone.png", 4},
        {platform::DeviceIdiom::phone, L"phone.png", -1},
        {platform::DeviceIdiom::pad, L"six.png", 3},
        {platform::DeviceIdiom::pad, L"a.b", 5}, // no room for "-pad": the name itself
    };
    // The idiom object lives for one iteration only, so each case sets its own idiom and phone is
    // set again before the next.
    for (const Case &c : cases) {
        ScopedIdiom idiom(c.idiom);
        EXPECT_EQ(load(0, c.name).width, c.width) << MStringCRef(c.name).toUtf8();
    }
}

TEST(IPhoneApplicationContextTest, TheDeviceTypeFollowsTheIdiomSetting) {
    IPhoneApplicationContext context;
    // With the starting phone idiom the type is "Phone"; the pad setting then lasts until the end
    // of the test.
    EXPECT_EQ(context.getDeviceType(), MStringCRef(L"Phone"));
    ScopedIdiom pad(platform::DeviceIdiom::pad);
    EXPECT_EQ(context.getDeviceType(), MStringCRef(L"Pad"));
}

TEST(IPhoneApplicationContextTest, LocalizedStringsComeFromThePreferredLanguagesTable) {
    IPhoneApplicationContext context;
    // LANGUAGE de_DE chooses the German table; a key found in no table comes back as the key
    // itself.
    EXPECT_EQ(context.getLocalizedString(L"TAB_FIELD"), MStringCRef(L"Magnetfeld"));
    EXPECT_EQ(context.getLocalizedString(L"HINT_NORTH"), MStringCRef(L"Nord \u00b0"));
    EXPECT_EQ(context.getLocalizedString(L"NO_SUCH_KEY"), MStringCRef(L"NO_SUCH_KEY"));
}

// Each thread has its own context over the shared bundle tables, and the keys alternate so found
// and missing lookups interleave across threads.
TEST(IPhoneApplicationContextTest, LookupsFromManyThreadsAgree) {
    constexpr int threadCount = 4;
    constexpr int lookupsPerThread = 10'000;
    std::vector<int> wrong(threadCount, 0);
    std::vector<std::thread> threads;
    for (int index = 0; index < threadCount; ++index) {
        threads.emplace_back([index, &wrong] {
            IPhoneApplicationContext context;
            const MStringCRef field(L"Magnetfeld");
            const MStringCRef absent(L"ABSENT");
            for (int lookup = 0; lookup < lookupsPerThread; ++lookup) {
                const bool present = (lookup + index) % 2 == 0;
                const MStringCRef text =
                    context.getLocalizedString(present ? L"TAB_FIELD" : L"ABSENT");
                // Each thread writes only its own slot of wrong, so the counters need no lock, and
                // the joins make them visible to the check.
                wrong[index] += text == (present ? field : absent) ? 0 : 1;
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(threadCount, 0));
}

TEST(IPhoneApplicationContextTest, TheLanguageIsTheFirstPreferredLanguagesCode) {
    struct Case {
        const char *language, *lang;
        const wchar_t *expected;
    };
    // The first entry of LANGUAGE, cut before '_' or ':', wins over LANG; without LANGUAGE the
    // language part of LANG is used; "C" or nothing at all gives "en".
    const Case cases[] = {
        {"de_DE", nullptr, L"de"},       {"pt_BR:fr", "en_US.UTF-8", L"pt"},
        {nullptr, "fr_CA.UTF-8", L"fr"}, {nullptr, "C", L"en"},
        {nullptr, nullptr, L"en"},
    };
    for (const Case &c : cases) {
        // Each case sets both variables for its iteration, and a null value leaves the variable
        // out.
        testsupport::ScopedEnvironment environment{{"LANGUAGE", c.language}, {"LANG", c.lang}};
        EXPECT_EQ(IPhoneApplicationContext().getLanguage(), MStringCRef(c.expected))
            << (c.language ? c.language : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(IPhoneApplicationContextTest, TheSystemIsTheKernelsUnlessAnOptionNamesAnother) {
    utsname machine{};
    ASSERT_EQ(uname(&machine), 0);
    IPhoneApplicationContext context;
    EXPECT_EQ(context.getOSVersion(),
              MStringCRef::fromUtf8(std::string(machine.sysname) + " " + machine.release));
    // The setting replaces the kernel's name and release; both are cleared afterwards so later
    // tests see the kernel's values again.
    platform::setSystemVersion("iPhone OS", "7.1");
    EXPECT_EQ(context.getOSVersion(), MStringCRef(L"iPhone OS 7.1"));
    platform::setSystemVersion(std::nullopt, std::nullopt);
}

TEST(IPhoneApplicationContextTest, TheMachineIsDescribed) {
    IPhoneApplicationContext context;
    EXPECT_FALSE(context.getDeviceModel().toUtf8().empty());
    // 16u << 20 is 16 MiB, a lower bound for any real machine.
    EXPECT_GT(context.getPhysicalMemory(), 16u << 20);
    const std::string processor = context.getCPUDescription().toUtf8();
    EXPECT_TRUE(hasShape(processor, "Unknown Processor *MHz")) << processor;
}

TEST(IPhoneApplicationContextTest, TheUniqueIdentifierIsMadeOnceAndKept) {
    platform::PlistUserDefaults &defaults = platform::PlistUserDefaults::standard();
    // Removing the saved key makes the next call generate a new identifier.
    defaults.removeObject("M_UNIQUEIDENTIFIER");
    const MStringCRef identifier = IPhoneApplicationContext().getUniqueIdentifier();
    const std::string text = identifier.toUtf8();
    // Version 4: the version digit is 4 and the variant digit one of 8, 9, A, B.
    EXPECT_TRUE(hasShape(text, "########-####-4###-####-############")) << text;
    EXPECT_NE(std::string_view("89AB").find(text.at(19)), std::string_view::npos) << text;
    EXPECT_EQ(IPhoneApplicationContext().getUniqueIdentifier(), identifier);
    // Saved at once: a fresh store over the same file reads it.
    EXPECT_EQ(platform::PlistUserDefaults(defaults.file()).stringForKey("M_UNIQUEIDENTIFIER"),
              text);
}

// Thirty rounds give a race between first callers many chances to show; each round clears the key
// so every caller may be the first.
TEST(IPhoneApplicationContextTest, FirstCallersOnSeveralThreadsGetTheSameIdentifier) {
    constexpr int callerCount = 4;
    platform::PlistUserDefaults &defaults = platform::PlistUserDefaults::standard();
    for (int round = 0; round < 30; ++round) {
        defaults.removeObject("M_UNIQUEIDENTIFIER");
        std::vector<MStringCRef> identifiers(callerCount);
        // The latch opens only once all four callers have arrived, so their first reads start
        // together.
        std::latch start(callerCount);
        std::vector<std::thread> callers;
        for (int index = 0; index < callerCount; ++index) {
            callers.emplace_back([&, index] {
                // All start together, so that their first reads meet; a caller that is there
                // early sleeps instead of taking the processor from those still to come.
                start.arrive_and_wait();
                identifiers[index] = IPhoneApplicationContext().getUniqueIdentifier();
            });
        }
        for (std::thread &caller : callers) {
            caller.join();
        }
        // ASSERT ends the test at the first round whose callers disagree.
        ASSERT_EQ(identifiers, std::vector<MStringCRef>(callerCount, identifiers[0]))
            << "round " << round;
    }
}

TEST(IPhoneApplicationContextTest, TemporaryPathsLieInAFolderPrivateToTheUser) {
    const std::filesystem::path path =
        IPhoneApplicationContext().createTemporaryFilePath(L"report.zip").toUtf8();
    // The name is seven X characters, a hyphen and the requested name; the call only builds the
    // path and creates no file.
    EXPECT_EQ(path.filename(), "XXXXXXX-report.zip");
    // The folder is the runtime folder from XDG_RUNTIME_DIR plus the bundle identifier.
    EXPECT_EQ(path.parent_path(), ProcessEnvironment::runtimeFolder->path() / "instrument-test");
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is created at the path";
    struct stat status;
    // lstat rather than stat, so a symbolic link in the folder's place would be seen as a link and
    // fail the directory check; the owner must be the effective user and the mode exactly 0700.
    ASSERT_EQ(::lstat(path.parent_path().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

} // namespace

namespace {

// Made once for the process and never destroyed, as the program does.
TEST(IPhoneApplicationContextTest, TheSensorDeviceHoldsTheSensorModelAndStartsDisabled) {
    IPhoneApplicationContext context;
    // A second call returns the same device, so the device is held once for the process.
    const auto device = sensor::SensorDevice::getSensorDevice(context);
    ASSERT_TRUE(device);
    EXPECT_NE(dynamic_cast<sensor::IPhoneSensorDevice *>(device.get()), nullptr);
    EXPECT_EQ(sensor::SensorDevice::getSensorDevice(context), device);
    EXPECT_FALSE(device->isDriverEnabled());
    EXPECT_FLOAT_EQ(device->getDefaultSensorRate(), 50.0f);
    // The model's classes are there; no input is, until the driver is enabled.
    const auto store = device->getStore();
    ASSERT_TRUE(store);
    // Creating an object shows the accelerometer class is in the model, while the count of 0 shows
    // no input exists before the driver is enabled.
    EXPECT_TRUE(store->getMetaModel()->createObject(sensor::AccelerometerInput::vocabulary.type));
    EXPECT_EQ(store->count(Reference(), sensor::AccelerometerInput::vocabulary.type, false,
                           MCriterionTrue()),
              0);
}

// The device drives the sources the program chose at start-up: what they offer decides which
// inputs its driver puts.
TEST(IPhoneApplicationContextTest, TheSensorDeviceDrivesTheChosenSources) {
    // The test uses its own config home, and the preferences holder is emptied before and after
    // the loop, so no held preferences device is picked up from or left to other tests.
    testsupport::TemporaryConfigHome configHome;
    MApplicationContext::preferencesDeviceHolder().reset();
    const struct {
        const char *name;
        const char *recording;
        int32_t accelerometers, fields, locations;
    } cases[] = {
        {"an accelerometer alone", "accelerometer 1 0 0 -1\n", 1, 0, 0},
        {"a field and a location too",
         "accelerometer 1 0 0 -1\nheading 1 30 0 -40 0 0 5\nlocation 1 47 8.5 5 420 10 0 0\n", 1, 1,
         1},
    };
    for (const auto &c : cases) {
        const std::filesystem::path file = configHome.path() / "session.rec";
        // A recording is a header line followed by one line per source; each case expects one
        // input of each kind its recording contains and none of the others.
        std::ofstream(file) << "# vorlund sensor recording 1\n" << c.recording;
        // The replay prefix opens the recorded file as the sensor sources; on failure error()
        // gives the reason, shown with the failed assertion.
        auto sources = platform::motion::openSensorSources("replay:" + file.string());
        ASSERT_TRUE(sources) << sources.error();
        // Each case moves its sources into a scoped sensor device of its own, whose store is
        // counted below.
        testsupport::ScopedSensorDevice scoped(std::move(sources).value());
        const auto store = scoped.device().getStore();
        const auto inputs = [&store](const Reference &inputClass) {
            return store->count(Reference(), inputClass, false, MCriterionTrue());
        };
        EXPECT_EQ(inputs(sensor::AccelerometerInput::vocabulary.type), c.accelerometers) << c.name;
        EXPECT_EQ(inputs(sensor::MagneticFieldInput::vocabulary.type), c.fields) << c.name;
        EXPECT_EQ(inputs(sensor::LocationInput::vocabulary.type), c.locations) << c.name;
    }
    MApplicationContext::preferencesDeviceHolder().reset();
}

} // namespace

namespace {

// The store holds the drawing model and the one GLContext every window goes under; nothing
// listens to it until the driver is enabled.
TEST(IPhoneApplicationContextTest, TheOpenGLDeviceHoldsTheDrawingModelAndOneContext) {
    IPhoneApplicationContext context;
    const auto device = opengl::OpenGLDevice::getOpenGLDevice(context);
    ASSERT_TRUE(device);
    EXPECT_NE(dynamic_cast<opengl::IPhoneOpenGLDevice *>(device.get()), nullptr);
    EXPECT_FALSE(device->isDriverEnabled());
    const auto store = device->getStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->getMetaModel()->createObject(opengl::GLWindow::vocabulary.type));

    // Every other scene class stands below a GLContext: one context without children is the
    // store's only object.
    const MetaObjectList contexts = store->query(Reference(), opengl::GLContext::vocabulary.type,
                                                 false, MCriterionTrue(), 0, -1, MStringCRef());
    ASSERT_TRUE(contexts);
    ASSERT_EQ(contexts->size(), 1u);
    const MetaObject &glContext = *(*contexts)[0];
    // The context has a nonzero instance identifier, no parent and, counted with children
    // included, nothing beneath it.
    EXPECT_NE(glContext.getReference().instanceId, 0u);
    EXPECT_EQ(glContext.getPartOf(), Reference());
    EXPECT_EQ(
        store->count(glContext.getReference(), Reference(), true, constants::matchAllCriterion), 0);
    // The device names this same object as its context reference.
    EXPECT_EQ(device->getContextReference(), glContext.getReference());
}

// Contexts hold nothing: any of them reaches the one device, and deleting one leaves it be.
TEST(IPhoneApplicationContextTest, EveryContextReachesTheSameOpenGLDevice) {
    // Made on the heap so it can be deleted, through the base class pointer, before the device is
    // used again.
    auto *first = new IPhoneApplicationContext;
    const auto device = opengl::OpenGLDevice::getOpenGLDevice(*first);
    const Reference contextReference = device->getContextReference();
    delete static_cast<MApplicationContext *>(first);

    // A filled holder is read, never replaced: the second context's factory is not called.
    testsupport::RecordingApplicationContext second;
    // The recording context counts calls to its OpenGL factory, and 0 shows the held device was
    // read, not rebuilt.
    EXPECT_EQ(opengl::OpenGLDevice::getOpenGLDevice(second).get(), device.get());
    EXPECT_EQ(second.openGLFactoryCalls, 0);
    // Still a single GLContext with the same reference, so no further context was made for the new
    // application context.
    EXPECT_EQ(device->getStore()->count(Reference(), opengl::GLContext::vocabulary.type, false,
                                        MCriterionTrue()),
              1);
    EXPECT_EQ(device->getContextReference(), contextReference);
}

} // namespace

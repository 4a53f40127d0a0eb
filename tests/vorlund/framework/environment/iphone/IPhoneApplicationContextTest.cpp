#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"

#include "platform/bundle/Bundle.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "tests/support/TemporaryFolder.h"
#include "vorlund/framework/environment/iphone/OSXPreferencesDevice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace vorlund;

namespace {

// The process-wide services are chosen once per process: the main bundle and the user defaults'
// folder are set up before any test runs and removed after the last.
class ProcessEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        configHome = std::make_unique<testsupport::TemporaryConfigHome>();
        bundleFolder = std::make_unique<testsupport::TemporaryFolder>();
        std::ofstream(bundleFolder->path() / "Info.plist")
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
               "<string>instrument-test</string></dict></plist>";
        std::ofstream(bundleFolder->path() / "skin_hud_container.xml", std::ios::binary)
            << resourceContents();
        platform::Bundle::setMainDirectory(bundleFolder->path());
    }
    void TearDown() override {
        MApplicationContext::preferencesDeviceHolder().reset();
        bundleFolder.reset();
        configHome.reset();
    }

    // Longer than one 1024-byte block, with every byte value.
    static std::string resourceContents() {
        std::string contents;
        for (int index = 0; index < 3000; ++index) {
            contents.push_back(static_cast<char>(index * 7));
        }
        return contents;
    }

    static inline std::unique_ptr<testsupport::TemporaryConfigHome> configHome;
    static inline std::unique_ptr<testsupport::TemporaryFolder> bundleFolder;
};

const auto *const environment = ::testing::AddGlobalTestEnvironment(new ProcessEnvironment);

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
    MApplicationContext::preferencesDeviceHolder().reset();
    IPhoneApplicationContext context;
    const auto device = context.getPreferencesDevice();
    ASSERT_TRUE(device);
    EXPECT_NE(dynamic_cast<preferences::OSXPreferencesDevice *>(device.get()), nullptr);
    EXPECT_FALSE(device->isDriverEnabled());
    EXPECT_EQ(IPhoneApplicationContext().getPreferencesDevice(), device);

    std::vector<std::string> posted;
    auto &center = platform::NotificationCenterImpl::defaultCenter();
    const auto token = center.addObserver(
        "MPreferenceChanged", [&](const platform::Notification &n) { posted.push_back(n.object); });
    device->setPreference(0x2a, MValue(int32_t(4)));
    center.removeObserver(token);
    EXPECT_EQ(posted, std::vector<std::string>{"2a"});

    std::ifstream saved(ProcessEnvironment::configHome->path() / "instrument-test" /
                        "UserDefaults.plist");
    std::stringstream contents;
    contents << saved.rdbuf();
    EXPECT_NE(contents.str().find("<key>2a</key>"), std::string::npos) << contents.str();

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

    for (const wchar_t *missing : {L"zelvora_font.xml", L"../Info.plist", L"/etc/passwd", L""}) {
        EXPECT_FALSE(context.openResource(MStringCRef(missing))) << MStringCRef(missing).toUtf8();
    }
}

TEST(IPhoneApplicationContextTest, OutputFilesAreCreatedOrTruncated) {
    testsupport::TemporaryFolder folder;
    const auto path = folder.path() / "out.txt";
    std::ofstream(path) << "older and longer contents";
    IPhoneApplicationContext context;
    {
        const auto stream = context.openOutputFile(MStringCRef::fromUtf8(path.string()));
        stream->write("new");
        stream->flush();
        EXPECT_FALSE(stream->hasFailed());
    }
    std::ifstream written(path);
    std::stringstream contents;
    contents << written.rdbuf();
    EXPECT_EQ(contents.str(), "new");

    const auto failing = context.openOutputFile(
        MStringCRef::fromUtf8((folder.path() / "no such folder" / "out.txt").string()));
    ASSERT_TRUE(failing);
    failing->write("x");
    EXPECT_TRUE(failing->hasFailed());
}

} // namespace

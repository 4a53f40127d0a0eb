#include "platform/bundle/Bundle.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::Bundle;
using testsupport::TemporaryFolder;

namespace {

class BundleTest : public ::testing::Test {
protected:
    BundleTest() {
        std::filesystem::create_directories(bundleFolder / "en.lproj");
        std::ofstream(bundleFolder / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>magnetometer</string>"
               "<key>M_DOC_LINK</key><string>https://example.org/manual</string>"
               "<key>M_COUNT</key><integer>3</integer></dict></plist>\n";
        std::ofstream(bundleFolder / "skin.xml") << "<MetaStore/>";
        std::ofstream(bundleFolder / "en.lproj" / "Localizable.strings") << "x";
        std::ofstream(folder.path() / "secret.txt") << "outside";
        std::filesystem::create_symlink(folder.path() / "secret.txt", bundleFolder / "escape.txt");
        std::filesystem::create_symlink("skin.xml", bundleFolder / "alias.xml");
    }

    TemporaryFolder folder;
    std::filesystem::path bundleFolder = folder.path() / "magnetometer.bundle";
};

TEST_F(BundleTest, SettingsComeFromInfoPlist) {
    const Bundle bundle(bundleFolder);
    EXPECT_EQ(bundle.infoString("M_DOC_LINK"), "https://example.org/manual");
    EXPECT_EQ(bundle.infoString("M_COUNT"), std::nullopt) << "not a text";
    EXPECT_EQ(bundle.infoString("M_ABSENT"), std::nullopt);
    EXPECT_EQ(bundle.identifier(), "magnetometer");
}

TEST_F(BundleTest, WithoutUsableSettingsTheFolderNamesTheBundle) {
    for (const char *info : {"", "not a property list"}) {
        std::filesystem::remove(bundleFolder / "Info.plist");
        if (*info) {
            std::ofstream(bundleFolder / "Info.plist") << info;
        }
        const Bundle bundle(bundleFolder.string() + "/");
        EXPECT_EQ(bundle.infoString("M_DOC_LINK"), std::nullopt);
        EXPECT_EQ(bundle.identifier(), "magnetometer.bundle");
        EXPECT_TRUE(std::filesystem::exists(bundleFolder / "Info.plist") == (*info != 0))
            << "a bundle's files are never moved";
    }
}

TEST_F(BundleTest, ResourcesAreFoundByExactNameInsideTheBundleOnly) {
    const Bundle bundle(bundleFolder);
    EXPECT_EQ(bundle.pathForResource("skin.xml"), bundleFolder / "skin.xml");
    EXPECT_EQ(bundle.pathForResource("alias.xml"), bundleFolder / "alias.xml")
        << "a link that stays inside is fine";
    const char *refused[] = {
        "",
        "skin",
        "SKIN.XML",
        ".",
        "..",
        "../secret.txt",
        "en.lproj",
        "en.lproj/Localizable.strings",
        "/etc/passwd",
        "./skin.xml",
        "escape.txt",
    };
    for (const char *name : refused) {
        EXPECT_EQ(bundle.pathForResource(name), std::nullopt) << name;
    }
    EXPECT_EQ(bundle.pathForResource(std::string_view("skin.xml\0.png", 13)), std::nullopt);
}

TEST(BundleArgumentsTest, TheBundleOptionTakesTheNextArgumentOrItsValue) {
    struct Case {
        std::vector<const char *> arguments;
        std::optional<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {{"instrument", "--bundle", "/opt/b"}, "/opt/b"},
        {{"instrument", "--headless", "--bundle=rel/b"}, "rel/b"},
        {{"instrument", "--bundle"}, std::nullopt},
        {{"instrument", "--bundles=x"}, std::nullopt},
        {{"instrument"}, std::nullopt},
    };
    for (const Case &item : cases) {
        EXPECT_EQ(Bundle::directoryFromArguments(static_cast<int>(item.arguments.size()),
                                                 item.arguments.data()),
                  item.expected);
    }
}

} // namespace

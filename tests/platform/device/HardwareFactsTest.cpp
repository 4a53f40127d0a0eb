/*
 * Tests HardwareFacts against a temporary folder that stands in for the machine's root, so each
 * case decides which system files exist by writing them, while physical memory, which takes no
 * root, is checked on the real machine.
 */
#include "platform/device/HardwareFacts.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/utsname.h>

using platform::HardwareFacts;

namespace {

// A folder laid out like the machine's root, holding only the files a case gives.
class HardwareFactsTest : public ::testing::Test {
protected:
    void write(const std::filesystem::path &file, const std::string &contents) {
        std::filesystem::create_directories((root.path() / file).parent_path());
        std::ofstream(root.path() / file) << contents;
    }

    testsupport::TemporaryFolder root;
    // Declared after root so the folder exists when it is built; the cases rewrite files between
    // calls and expect new answers, so it gives no answer kept from an earlier read.
    HardwareFacts facts{root.path()};
};

// The fallback model name is the kernel's machine field, as uname fills it.
std::string machineName() {
    utsname machine{};
    uname(&machine);
    return machine.machine;
}

TEST_F(HardwareFactsTest, TheModelIsTheFirmwaresProductNameElseTheMachine) {
    EXPECT_EQ(facts.modelName(), machineName());
    write("sys/class/dmi/id/product_name", "  \n");
    EXPECT_EQ(facts.modelName(), machineName()) << "a blank name is none";
    write("sys/class/dmi/id/product_name", "ThinkPad X1 Carbon\n");
    EXPECT_EQ(facts.modelName(), "ThinkPad X1 Carbon");
}

TEST_F(HardwareFactsTest, TheFrequencyComesFromCpufreqElseFromCpuinfoInSixtyFourBits) {
    EXPECT_FALSE(facts.processorFrequency()) << "neither file";

    write("proc/cpuinfo", "processor\t: 0\nmodel name\t: Some CPU\n");
    EXPECT_FALSE(facts.processorFrequency()) << "no cpu MHz line";

    write("proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2400.000\nprocessor\t: 1\n"
                          "cpu MHz\t\t: 800.000\n");
    ASSERT_TRUE(facts.processorFrequency());
    // 2400.000 MHz times a million is 2,400,000,000 Hz, taken from the first cpu MHz line, not the
    // second processor's 800.
    EXPECT_EQ(facts.processorFrequency().value(), 2'400'000'000u) << "the first processor's";

    write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "5800000\n");
    ASSERT_TRUE(facts.processorFrequency());
    // The file holds kHz: 5,800,000 times 1000 is 5,800,000,000 Hz, above the 4,294,967,295 that
    // 32 bits hold.
    EXPECT_EQ(facts.processorFrequency().value(), 5'800'000'000u) << "beyond 32 bits";

    // A value that is not a number counts as no cpufreq file rather than as zero.
    write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "garbage\n");
    EXPECT_EQ(facts.processorFrequency().value(), 2'400'000'000u) << "falls back to cpuinfo";
}

TEST_F(HardwareFactsTest, OnlyADeviceThatAnswersTheCaptureQueryIsACamera) {
    EXPECT_FALSE(facts.hasVideoCapture()) << "no dev folder";
    write("dev/video0", "not a device");
    // A name under dev is not enough: the device must answer the capture query.
    EXPECT_FALSE(facts.hasVideoCapture()) << "a plain file answers no ioctl";
}

TEST(HardwareFactsMachineTest, TheMachineHasMemory) {
    // More than 16 MiB, since 16 << 20 is 16,777,216 bytes.
    EXPECT_GT(HardwareFacts::physicalMemory(), 16u << 20);
}

} // namespace

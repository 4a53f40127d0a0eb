// What the instrument program does with output paths, bundles and sizes it cannot use: it says
// so and ends with status 1, and leaves what was at the output path as it was; where the path
// is a link or a FIFO, the picture goes through it as through that file.
#include "tests/app/delegate/InstrumentRunFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/ProxyScenes.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using testsupport::contentsOf;

namespace delegatetest {
namespace {

const std::string magnetometerBundle = std::string(VORLUND_BUNDLES_DIR) + "/magnetometer";

std::set<std::filesystem::path> entriesOf(const std::filesystem::path &folder) {
    std::set<std::filesystem::path> entries;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        entries.insert(entry.path());
    }
    return entries;
}

// What lies at the path without following a link: its kind and, for a file, its bytes.
std::string whatIsAt(const std::filesystem::path &path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) {
        return "nothing";
    }
    if (S_ISCHR(status.st_mode)) {
        return "character device " + std::to_string(major(status.st_rdev)) + "," +
               std::to_string(minor(status.st_rdev));
    }
    if (S_ISFIFO(status.st_mode)) {
        return "FIFO";
    }
    if (S_ISDIR(status.st_mode)) {
        return "folder";
    }
    if (S_ISLNK(status.st_mode)) {
        return "link to " + std::filesystem::read_symlink(path).string();
    }
    return "file " + contentsOf(path);
}

class InstrumentProgramRefusalsTest : public testing::Test, protected InstrumentRunFixture {
protected:
    void SetUp() override { std::filesystem::create_directories(out); }

    testsupport::ProgramEnd runWithOutput(const std::filesystem::path &output,
                                          std::optional<rlim_t> fileSizeLimit = std::nullopt) {
        return testsupport::runProgramToEnd(
            {INSTRUMENT_PROGRAM, "--headless", "--bundle", magnetometerBundle, "--source",
             "simulated", "--frames", "1", "--output", output.string()},
            fileSizeLimit ? testsupport::ProgramLimits::ofFileSize(*fileSizeLimit)
                          : testsupport::ProgramLimits{});
    }

    // A picture that was there before the run.
    std::filesystem::path earlierPicture(const std::string &name) {
        const std::filesystem::path file = out / name;
        platform::RgbaImage image(16, 16);
        image.setPixel(3, 4, {200, 10, 10, 255});
        EXPECT_TRUE(platform::PngFile::write(file.string(), image));
        return file;
    }

    // A device node that fails every write as a full disk does: one of the test's own where it
    // may make one; else /dev/full where the test's user could not remove it either.
    std::optional<std::filesystem::path> fullDevice() {
        const std::filesystem::path own = out / "full";
        if (mknod(own.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0) {
            const int device = open(own.c_str(), O_WRONLY | O_CLOEXEC);
            if (device >= 0) {
                close(device);
                return own;
            }
            std::filesystem::remove(own); // a folder mounted without devices
        }
        if (geteuid() != 0 && access("/dev/full", W_OK) == 0 && access("/dev", W_OK) != 0) {
            return std::filesystem::path("/dev/full");
        }
        return std::nullopt;
    }

    const std::filesystem::path out = folder.path() / "out";
};

TEST_F(InstrumentProgramRefusalsTest, AFailedPictureWriteLeavesWhatWasThere) {
    struct Case {
        const char *name;
        // Makes what is at the output path before the run and answers the path; nothing when
        // this machine cannot make it.
        std::function<std::optional<std::filesystem::path>()> prepare;
        std::optional<rlim_t> fileSizeLimit;
        const char *reason;
    };
    const Case cases[] = {
        {"a device that fails every write",
         [&] { return fullDevice(); },
         {},
         "No space left on device"},
        {"a FIFO nothing reads from",
         [&]() -> std::optional<std::filesystem::path> {
             EXPECT_EQ(mkfifo((out / "fifo").c_str(), 0600), 0);
             return out / "fifo";
         },
         {},
         "nothing reads from the FIFO"},
        // The disk fills while the picture is written over the earlier one.
        {"a full disk", [&] { return earlierPicture("earlier.png"); }, 8000, "File too large"},
        {"a path in a missing folder",
         [&] { return out / "missing" / "frame.png"; },
         {},
         "No such file or directory"},
        {"a folder", [&] { return out; }, {}, "it is a folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        // The usage records grow with every run; under the file size limit they must not be
        // what the limit stops.
        std::filesystem::remove_all(folder.path() / "state");
        const std::optional<std::filesystem::path> output = c.prepare();
        if (!output) {
            std::printf("skipped \"%s\": no such device can be made here\n", c.name);
            continue;
        }
        const std::string before = whatIsAt(*output);
        const std::set<std::filesystem::path> entries = entriesOf(out);
        const testsupport::ProgramEnd end = runWithOutput(*output, c.fileSizeLimit);
        EXPECT_EQ(end.status, 1) << end.errors;
        EXPECT_NE(end.errors.find("cannot write PNG file \"" + output->string() + "\": "),
                  std::string::npos)
            << end.errors;
        EXPECT_NE(end.errors.find(c.reason), std::string::npos) << end.errors;
        EXPECT_EQ(whatIsAt(*output), before);
        EXPECT_EQ(entriesOf(out), entries) << "nothing made or removed beside it";
    }
}

TEST_F(InstrumentProgramRefusalsTest, APictureGoesThroughALinkOrAFifoAsThroughThatFile) {
    // A link to a picture elsewhere: the picture there is replaced in its own folder by a new
    // file renamed over it when whole (not written over in place), and the link stays.
    const std::filesystem::path kept = folder.path() / "kept";
    std::filesystem::create_directories(kept);
    const std::filesystem::path target = kept / "frame.png";
    std::ofstream(target) << "an earlier picture";
    struct stat earlier;
    ASSERT_EQ(stat(target.c_str(), &earlier), 0);
    std::filesystem::create_symlink("../kept/frame.png", out / "link.png");
    testsupport::ProgramEnd end = runWithOutput(out / "link.png");
    ASSERT_EQ(end.status, 0) << end.errors;
    EXPECT_EQ(whatIsAt(out / "link.png"), "link to ../kept/frame.png");
    EXPECT_EQ(picture(target).width(), 320);
    struct stat replaced;
    ASSERT_EQ(stat(target.c_str(), &replaced), 0);
    EXPECT_NE(replaced.st_ino, earlier.st_ino) << "a new file in its place";
    EXPECT_EQ(entriesOf(kept), std::set<std::filesystem::path>{target}) << "no file left beside it";

    // A FIFO that a reader drains gets the whole picture. The test holds a writing end of its
    // own, so that the reader sees the end only once the test lets go of it.
    const std::filesystem::path fifo = out / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reading = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    const int holding = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(holding, 0);
    ASSERT_EQ(fcntl(reading, F_SETFL, 0), 0);
    std::string received;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t count; (count = read(reading, buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(count));
        }
    });
    end = runWithOutput(fifo);
    close(holding);
    reader.join();
    close(reading);
    EXPECT_EQ(end.status, 0) << end.errors;
    const auto decoded = platform::PngFile::decode(received, "what came through the FIFO");
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded.value().width(), 320);
    EXPECT_EQ(whatIsAt(fifo), "FIFO");
}

TEST_F(InstrumentProgramRefusalsTest, AWrongBundleIsNamedWithWhatItLacks) {
    const std::filesystem::path bundles = folder.path() / "bundles";
    const auto copyOfTheBundle = [&](const std::string &name) {
        const std::filesystem::path copy = bundles / name;
        std::filesystem::copy(magnetometerBundle, copy, std::filesystem::copy_options::recursive);
        return copy;
    };
    // A copy of the bundle with the first `from` in the document replaced by `to`.
    const auto copyWithChange = [&](const std::string &name, const char *document,
                                    const std::string &from, const std::string &to) {
        const std::filesystem::path copy = copyOfTheBundle(name);
        std::string text = contentsOf(copy / document);
        text.replace(text.find(from), from.size(), to);
        std::ofstream(copy / document, std::ios::trunc) << text;
        return copy;
    };
    struct Case {
        const char *name;
        std::function<std::filesystem::path()> prepare;
        const char *lack;
        testsupport::ProgramLimits limits = {};
    };
    const Case cases[] = {
        {"no such folder", [&] { return bundles / "nonexistent"; }, "does not exist"},
        {"an empty folder",
         [&] {
             std::filesystem::create_directories(bundles / "empty");
             return bundles / "empty";
         },
         "has no Info.plist"},
        {"a file",
         [&] {
             std::ofstream(bundles / "file") << "not a bundle";
             return bundles / "file";
         },
         "is not a folder"},
        {"a damaged Info.plist",
         [&] {
             const std::filesystem::path copy = copyOfTheBundle("damaged-info");
             std::ofstream(copy / "Info.plist") << "not a property list";
             return copy;
         },
         "has an Info.plist that cannot be read (not an XML property list)"},
        {"a skin missing",
         [&] {
             const std::filesystem::path copy = copyOfTheBundle("without-skin");
             std::filesystem::remove(copy / "skin_sensor_container.xml");
             return copy;
         },
         "has no skin_sensor_container.xml"},
        {"a font missing",
         [&] {
             const std::filesystem::path copy = copyOfTheBundle("without-font");
             std::filesystem::remove(copy / "zelvora_font.xml");
             return copy;
         },
         "has no zelvora_font.xml"},
        // The bundle opens regular files only: a FIFO would hold the program until something
        // wrote into it.
        {"a skin that is a FIFO",
         [&] {
             const std::filesystem::path copy = copyOfTheBundle("fifo-skin");
             std::filesystem::remove(copy / "skin_hud_container.xml");
             EXPECT_EQ(mkfifo((copy / "skin_hud_container.xml").c_str(), 0600), 0);
             return copy;
         },
         "has a skin_hud_container.xml that cannot be read (not a regular file)"},
        // The scene documents are read only once the first frame is built: a damaged one is
        // parsed through before the launch.
        {"a garbage skin",
         [&] {
             const std::filesystem::path copy = copyOfTheBundle("garbage-skin");
             std::ofstream(copy / "skin_hud_container.xml") << "<MetaStore modelId=\"1\"></Other>";
             return copy;
         },
         "has a skin_hud_container.xml that cannot be read (Closing token name does not match "
         "opening token)"},
        {"a truncated font",
         [&] {
             const std::filesystem::path copy = copyOfTheBundle("truncated-font");
             std::filesystem::resize_file(copy / "zelvora_font.xml", 300);
             return copy;
         },
         "has a zelvora_font.xml that cannot be read (unexpected end of stream)"},
        {"a font that is not a scene document",
         [&] {
             const std::filesystem::path copy = copyOfTheBundle("foreign-font");
             std::ofstream(copy / "DialogFont20.xml") << "<?xml version=\"1.0\"?><Fonts/>";
             return copy;
         },
         "has a DialogFont20.xml that cannot be read (no MetaStore element)"},
        // Well-formed documents that pass the check: the store's model or the instrument
        // refuses them when the first frame reads them.
        {"a skin without its model",
         [&] {
             return copyWithChange("modelless-skin", "skin_hud_container.xml",
                                   "<MetaStore modelId=\"b6d2815c54e35037\">", "<MetaStore>");
         },
         "has a skin_hud_container.xml that cannot be read (Missing modelId in MetaStore xml "
         "tag)"},
        {"a font of a class the model lacks",
         [&] {
             return copyWithChange("classless-font", "DialogFont20.xml", "<GLVertices ",
                                   "<GLNoSuchClass ");
         },
         "has a DialogFont20.xml that cannot be read (the store's model refuses it: a class that "
         "cannot be created or used here (0x40000022 "},
        // Containers whose proxies show the container before them: 2^39 draws of the first.
        {"a skin whose proxies repeat what they show",
         [&] {
             return copyWithChange("fanning-skin", "skin_hud_container.xml", "  </GLView>",
                                   testsupport::proxyFanOut(39, 2) + "  </GLView>");
         },
         "has a skin_hud_container.xml that cannot be read (one frame of the scene would take "
         "more than 10000 draws, the most a scene may take)"},
        {"a container skin without its read-out",
         [&] {
             return copyWithChange("without-read-out", "skin_sensor_container.xml",
                                   "_id=\"aac895a872abbcd7\"", "_id=\"aac895a872abbcd8\"");
         },
         "has a skin_sensor_container.xml that cannot be read (couldn't locate digital "
         "indicator in template)"},
        // The check opens one document at a time; drawing the first frame holds more open.
        {"no descriptor left for the fonts", [&] { return copyOfTheBundle("few-descriptors"); },
         "has a zelvora_font.xml that cannot be read (Too many open files)",
         testsupport::ProgramLimits::ofDescriptors(6)},
    };
    std::filesystem::create_directories(bundles);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sanitizers' runtime needs descriptors of its own (a pipe to test whether memory
        // can be read): with none left it reports faults that are not there.
        if (c.limits.descriptors && testsupport::sanitizedBuild) {
            continue;
        }
        const std::filesystem::path bundle = c.prepare();
        const testsupport::ProgramEnd end = testsupport::runProgramToEnd(
            {INSTRUMENT_PROGRAM, "--headless", "--bundle", bundle.string(), "--source", "simulated",
             "--frames", "1", "--output", (out / "frame.png").string()},
            c.limits);
        EXPECT_EQ(end.status, 1) << end.errors;
        EXPECT_NE(
            end.errors.find("instrument: the bundle folder " + bundle.string() + " " + c.lack),
            std::string::npos)
            << end.errors;
        EXPECT_FALSE(std::filesystem::exists(out / "frame.png"));
    }
}

// Without --bundle the program looks beside itself; run from the build tree, where no folder
// "bundle" lies there, it names the folder it looked in as it names a folder given.
TEST_F(InstrumentProgramRefusalsTest, WithoutABundleTheFolderLookedInIsNamed) {
    const std::filesystem::path beside =
        std::filesystem::canonical(INSTRUMENT_PROGRAM).parent_path() / "bundle";
    ASSERT_FALSE(std::filesystem::exists(beside)) << beside;
    const testsupport::ProgramEnd end =
        testsupport::runProgramToEnd({INSTRUMENT_PROGRAM, "--headless", "--source", "simulated",
                                      "--frames", "1", "--output", (out / "frame.png").string()});
    EXPECT_EQ(end.status, 1) << end.errors;
    EXPECT_EQ(end.errors, "instrument: the bundle folder " + beside.string() +
                              " does not exist (use --bundle DIR)\n");
    EXPECT_FALSE(std::filesystem::exists(out / "frame.png"));
}

// The bound is on the pixels in all, not on each side: a window far wider than 4096 pixels with
// fewer pixels in all is drawn.
TEST_F(InstrumentProgramRefusalsTest, AWindowOfMorePixelsThanAPictureMayHaveIsRefused) {
    const struct {
        const char *size;
        const char *scale;
        std::optional<std::pair<int, int>> written; // the picture's pixels; none: refused
    } cases[] = {
        {"4096x4096", "4", std::nullopt}, // 16384 x 16384 pixels: a side the renderer still takes
        {"4096x2048", "2",
         std::nullopt}, // one pixel row beyond the bound would do; this is twice it
        {"3000x400", "2", std::pair{6000, 800}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.size) + " at scale " + c.scale);
        const testsupport::ProgramEnd end = testsupport::runProgramToEnd(
            {INSTRUMENT_PROGRAM, "--headless", "--bundle", magnetometerBundle, "--source",
             "simulated", "--frames", "1", "--size", c.size, "--scale", c.scale, "--output",
             (out / "frame.png").string()});
        if (!c.written) {
            EXPECT_EQ(end.status, 1) << end.errors;
            EXPECT_NE(end.errors.find("larger than the 16777216 pixels (4096x4096) a picture may "
                                      "have"),
                      std::string::npos)
                << end.errors;
            EXPECT_FALSE(std::filesystem::exists(out / "frame.png"));
            continue;
        }
        EXPECT_EQ(end.status, 0) << end.errors;
        const platform::RgbaImage frame = picture(out / "frame.png");
        EXPECT_EQ(std::pair(frame.width(), frame.height()), *c.written);
    }
}

} // namespace
} // namespace delegatetest

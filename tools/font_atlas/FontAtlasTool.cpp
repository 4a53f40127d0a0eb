// font_atlas: makes the bundle's fonts and text labels from a font file.
//
//   font_atlas font --face FILE --line-height PIXELS --characters TEXT --name NAME
//              --text-buffer-id HEX --vertices-id HEX --tex-coords-id HEX
//              [--atlas-width PIXELS] --output-directory DIR
//       writes DIR/NAME.xml (the MetaStore font document) and DIR/NAME.png (its atlas).
//       TEXT is UTF-8; each of its characters gets a glyph, in that order.
//   font_atlas label --face FILE --line-height PIXELS --text TEXT --size WxH
//              [--opacity FRACTION] --output FILE.png
//       writes the text in white, centred, on a transparent picture.
//
// Errors go to stderr with exit status 1; wrong usage gives status 2.
#include "platform/image/PngFile.h"
#include "tools/font_atlas/FontDocument.h"
#include "tools/font_atlas/FontFace.h"
#include "tools/font_atlas/GlyphAtlas.h"
#include "tools/font_atlas/LabelImage.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/MUniqueIdText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace {

// Exit statuses: 2 when the command line is wrong, 1 when the work itself fails.
constexpr int usageStatus = 2;
constexpr int failureStatus = 1;
// Used when --atlas-width is absent or is not a positive whole number.
constexpr int defaultAtlasWidth = 512;

const char *const usage =
    "usage: font_atlas font --face FILE --line-height PIXELS --characters TEXT --name NAME\n"
    "                       --text-buffer-id HEX --vertices-id HEX --tex-coords-id HEX\n"
    "                       [--atlas-width PIXELS] --output-directory DIR\n"
    "       font_atlas label --face FILE --line-height PIXELS --text TEXT --size WxH\n"
    "                        [--opacity FRACTION] --output FILE.png\n";

// "--name value" pairs; nothing when an option has no value or repeats.
std::optional<std::map<std::string, std::string>> readOptions(int argc, char **argv, int first) {
    // Walks the arguments in pairs from first and stores each name without its dashes, so "--face
    // x" becomes face mapped to x. Values are not inspected, so a value may itself begin with
    // "--".
    std::map<std::string, std::string> options;
    for (int index = first; index < argc; index += 2) {
        const std::string name = argv[index];
        // The rfind at position 0 is a prefix test. Three things reject the whole line: a name
        // without "--", a trailing name with no value, or a name that emplace finds already
        // stored.
        if (name.rfind("--", 0) != 0 || index + 1 >= argc ||
            !options.emplace(name.substr(2), argv[index + 1]).second) {
            return std::nullopt;
        }
    }
    return options;
}

// Each getter removes the option it reads, whether or not the value parses. Once a command has
// asked for every option it knows, allTaken tells whether any unknown name was left over. Asking
// for the same name twice gives nothing the second time.
class Arguments {
public:
    explicit Arguments(std::map<std::string, std::string> options) : _options(std::move(options)) {}

    std::optional<std::string> text(const std::string &name) {
        auto found = _options.find(name);
        if (found == _options.end()) {
            return std::nullopt;
        }
        std::string value = found->second;
        _options.erase(found);
        return value;
    }
    // Accepts only a decimal string that stoi consumes fully and that is above zero: "12" gives
    // 12, while "12px", "0" and "-3" give nothing. Values too large for int make stoi throw, which
    // also gives nothing.
    std::optional<int> positive(const std::string &name) {
        std::optional<std::string> value = text(name);
        if (!value) {
            return std::nullopt;
        }
        try {
            std::size_t end = 0;
            const int number = std::stoi(*value, &end);
            return end == value->size() && number > 0 ? std::optional<int>(number) : std::nullopt;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    // A non-zero identifier in hexadecimal, with or without "0x".
    std::optional<vorlund::MUniqueId> identifier(const std::string &name) {
        std::optional<std::string> value = text(name);
        if (!value) {
            return std::nullopt;
        }
        // Only a lowercase "0x" prefix is stripped. What remains must be 1 to 16 hexadecimal
        // digits of either case.
        std::string digits = value->rfind("0x", 0) == 0 ? value->substr(2) : *value;
        if (digits.empty() || digits.size() > 16 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return std::nullopt;
        }
        const vorlund::MUniqueId id = vorlund::MUniqueIdText::read(digits);
        return id != 0 ? std::optional<vorlund::MUniqueId>(id) : std::nullopt;
    }
    // Options nobody asked for.
    bool allTaken() const { return _options.empty(); }

private:
    std::map<std::string, std::string> _options;
};

int fail(const std::string &message) {
    std::fprintf(stderr, "font_atlas: %s\n", message.c_str());
    return failureStatus;
}

int wrongUsage(const std::string &message) {
    // Unlike fail, this appends the usage text and returns status 2.
    std::fprintf(stderr, "font_atlas: %s\n%s", message.c_str(), usage);
    return usageStatus;
}

std::wstring wide(const std::string &utf8) {
    // Command-line text is taken as UTF-8 and widened through MStringCRef.
    return vorlund::MStringCRef::fromUtf8(utf8).text();
}

int writeFont(Arguments arguments) {
    // Every option is read before anything is checked, so each known name is removed first; only
    // then can allTaken reveal unknown or misspelt names.
    const auto face = arguments.text("face");
    const auto lineHeight = arguments.positive("line-height");
    const auto characters = arguments.text("characters");
    const auto name = arguments.text("name");
    const auto textBufferId = arguments.identifier("text-buffer-id");
    const auto verticesId = arguments.identifier("vertices-id");
    const auto texCoordsId = arguments.identifier("tex-coords-id");
    const auto directory = arguments.text("output-directory");
    const int atlasWidth = arguments.positive("atlas-width").value_or(defaultAtlasWidth);
    // An empty --characters counts as wrong usage, because the atlas would have no glyphs.
    if (!face || !lineHeight || !characters || characters->empty() || !name || !textBufferId ||
        !verticesId || !texCoordsId || !directory || !arguments.allTaken()) {
        return wrongUsage("font: missing, repeated, unknown or unreadable options");
    }
    auto opened = fontatlas::FontFace::open(*face, *lineHeight);
    if (!opened) {
        return fail(opened.error());
    }
    const fontatlas::FontFace &fontFace = *opened.value();
    auto atlas = fontatlas::GlyphAtlas::build(fontFace, wide(*characters), atlasWidth);
    if (!atlas) {
        return fail(atlas.error());
    }
    // Clipped glyphs are reported as warnings on stderr but do not stop the run or change the exit
    // status.
    for (const auto &[character, pixels] : atlas.value().clippedGlyphs()) {
        std::fprintf(stderr, "font_atlas: %s: %d covered pixels of %s lie outside its cell\n",
                     name->c_str(), pixels, fontatlas::codePointName(character).c_str());
    }

    const std::filesystem::path folder(*directory);
    const std::string imageName = *name + ".png";
    // The atlas is written before the document, so a failure writing the XML leaves the PNG
    // already on disk.
    if (auto written =
            platform::PngFile::write((folder / imageName).string(), atlas.value().image());
        !written) {
        return fail(written.error());
    }
    // The description gets the atlas's bare file name rather than its full path, together with the
    // face's name and baseline and a note naming the source face file and line height.
    const fontatlas::FontDescription description{
        {*textBufferId, *verticesId, *texCoordsId},
        imageName,
        fontFace.name(),
        fontFace.baseline(),
        "Made by tools/font_atlas from " + std::filesystem::path(*face).filename().string() + " (" +
            std::to_string(*lineHeight) +
            " pixels a line); run tools/font_atlas/regenerate.sh instead of editing."};
    // Opened in binary so line endings are written as generated. The stream state is checked only
    // after close, so a failure while flushing is also reported.
    std::ofstream document(folder / (*name + ".xml"), std::ios::binary | std::ios::trunc);
    document << fontatlas::fontDocument(atlas.value(), description);
    document.close();
    if (!document) {
        return fail("cannot write " + (folder / (*name + ".xml")).string());
    }
    return 0;
}

int writeLabel(Arguments arguments) {
    const auto face = arguments.text("face");
    const auto lineHeight = arguments.positive("line-height");
    const auto text = arguments.text("text");
    const auto size = arguments.text("size");
    const auto output = arguments.text("output");
    // Without --opacity the label is fully opaque.
    const std::string opacityText = arguments.text("opacity").value_or("1");
    int width = 0;
    int height = 0;
    char end = 0;
    float opacity = 0;
    // "%dx%d%c" returns exactly 2 only when nothing follows the height: "64x32" passes, "64x32px"
    // scans 3 and "64" scans 1. Opacity is checked the same way with "%f%c" and must lie in (0,
    // 1]; because the range test is negated, a NaN value is refused too.
    if (!face || !lineHeight || !text || !size || !output || !arguments.allTaken() ||
        std::sscanf(size->c_str(), "%dx%d%c", &width, &height, &end) != 2 || width < 1 ||
        height < 1 || std::sscanf(opacityText.c_str(), "%f%c", &opacity, &end) != 1 ||
        !(opacity > 0 && opacity <= 1)) {
        return wrongUsage("label: missing, repeated, unknown or unreadable options");
    }
    auto opened = fontatlas::FontFace::open(*face, *lineHeight);
    if (!opened) {
        return fail(opened.error());
    }
    auto image = fontatlas::labelImage(*opened.value(), wide(*text), width, height, opacity);
    if (!image) {
        // Image errors are prefixed with the output path.
        return fail(*output + ": " + image.error());
    }
    if (auto written = platform::PngFile::write(*output, image.value()); !written) {
        return fail(written.error());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        return wrongUsage("say what to make");
    }
    // argv[1] names the command, and options start at argv[2].
    const std::string command = argv[1];
    // Option pairs are checked before the command name, so a malformed pair is reported even when
    // the command is unknown.
    auto options = readOptions(argc, argv, 2);
    if (!options) {
        return wrongUsage("options come as --name value pairs, each name once");
    }
    if (command == "font") {
        return writeFont(Arguments(std::move(*options)));
    }
    if (command == "label") {
        return writeLabel(Arguments(std::move(*options)));
    }
    return wrongUsage("unknown command \"" + command + "\"");
}

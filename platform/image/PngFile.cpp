// PNG through libpng's simplified interface: it keeps libpng's setjmp/longjmp error handling
// inside libpng, so no jump ever crosses our frames and every failure comes back as a message.
#include "platform/image/PngFile.h"

#include "platform/foundation/OutputFile.h"
#include "platform/log/SystemLog.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace platform {
namespace {

// Frees whatever libpng still holds for an image, on every way out of a function.
class PngImageGuard {
public:
    PngImageGuard() {
        image.version = PNG_IMAGE_VERSION;
        image.opaque = nullptr;
    }
    ~PngImageGuard() { png_image_free(&image); }
    PngImageGuard(const PngImageGuard &) = delete;
    PngImageGuard &operator=(const PngImageGuard &) = delete;

    png_image image{};
};

Failure pngFailure(const char *action, const std::string &path, const std::string &reason) {
    return Failure{std::string("cannot ") + action + " PNG file \"" + path + "\": " + reason};
}

Failure pngFailure(const char *action, const std::string &path, const png_image &image) {
    std::string reason = image.message[0] != '\0' ? image.message : "unknown libpng failure";
    // libpng's words for a short read from the file.
    if (reason == "Read Error") {
        reason = "the file ends before the picture does (truncated?)";
    }
    return pngFailure(action, path, reason);
}

struct FileClose {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileClose>;

void logPngWarning(const char *action, const std::string &path, const png_image &image) {
    if ((image.warning_or_error & PNG_IMAGE_WARNING) != 0) {
        systemLog(LogLevel::warning, "%s PNG file \"%s\": %s", action, path.c_str(), image.message);
    }
}

// The inverse of the reader's premultiplication for every value it can produce, so a premultiplied
// picture survives a write and a read unchanged. Colours above alpha are not premultiplied
// values at all; they are clamped rather than allowed to wrap.
std::uint8_t unpremultiply(std::uint8_t colour, std::uint8_t alpha) {
    if (alpha == 0) {
        return 0;
    }
    int straight = (colour * 255 + alpha / 2) / alpha;
    return static_cast<std::uint8_t>(straight > 255 ? 255 : straight);
}

// The pixels of a picture whose header has been read, decoded into the layout at the memory the
// destination gives. Premultiplied RGBA is decoded where it is to stay and then premultiplied in
// place where the file can hold transparency; the packed layouts are made from one decoded copy
// in a single pass.
Outcome<void> finishRead(png_image &image, const std::string &path, PixelLayout layout,
                         const PngFile::Destination &destination) {
    if (image.width > static_cast<png_uint_32>(PngFile::maximumSide) ||
        image.height > static_cast<png_uint_32>(PngFile::maximumSide)) {
        return pngFailure("read", path,
                          std::to_string(image.width) + "x" + std::to_string(image.height) +
                              " pixels is larger than " + std::to_string(PngFile::maximumSide) +
                              " on a side");
    }
    // Set by the header for an alpha channel and for a transparency chunk alike.
    const bool mayHaveAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    const auto width = static_cast<int>(image.width);
    const auto height = static_cast<int>(image.height);
    const std::size_t pixelCount = std::size_t{image.width} * std::size_t{image.height};
    const auto rowBytes = static_cast<png_int_32>(std::size_t{image.width} * 4);

    std::unique_ptr<std::uint8_t[]> straight;
    std::uint8_t *decoded = nullptr;
    std::uint8_t *target = nullptr;
    if (layout == PixelLayout::premultipliedRgba) {
        decoded = target = destination(width, height, 4 * pixelCount);
    } else {
        // Not zeroed: libpng writes every byte.
        straight.reset(new (std::nothrow) std::uint8_t[4 * pixelCount]);
        decoded = straight.get();
    }
    if (decoded == nullptr) {
        return pngFailure("read", path, "there is no memory for the pixels");
    }
    if (png_image_finish_read(&image, nullptr, decoded, rowBytes, nullptr) == 0) {
        return pngFailure("read", path, image);
    }
    logPngWarning("reading", path, image);
    if (target == nullptr) {
        target = destination(width, height, bytesPerPixel(layout) * pixelCount);
        if (target == nullptr) {
            return pngFailure("read", path, "there is no memory for the pixels");
        }
    }
    convertStraightRgba(decoded, pixelCount, layout, mayHaveAlpha, target);
    return {};
}

// Into a new RgbaImage.
Outcome<RgbaImage> finishReadRgba(png_image &image, const std::string &path) {
    RgbaImage result;
    const Outcome<void> read = finishRead(image, path, PixelLayout::premultipliedRgba,
                                          [&result](int width, int height, std::size_t) {
                                              result = RgbaImage(width, height);
                                              return result.bytes();
                                          });
    if (!read) {
        return Failure{read.error()};
    }
    return result;
}

// The file opened, its signature checked and its header read; a failure says why.
Outcome<void> beginRead(PngImageGuard &guard, std::FILE *file, const std::string &path) {
    // libpng would only say "Read Error" for an empty or foreign file.
    png_byte signature[8] = {};
    std::size_t signatureBytes = std::fread(signature, 1, sizeof signature, file);
    if (png_sig_cmp(signature, 0, signatureBytes) != 0 || signatureBytes < sizeof signature) {
        return pngFailure("read", path,
                          signatureBytes == 0 ? "the file is empty" : "the file is not a PNG");
    }
    std::rewind(file);
    if (png_image_begin_read_from_stdio(&guard.image, file) == 0) {
        return pngFailure("read", path, guard.image);
    }
    return {};
}

} // namespace

Outcome<RgbaImage> PngFile::read(const std::string &path) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return pngFailure("read", path, std::strerror(errno));
    }
    PngImageGuard guard;
    if (Outcome<void> begun = beginRead(guard, file.get(), path); !begun) {
        return Failure{begun.error()};
    }
    return finishReadRgba(guard.image, path);
}

Outcome<void> PngFile::read(const std::string &path, PixelLayout layout,
                            const Destination &destination) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return pngFailure("read", path, std::strerror(errno));
    }
    PngImageGuard guard;
    if (Outcome<void> begun = beginRead(guard, file.get(), path); !begun) {
        return begun;
    }
    return finishRead(guard.image, path, layout, destination);
}

Outcome<RgbaImage> PngFile::decode(std::string_view bytes, const std::string &name,
                                   std::uint64_t maximumPixels) {
    if (bytes.empty()) {
        return pngFailure("read", name, "there are no bytes");
    }
    if (bytes.size() < 8 ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        return pngFailure("read", name, "the bytes are not a PNG");
    }
    PngImageGuard guard;
    if (png_image_begin_read_from_memory(&guard.image, bytes.data(), bytes.size()) == 0) {
        return pngFailure("read", name, guard.image);
    }
    if (std::uint64_t{guard.image.width} * guard.image.height > maximumPixels) {
        return pngFailure("read", name,
                          std::to_string(guard.image.width) + "x" +
                              std::to_string(guard.image.height) + " pixels is more than the " +
                              std::to_string(maximumPixels) + " allowed");
    }
    return finishReadRgba(guard.image, name);
}

Outcome<std::string> PngFile::encode(const RgbaImage &image) {
    if (image.width() == 0 || image.height() == 0) {
        return Failure{"the picture has no pixels"};
    }
    std::vector<std::uint8_t> straight(image.bytes(), image.bytes() + image.byteCount());
    for (std::size_t index = 0; index < straight.size(); index += RgbaImage::bytesPerPixel) {
        std::uint8_t alpha = straight[index + 3];
        for (int channel = 0; channel < 3; ++channel) {
            straight[index + channel] = unpremultiply(straight[index + channel], alpha);
        }
    }
    // Into memory that grows as the compressed picture does: libpng's own file writer removes
    // its path on a failure, whatever was there before.
    char *buffer = nullptr;
    std::size_t size = 0;
    std::FILE *memory = open_memstream(&buffer, &size);
    if (memory == nullptr) {
        return Failure{std::string("no memory for the picture: ") + std::strerror(errno)};
    }
    PngImageGuard guard;
    png_image &file = guard.image;
    file.width = static_cast<png_uint_32>(image.width());
    file.height = static_cast<png_uint_32>(image.height());
    file.format = PNG_FORMAT_RGBA;
    const bool encoded =
        png_image_write_to_stdio(&file, memory, 0, straight.data(),
                                 static_cast<png_int_32>(image.rowBytes()), nullptr) != 0;
    // The buffer holds every byte, at its final place, only once the stream is closed.
    const bool closed = std::fclose(memory) == 0;
    const std::unique_ptr<char, decltype(&std::free)> owned(buffer, &std::free);
    if (!encoded) {
        return Failure{file.message[0] != '\0' ? file.message : "unknown libpng failure"};
    }
    if (!closed) {
        return Failure{"no memory for the picture"};
    }
    logPngWarning("writing", "(in memory)", file);
    return std::string(buffer, size);
}

Outcome<void> PngFile::write(const std::string &path, const RgbaImage &image) {
    Outcome<std::string> bytes = encode(image);
    if (!bytes) {
        return pngFailure("write", path, bytes.error());
    }
    if (Outcome<void> written = writeOutputFile(path, bytes.value()); !written) {
        return pngFailure("write", path, written.error());
    }
    return {};
}

} // namespace platform

// The file side of property lists: a bounded read, libplist's XML parser, and a check that the
// root is a dictionary.
#include "platform/foundation/PropertyListFile.h"

#include "platform/foundation/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {
namespace {

struct XmlTextFree {
    void operator()(char *text) const { plist_to_xml_free(text); }
};

PropertyListReading failure(PropertyListReading::Outcome outcome, std::string problem) {
    PropertyListReading reading;
    reading.outcome = outcome;
    reading.problem = std::move(problem);
    return reading;
}

} // namespace

PropertyListReading readPropertyListDictionary(const std::filesystem::path &file) {
    using Outcome = PropertyListReading::Outcome;
    FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor.valid()) {
        return errno == ENOENT ? failure(Outcome::missing, {})
                               : failure(Outcome::unreadable, std::strerror(errno));
    }
    struct stat status;
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return failure(Outcome::unreadable, "not a regular file");
    }
    const std::string tooLarge = "larger than any property list of this program";
    if (static_cast<std::uintmax_t>(status.st_size) > maximumPropertyListFileSize) {
        return failure(Outcome::damaged, tooLarge);
    }
    std::string contents;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return failure(Outcome::unreadable, std::strerror(errno));
        }
        if (count == 0) {
            break;
        }
        contents.append(buffer, static_cast<size_t>(count));
        // The file may have grown since fstat.
        if (contents.size() > maximumPropertyListFileSize) {
            return failure(Outcome::damaged, tooLarge);
        }
    }
    plist_t root = nullptr;
    if (!contents.empty()) {
        plist_from_xml(contents.data(), static_cast<uint32_t>(contents.size()), &root);
    }
    PropertyListReading reading;
    reading.root.reset(root);
    if (!root) {
        return failure(Outcome::damaged,
                       contents.empty() ? "empty file" : "not an XML property list");
    }
    if (plist_get_node_type(root) != PLIST_DICT) {
        return failure(Outcome::damaged, "the root is not a dictionary");
    }
    reading.outcome = Outcome::read;
    return reading;
}

std::optional<std::string> propertyListString(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    char *text = nullptr;
    plist_get_string_val(node, &text);
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

std::string propertyListXml(plist_t root) {
    char *text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &text, &length);
    std::unique_ptr<char, XmlTextFree> owned(text);
    return text ? std::string(text, length) : std::string();
}

} // namespace platform

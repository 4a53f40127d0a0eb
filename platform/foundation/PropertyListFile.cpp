// The file side of property lists: a bounded read, libplist's XML parser, and a check that the
// root is a dictionary.
#include "platform/foundation/PropertyListFile.h"

#include "platform/foundation/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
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

bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    size_t position = 0;
    // Moves past the end marker, or to the end of the text.
    auto skipPast = [&](std::string_view end) {
        const size_t found = text.find(end, position);
        position = found == std::string_view::npos ? text.size() : found + end.size();
    };
    while ((position = text.find('<', position)) != std::string_view::npos) {
        const std::string_view rest = text.substr(position);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            skipPast(">");
        } else if (rest.starts_with("</")) {
            --depth;
            skipPast(">");
        } else {
            // An open tag; quoted attribute values may hold '>'.
            char quote = 0;
            size_t end = position + 1;
            for (; end < text.size(); ++end) {
                const char character = text[end];
                if (quote) {
                    quote = character == quote ? 0 : quote;
                } else if (character == '"' || character == '\'') {
                    quote = character;
                } else if (character == '>') {
                    break;
                }
            }
            if (end >= text.size()) {
                return false;
            }
            if (text[end - 1] != '/' && ++depth > limit) {
                return true;
            }
            position = end + 1;
        }
    }
    return false;
}

PropertyListReading parsePropertyListDictionary(std::string_view contents) {
    using Outcome = PropertyListReading::Outcome;
    // XML allows no NUL character, but the library's parser keeps one inside a text, and its
    // string getters then abort on their own length check: such a file is damaged.
    if (contents.find('\0') != std::string_view::npos) {
        return failure(Outcome::damaged, "holds a NUL character");
    }
    if (nestsDeeperThan(contents, maximumPropertyListDepth)) {
        return failure(Outcome::damaged, "nested deeper than any property list of this program");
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

BoundedFileReading readBoundedFile(const std::filesystem::path &file, std::uintmax_t maximumSize,
                                   const std::string &tooLarge) {
    using Outcome = PropertyListReading::Outcome;
    const auto failed = [](Outcome outcome, std::string problem) {
        BoundedFileReading reading;
        reading.outcome = outcome;
        reading.problem = std::move(problem);
        return reading;
    };
    // Not blocking: a FIFO put in the file's place would otherwise hold the start for good. The
    // regular-file check is made on what was opened, so nothing can be swapped in between.
    FileDescriptor descriptor(
        ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!descriptor.valid()) {
        return errno == ENOENT || errno == ENOTDIR
                   ? failed(Outcome::missing, {})
                   : failed(Outcome::unreadable, errno == ELOOP ? "a link" : std::strerror(errno));
    }
    struct stat status;
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return failed(Outcome::unreadable, "not a regular file");
    }
    if (static_cast<std::uintmax_t>(status.st_size) > maximumSize) {
        return failed(Outcome::damaged, tooLarge);
    }
    BoundedFileReading reading;
    reading.outcome = Outcome::read;
    reading.contents.reserve(static_cast<size_t>(status.st_size));
    const std::unique_ptr<char[]> buffer(new char[readPieceBytes]);
    for (;;) {
        const ssize_t count = ::read(descriptor.get(), buffer.get(), readPieceBytes);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return failed(Outcome::unreadable, std::strerror(errno));
        }
        if (count == 0) {
            break;
        }
        reading.contents.append(buffer.get(), static_cast<size_t>(count));
        // The file may have grown since fstat.
        if (reading.contents.size() > maximumSize) {
            return failed(Outcome::damaged, tooLarge);
        }
    }
    return reading;
}

PropertyListReading readPropertyListDictionary(const std::filesystem::path &file) {
    BoundedFileReading contents = readBoundedFile(file, maximumPropertyListFileSize,
                                                  "larger than any property list of this program");
    if (contents.outcome != PropertyListReading::Outcome::read) {
        return failure(contents.outcome, std::move(contents.problem));
    }
    return parsePropertyListDictionary(contents.contents);
}

std::optional<std::string> propertyListString(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    // With its length: the library's copying getter aborts on a text holding a NUL.
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    return text ? std::string(text, length) : std::string();
}

std::string propertyListXml(plist_t root) {
    char *text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &text, &length);
    std::unique_ptr<char, XmlTextFree> owned(text);
    return text ? std::string(text, length) : std::string();
}

std::map<std::string, std::string, std::less<>> propertyListStringEntries(plist_t dictionary) {
    std::map<std::string, std::string, std::less<>> entries;
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT) {
        return entries;
    }
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &value);
        if (!key) {
            break;
        }
        if (std::optional<std::string> text = propertyListString(value)) {
            entries.emplace(key, std::move(*text));
        }
        std::free(key);
    }
    std::free(iterator);
    return entries;
}

std::string stringDictionaryXml(const std::map<std::string, std::string, std::less<>> &texts) {
    PropertyList root{plist_new_dict()};
    for (const auto &[key, text] : texts) {
        plist_dict_set_item(root.get(), key.c_str(), plist_new_string(text.c_str()));
    }
    // The library writes a carriage return as it is, and XML readers turn it into a line feed;
    // as a character reference it reads back as itself. The library's own layout has none.
    std::string xml = propertyListXml(root.get());
    for (size_t at = 0; (at = xml.find('\r', at)) != std::string::npos; at += 5) {
        xml.replace(at, 1, "&#13;");
    }
    return xml;
}

} // namespace platform

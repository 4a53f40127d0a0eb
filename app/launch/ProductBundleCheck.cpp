// The bundle's folder, its settings and its scene documents, each opened as the program will
// open it; the scene documents are also parsed through, so that a damaged one is named before a
// window opens. What the store's model refuses in a well-formed document shows only when the
// program reads it into the store, which names it in the same words.
#include "app/launch/ProductBundleCheck.h"

#include "app/resources/BundleNames.h"
#include "platform/foundation/PropertyListFile.h"
#include "vorlund/framework/network/iphone/MBufferedInputStreamProviderOSX.h"
#include "vorlund/xml/DocumentReadFailure.h"
#include "vorlund/xml/XMLInputFactory.h"
#include "vorlund/xml/XMLStreamException.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names are ASCII.
std::string narrowName(const wchar_t *wide) {
    return std::string(wide, wide + std::wcslen(wide));
}

// Nothing when the document on the descriptor (taken over) is well-formed XML with the
// "MetaStore" element the scene reader starts at, else what is wrong with it (the parser's own
// words: it keeps no line numbers). The pull parser runs through to the end without building
// anything.
std::optional<std::string> sceneDocumentProblem(int descriptor) {
    vorlund::MBufferedInputStream stream(
        new vorlund::MBufferedInputStreamProviderOSX([descriptor] { return descriptor; }), 1024);
    const auto reader = vorlund::XMLInputFactory().createXMLStreamReader(&stream);
    bool hasSection = false;
    try {
        for (int32_t event = reader->next(); event != vorlund::XMLEvent::endDocument;
             event = reader->next()) {
            hasSection = hasSection || (event == vorlund::XMLEvent::startElement &&
                                        reader->getLocalName() == std::string_view("MetaStore"));
        }
    } catch (const vorlund::XMLStreamException &error) {
        return vorlund::documentReadFailure(stream, error);
    }
    if (!hasSection) {
        return std::string("no MetaStore element");
    }
    return std::nullopt;
}

std::string bundleFolder(const std::filesystem::path &directory) {
    return "the bundle folder " + directory.string();
}

// Nothing when the directory is a folder with a readable Info.plist, else what is wrong with it.
std::optional<std::string> folderProblem(const std::filesystem::path &directory) {
    const std::string folder = bundleFolder(directory);
    struct stat status;
    if (::stat(directory.c_str(), &status) != 0) {
        return folder + (errno == ENOENT || errno == ENOTDIR
                             ? " does not exist"
                             : std::string(" cannot be read: ") + std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode)) {
        return folder + " is not a folder";
    }
    using Outcome = platform::PropertyListReading::Outcome;
    const platform::PropertyListReading info =
        platform::readPropertyListDictionary(directory / "Info.plist");
    if (info.outcome == Outcome::missing) {
        return folder + " has no Info.plist";
    }
    if (info.outcome != Outcome::read) {
        return folder + " has an Info.plist that cannot be read (" + info.problem + ")";
    }
    return std::nullopt;
}

} // namespace

std::string unreadableDocumentProblem(const platform::Bundle &bundle, const std::string &document,
                                      const std::string &reason) {
    return bundleFolder(bundle.directory()) + " has a " + document + " that cannot be read (" +
           reason + ")";
}

std::string absentBundleProblem(const std::filesystem::path &directory) {
    // The folder may have changed since it was looked at: what it lacked then.
    return folderProblem(directory).value_or(bundleFolder(directory) + " has no Info.plist");
}

std::optional<std::string> productBundleProblem(const platform::Bundle &bundle) {
    if (std::optional<std::string> problem = folderProblem(bundle.directory())) {
        return problem;
    }
    const std::string folder = bundleFolder(bundle.directory());
    std::vector<const wchar_t *> documents(std::begin(BundleNames::Document::skins),
                                           std::end(BundleNames::Document::skins));
    documents.insert(documents.end(), std::begin(BundleNames::Document::fonts),
                     std::end(BundleNames::Document::fonts));
    for (const wchar_t *document : documents) {
        const std::string name = narrowName(document);
        const int descriptor = bundle.openResource(name);
        if (descriptor < 0) {
            if (errno == ENOENT) {
                return folder + " has no " + name;
            }
            // The bundle opens regular files only (EINVAL): a FIFO would be waited for.
            return unreadableDocumentProblem(
                bundle, name, errno == EINVAL ? "not a regular file" : std::strerror(errno));
        }
        if (const std::optional<std::string> problem = sceneDocumentProblem(descriptor)) {
            return unreadableDocumentProblem(bundle, name, *problem);
        }
    }
    return std::nullopt;
}

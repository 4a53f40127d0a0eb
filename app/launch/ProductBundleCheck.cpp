// The bundle's folder, its settings and its scene documents, each opened as the program will
// open it; the scene documents are also parsed through, since the scene reader lets a syntax
// error leave as an exception that nothing above it can take.
#include "app/launch/ProductBundleCheck.h"

#include "app/resources/BundleNames.h"
#include "platform/foundation/PropertyListFile.h"
#include "vorlund/framework/network/iphone/MBufferedInputStreamProviderOSX.h"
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
    auto *const file =
        new vorlund::MBufferedInputStreamProviderOSX([descriptor] { return descriptor; });
    vorlund::MBufferedInputStream stream(file, 1024);
    const auto reader = vorlund::XMLInputFactory().createXMLStreamReader(&stream);
    bool hasSection = false;
    try {
        for (int32_t event = reader->next(); event != vorlund::XMLEvent::endDocument;
             event = reader->next()) {
            hasSection = hasSection || (event == vorlund::XMLEvent::startElement &&
                                        reader->getLocalName() == std::string_view("MetaStore"));
        }
    } catch (const vorlund::XMLStreamException &error) {
        // A failed read looks to the parser like a document cut short.
        if (file->hasError()) {
            return std::string(std::strerror(file->errorNumber()));
        }
        return error.message().toUtf8();
    }
    if (!hasSection) {
        return std::string("no MetaStore element");
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> productBundleProblem(const platform::Bundle &bundle) {
    const std::string folder = "the bundle folder " + bundle.directory().string();
    struct stat status;
    if (::stat(bundle.directory().c_str(), &status) != 0) {
        return folder + (errno == ENOENT || errno == ENOTDIR
                             ? " does not exist"
                             : std::string(" cannot be read: ") + std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode)) {
        return folder + " is not a folder";
    }
    using Outcome = platform::PropertyListReading::Outcome;
    const platform::PropertyListReading info =
        platform::readPropertyListDictionary(bundle.directory() / "Info.plist");
    if (info.outcome == Outcome::missing) {
        return folder + " has no Info.plist";
    }
    if (info.outcome != Outcome::read) {
        return folder + " has an Info.plist that cannot be read (" + info.problem + ")";
    }
    std::vector<const wchar_t *> documents(std::begin(BundleNames::Document::skins),
                                           std::end(BundleNames::Document::skins));
    documents.insert(documents.end(), std::begin(BundleNames::Document::fonts),
                     std::end(BundleNames::Document::fonts));
    for (const wchar_t *document : documents) {
        const std::string name = narrowName(document);
        const int descriptor = bundle.openResource(name);
        if (descriptor < 0) {
            return folder + (errno == ENOENT ? " has no " + name
                                             : " has a " + name + " that cannot be read (" +
                                                   std::strerror(errno) + ")");
        }
        if (const std::optional<std::string> problem = sceneDocumentProblem(descriptor)) {
            return folder + " has a " + name + " that cannot be read (" + *problem + ")";
        }
    }
    return std::nullopt;
}

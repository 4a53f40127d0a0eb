// The bundle's folder, its settings and its scene documents, each opened as the program will
// open it.
#include "app/launch/ProductBundleCheck.h"

#include "app/resources/BundleNames.h"
#include "platform/foundation/PropertyListFile.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names are ASCII.
std::string narrowName(const wchar_t *wide) {
    return std::string(wide, wide + std::wcslen(wide));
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
        ::close(descriptor);
    }
    return std::nullopt;
}

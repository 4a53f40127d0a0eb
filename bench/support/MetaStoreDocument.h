// Skin-shaped MetaStore documents of a wanted size for the XML benchmarks, each size made once per
// run so that every benchmark of a program reads the same bytes.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace vorlund::benchSupport {

// A MetaStore document of the drawing model grown viewport by viewport until it holds about the
// given size: `appendViewport(text, size)` appends one whole viewport element and may stop its
// children early once the size is reached.
template <typename AppendViewport>
std::string metaStoreDocument(std::size_t size, AppendViewport appendViewport) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<MetaStore modelId=\"b6d2815c54e35037\">\n";
    while (text.size() < size) {
        appendViewport(text, size);
    }
    text += "</MetaStore>\n";
    return text;
}

// The document `makeDocument` makes for the given size, made on first use and kept for the run.
template <std::string (*makeDocument)(std::size_t)>
const std::string &documentOfSize(std::size_t size) {
    static std::map<std::size_t, std::string> documents;
    auto [entry, made] = documents.try_emplace(size);
    if (made) {
        entry->second = makeDocument(size);
    }
    return entry->second;
}

} // namespace vorlund::benchSupport

// Throughput of the XML pull parser on MetaStore-shaped documents, against expat (a streaming
// parser) and pugixml (an in-memory tree parser) on the same bytes in the same run.
#include "bench/support/MetaStoreDocument.h"
#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/xml/XMLInputFactory.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <pugixml.hpp>

#include <cstdio>
#include <string>

using namespace vorlund;

namespace {

// A skin-like document of about the given size: one section holding viewports, views and many
// components of a dozen attributes each, as the bundle's skins and fonts are written.
std::string metaStoreDocument(size_t size) {
    unsigned serial = 0;
    return benchSupport::metaStoreDocument(size, [&serial](std::string &text, size_t size) {
        char element[512];
        // 512 bytes holds the viewport and view header as well as one component line, and snprintf
        // truncates rather than writing past the buffer.
        std::snprintf(
            element, sizeof element,
            "  <GLViewport _id=\"8a3f%012x\" name=\"hud\" x=\"0\" y=\"0\" width=\"320\">\n"
            "    <GLView _id=\"8a3f%012x\" near=\"0.1\" far=\"100.0\">\n",
            serial, serial + 1);
        text += element;
        serial += 2;
        // A view gets up to 20 components and stops early once text reaches size, so the last
        // group written may be short. The counter advances once per component.
        for (int i = 0; i < 20 && text.size() < size; ++i, ++serial) {
            // Derived values wrap with the serial: serial 365 gives x 45.5 and rotation 5.0. The
            // texture id uses serial / 20, so runs of twenty consecutive serials share one texture
            // id.
            std::snprintf(
                element, sizeof element,
                "      <GLComponent _id=\"8a3f%012x\" name=\"needle %u\" x=\"%u.5\" "
                "y=\"-2.25\" z=\"0.0\" rotation=\"%u.0\" sx=\"1.0\" sy=\"1.0\" sz=\"1.0\" "
                "color=\"4294901760\" visible=\"true\" "
                "texture=\"b6d2815c54e35037:GLTexture:8a3f%012x\"/>\n",
                serial, serial, serial % 320, serial % 360, serial / 20);
            text += element;
        }
        text += "    </GLView>\n  </GLViewport>\n";
    });
}

// Each benchmark binds this reference once, before its timed loop, so building the document stays
// out of the timing.
constexpr auto documentOfSize = benchSupport::documentOfSize<metaStoreDocument>;

// Each parser reports the elements and attributes it found, so its work cannot be skipped and
// the three can be checked against each other.
void report(benchmark::State &state, const std::string &document, size_t elements,
            size_t attributes) {
    // The byte count is iterations times document size, and the library turns it into a rate. For
    // example, 1000 iterations over the 51200-byte document give 51,200,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
    // Both counters are reset at the start of each iteration, so they hold one pass's counts, not
    // a sum.
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["attributes"] = static_cast<double>(attributes);
}

void BM_PullParser(benchmark::State &state) {
    const std::string &document = documentOfSize(static_cast<size_t>(state.range(0)));
    const MBytesCRef bytes(document.data(), document.size());
    size_t elements = 0, attributes = 0;
    for (auto _ : state) {
        elements = attributes = 0;
        // The stream and the reader are built inside the loop, so their set-up is timed along with
        // the parse.
        MBufferedInputStream stream(new MBufferedInputStreamProviderBytes(bytes), 1024);
        const auto reader = XMLInputFactory().createXMLStreamReader(&stream);
        while (reader->hasNext()) {
            if (reader->next() == XMLEvent::startElement) {
                ++elements;
                attributes += static_cast<size_t>(reader->getAttributeCount());
            }
        }
    }
    report(state, document, elements, attributes);
}

struct ExpatCounts {
    size_t elements = 0, attributes = 0;
};

// Expat passes attributes as a null-terminated array of name and value pairs, so stepping by 2
// counts one per attribute.
void XMLCALL countStartElement(void *userData, const XML_Char *, const XML_Char **attributes) {
    auto *counts = static_cast<ExpatCounts *>(userData);
    ++counts->elements;
    for (const XML_Char **attribute = attributes; *attribute; attribute += 2) {
        ++counts->attributes;
    }
}

void BM_Expat(benchmark::State &state) {
    const std::string &document = documentOfSize(static_cast<size_t>(state.range(0)));
    ExpatCounts counts;
    for (auto _ : state) {
        counts = {};
        // The parser is created and freed on every iteration, which mirrors the pull parser's
        // per-iteration reader.
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &counts);
        XML_SetStartElementHandler(parser, countStartElement);
        // The final argument 1 marks this buffer as the whole document. The parser is freed on the
        // next line even when parsing fails.
        if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) !=
            XML_STATUS_OK) {
            state.SkipWithError("expat rejected the document");
        }
        XML_ParserFree(parser);
    }
    report(state, document, counts.elements, counts.attributes);
}

// The walk recurses once per nesting level and counts only element nodes, so text and other node
// kinds are skipped.
void countElements(const pugi::xml_node &parent, size_t &elements, size_t &attributes) {
    for (const pugi::xml_node &child : parent.children()) {
        if (child.type() == pugi::node_element) {
            ++elements;
            for ([[maybe_unused]] const pugi::xml_attribute &attribute : child.attributes()) {
                ++attributes;
            }
            countElements(child, elements, attributes);
        }
    }
}

void BM_Pugixml(benchmark::State &state) {
    const std::string &document = documentOfSize(static_cast<size_t>(state.range(0)));
    size_t elements = 0, attributes = 0;
    for (auto _ : state) {
        // The tree is built and destroyed on every iteration, so both its allocation and its
        // release are timed.
        pugi::xml_document tree;
        if (!tree.load_buffer(document.data(), document.size())) {
            state.SkipWithError("pugixml rejected the document");
        }
        elements = attributes = 0;
        // The walk starts at the document node, so the root element is counted too, as expat and
        // the pull parser count it.
        countElements(tree, elements, attributes);
    }
    report(state, document, elements, attributes);
}

void sizes(benchmark::internal::Benchmark *benchmark) {
    // The two sizes are 51200 and 1048576 bytes.
    benchmark->Arg(50 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_PullParser)->Apply(sizes);
BENCHMARK(BM_Expat)->Apply(sizes);
BENCHMARK(BM_Pugixml)->Apply(sizes);

} // namespace

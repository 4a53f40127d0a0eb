// Time to read a skin-shaped MetaStore document into a drawing store and commit it, against the
// parse alone (the floor) and against building the same objects from a pugixml tree (a peer that
// parses into memory first), on the same bytes in the same run.
#include "bench/support/MetaStoreDocument.h"
#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/MValue.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"
#include "vorlund/xml/MXMLReader.h"
#include "vorlund/xml/XMLInputFactory.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <string>

using namespace vorlund;

namespace {

// The key is the namespace of every class Reference here, and the same text appears in the
// documents' reference attributes.
constexpr MUniqueId drawModelKey = static_cast<MUniqueId>(0xb6d2815c54e35037ull);
const Reference orderedObjectType(drawModelKey, MIdentifierCRef("GLOrderedObject"));

// A skin of about the given size, read under a window: viewports with a view each, holding
// containers of needles, bars and read-outs with the attributes the bundle's skins set.
std::string skinDocument(size_t size) {
    // Each viewport and its view use two serials, and each container uses three: the container,
    // its GLDrawArrays and its GLText. From 0x100, the viewport is 0x100, the view 0x101, then
    // 0x102 to 0x104 for the first container and 0x105 for the next one.
    unsigned serial = 0x100;
    return benchSupport::metaStoreDocument(size, [&serial](std::string &text, size_t size) {
        // 640 bytes holds one container block, the longest string formatted here.
        char element[640];
        std::snprintf(element, sizeof element,
                      "  <GLViewport _id=\"8a3f%012x\" x=\"0\" y=\"0\" z=\"%u\" width=\"320\" "
                      "height=\"480\" backgroundColor=\"0\">\n"
                      "    <GLView _id=\"8a3f%012x\" left=\"-1\" right=\"1\" zNear=\"0.1\" "
                      "zFar=\"100.0\" viewpoint=\"3\">\n",
                      serial, serial % 8, serial + 1);
        text += element;
        serial += 2;
        // A view gets up to 8 containers, three objects each, and stops early once text reaches
        // size.
        for (int i = 0; i < 8 && text.size() < size; ++i) {
            std::snprintf(element, sizeof element,
                          "      <GLContainer _id=\"8a3f%012x\" name=\"gauge%u\" order=\"%d\" "
                          "tx=\"%u.5\" ty=\"-2.25\" rotation=\"%u.0\">\n"
                          "        <GLDrawArrays _id=\"8a3f%012x\" order=\"1\" count=\"4\" "
                          "primitiveType=\"5\" first=\"0\" sx=\"1.0\" sy=\"0.05\" "
                          "color=\"4294901760\" rotAxisZ=\"1\" "
                          "vertices=\"@b6d2815c54e35037:GLVertices#8a3f0000000000a1\" "
                          "texture=\"@b6d2815c54e35037:GLTexture#8a3f0000000000a2\"/>\n"
                          "        <GLText _id=\"8a3f%012x\" order=\"2\" text=\"12.5 uT\" "
                          "hAlign=\"1\" vAlign=\"2\" sx=\"0.5\" sy=\"0.5\" "
                          "textBuffer=\"@b6d2815c54e35037:GLTextBuffer#8a3f0000000000a3\"/>\n"
                          "      </GLContainer>\n",
                          serial, serial, i, serial % 320, serial % 360, serial + 1, serial + 2);
            text += element;
            serial += 3;
        }
        text += "    </GLView>\n  </GLViewport>\n";
    });
}

// The document is bound once per benchmark, outside the timed loop.
constexpr auto documentOfSize = benchSupport::documentOfSize<skinDocument>;

// A drawing store with its model and the window the skin goes under, built once per benchmark;
// each iteration reads into it and then removes the skin again, which the timing leaves out.
struct DrawingStore {
    // The model is built into the store, then a GLContext and a GLWindow under it are put
    // directly, without a transaction. The window's reference is the parent that every read
    // attaches its skin to.
    DrawingStore() {
        models::buildGLDrawModel(store);
        auto context = store->getMetaModel()->createObject(
            Reference(drawModelKey, MIdentifierCRef("GLContext")));
        store->put(context);
        auto window = store->getMetaModel()->createObject(
            context->getReference(), Reference(drawModelKey, MIdentifierCRef("GLWindow")));
        store->put(window);
        windowReference = window->getReference();
    }
    // Outside the timing: how many scene objects the store holds, then the skin removed.
    int64_t countAndRemoveSkin(benchmark::State &state) {
        // Pausing keeps the count and the removal out of the measured time.
        state.PauseTiming();
        // An empty parent Reference counts over the whole store, not just under the window.
        const int64_t objects =
            store->count(Reference(), orderedObjectType, false, constants::matchAllCriterion);
        // Removing the skin after each count gives every iteration the same starting store,
        // holding only the context and the window.
        removeSkin();
        state.ResumeTiming();
        return objects;
    }
    void removeSkin() {
        // This queries only the viewports directly under the window and removes that list.
        const auto viewports =
            store->query(windowReference, Reference(drawModelKey, MIdentifierCRef("GLViewport")),
                         false, constants::matchAllCriterion, 0, -1, MStringCRef());
        store->removeAll(viewports);
    }

    // The store is created in the member initializer, so it already exists when the constructor
    // body builds the model into it.
    MSimpleSharedPointer<MetaObjectStore> store{new StructMetaObjectContainerImpl()};
    Reference windowReference;
};

void report(benchmark::State &state, const std::string &document, int64_t objects) {
    // The byte count is iterations times document size, and the library reports it as bytes per
    // second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
    state.counters["objects"] = static_cast<double>(objects);
}

void BM_ReadIntoStore(benchmark::State &state) {
    const std::string &document = documentOfSize(static_cast<size_t>(state.range(0)));
    const MBytesCRef bytes(document.data(), document.size());
    // The store is built once, before the loop, so the model and window set-up stay out of the
    // timing.
    DrawingStore drawing;
    int64_t objects = 0;
    for (auto _ : state) {
        MBufferedInputStream stream(new MBufferedInputStreamProviderBytes(bytes), 1024);
        // The read goes into this transaction, and the commit on the following lines is timed
        // along with it.
        const auto transaction = drawing.store->createTransaction();
        MXMLReader::read(&stream, drawing.windowReference, {}, drawing.store, transaction);
        transaction->commit();
        // The reported count is the one from the last iteration.
        objects = drawing.countAndRemoveSkin(state);
    }
    report(state, document, objects);
}

// The same objects from a tree parsed in memory: class by element name, attributes by name,
// one transaction.
void putElements(const pugi::xml_node &parent, const Reference &parentReference,
                 MetaObjectMetaModel &metaModel, MetaObjectStore &store,
                 const MSimpleSharedPointer<Transaction> &transaction) {
    for (const pugi::xml_node &element : parent.children()) {
        if (element.type() != pugi::node_element) {
            continue;
        }
        const pugi::xml_attribute id = element.attribute("_id");
        const MUniqueId instanceId =
            id ? MValue::fromString(MValue::typeUniqueId, MStringCRef(id.value())).getUniqueId()
               : 0;
        const auto object = metaModel.createObject(
            parentReference, Reference(drawModelKey, MIdentifierCRef(element.name()), instanceId));
        for (const pugi::xml_attribute &attribute : element.attributes()) {
            // A negative index means the class declares no attribute of that name, and such
            // attributes are skipped.
            const int32_t index = object->indexOfAttribute(MIdentifierCRef(attribute.name()));
            if (index < 0) {
                continue;
            }
            // A value that fromString or setAttribute rejects with MetaStoreException is dropped,
            // so that attribute is left as createObject made it.
            try {
                object->setAttribute(index, MValue::fromString(object->getAttributeType(index),
                                                               MStringCRef(attribute.value())));
            } catch (const MetaStoreException &) {
            }
        }
        // The object is put before the recursion, so a parent enters the transaction ahead of its
        // children.
        store.put(transaction, object);
        putElements(element, object->getReference(), metaModel, store, transaction);
    }
}

void BM_PugixmlIntoStore(benchmark::State &state) {
    const std::string &document = documentOfSize(static_cast<size_t>(state.range(0)));
    DrawingStore drawing;
    // The meta-model is fetched once, outside the timed loop.
    const auto metaModel = drawing.store->getMetaModel();
    int64_t objects = 0;
    for (auto _ : state) {
        pugi::xml_document tree;
        if (!tree.load_buffer(document.data(), document.size())) {
            state.SkipWithError("pugixml rejected the document");
            // Breaking out keeps the loop from committing or counting after a failed load.
            break;
        }
        const auto transaction = drawing.store->createTransaction();
        // Starting at the MetaStore element hangs its children directly under the window, matching
        // what MXMLReader::read is given in BM_ReadIntoStore.
        putElements(tree.child("MetaStore"), drawing.windowReference, *metaModel, *drawing.store,
                    transaction);
        transaction->commit();
        objects = drawing.countAndRemoveSkin(state);
    }
    report(state, document, objects);
}

// This is the floor: the same stream and reader set-up as the read, counting start elements and
// building no objects.
void BM_PullParseOnly(benchmark::State &state) {
    const std::string &document = documentOfSize(static_cast<size_t>(state.range(0)));
    const MBytesCRef bytes(document.data(), document.size());
    int64_t elements = 0;
    for (auto _ : state) {
        elements = 0;
        MBufferedInputStream stream(new MBufferedInputStreamProviderBytes(bytes), 1024);
        const auto reader = XMLInputFactory().createXMLStreamReader(&stream);
        while (reader->hasNext()) {
            elements += reader->next() == XMLEvent::startElement ? 1 : 0;
        }
    }
    report(state, document, elements);
}

void sizes(benchmark::internal::Benchmark *benchmark) {
    // Results are reported in milliseconds, where the parse benchmarks use microseconds.
    benchmark->Arg(50 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadIntoStore)->Apply(sizes);
BENCHMARK(BM_PugixmlIntoStore)->Apply(sizes);
BENCHMARK(BM_PullParseOnly)->Apply(sizes);

} // namespace

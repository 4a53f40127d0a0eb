// The MetaStore XML reader: sections, compound sections and object elements over the pull parser.
#include "vorlund/xml/MXMLReader.h"

#include "vorlund/MValue.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"
#include "vorlund/xml/XMLInputFactory.h"
#include "vorlund/xml/XMLStreamReader.h"

#include <string>
#include <vector>

namespace vorlund {

namespace {

const char *const source = "vorlund/xml/MXMLReader";

// The names the format gives a meaning. "_attachment" is reserved and, like any name the class
// lacks, changes nothing.
const MIdentifierCRef sectionName("MetaStore");
const MIdentifierCRef instanceIdAttribute("_id");
const MIdentifierCRef parentAttribute("_partof");
const MIdentifierCRef modelIdAttribute("modelId");
const MIdentifierCRef sectionParentAttribute("partOf");
const MIdentifierCRef compoundAttribute("compound");
const MIdentifierCRef noNamespace;

[[noreturn]] void fail(const char *message, int32_t line) {
    throw MetaStoreException(MStringCRef(message), source, line);
}

// Hexadecimal text as an id; text that is not hexadecimal reads as 0, without error.
MUniqueId readUniqueId(const MStringCRef &text) {
    return MValue::fromString(MValue::typeUniqueId, text).getUniqueId();
}

} // namespace

struct MXMLReader::Context {
    MBufferedInputStream &stream;
    XMLStreamReader &reader;
    MSimpleSharedPointer<MetaObjectMetaModel> metaModel;
    const MSimpleSharedPointer<MReferenceFilter> &filter;
    const MSimpleSharedPointer<MetaObjectStore> &store;
    const MSimpleSharedPointer<Transaction> &transaction;
    // Which of the current object's attributes the document has set, by attribute index; kept
    // to reuse its capacity.
    std::vector<bool> attributeSet;
};

void MXMLReader::read(MBufferedInputStream *stream, const Reference &parent,
                      const MSimpleSharedPointer<MReferenceFilter> &filter,
                      const MSimpleSharedPointer<MetaObjectStore> &store,
                      const MSimpleSharedPointer<Transaction> &transaction) {
    const MSimpleSharedPointer<XMLStreamReader> reader =
        XMLInputFactory().createXMLStreamReader(stream);
    Context context{*stream, *reader, store->getMetaModel(), filter, store, transaction, {}};

    // Whatever stands before the first section, at any depth, is skipped.
    int32_t event = reader->getEventType();
    while (!isStartElementNamed(*reader, event, sectionName)) {
        if (!reader->hasNext()) {
            fail("could not move to start tag!", 197);
        }
        event = nextEvent(*reader);
    }
    readMetaStore(context, parent);
}

void MXMLReader::readMetaStore(Context &context, Reference parent) {
    XMLStreamReader &reader = context.reader;
    if (!isStartElementNamed(reader, reader.getEventType(), sectionName)) {
        fail("expected MetaStore start tag", 230);
    }
    MStringCRef modelText;
    const int32_t attributeCount = reader.getAttributeCount();
    for (int32_t i = 0; i < attributeCount; ++i) {
        const MIdentifierCRef name = reader.getAttributeLocalName(i);
        if (name == compoundAttribute && reader.getAttributeValue(i) == constants::trueText) {
            // A compound section holds sections, each with its own model and parent.
            int32_t event = nextEvent(reader);
            while (!isEndElementNamed(reader, event, sectionName)) {
                readCompoundSection(context);
                event = nextEvent(reader);
            }
            return;
        }
        if (name == modelIdAttribute) {
            modelText = reader.getAttributeValue(i);
        } else if (name == sectionParentAttribute && parent.isNone()) {
            parent = Reference::fromString(reader.getAttributeValue(i));
        }
    }
    if (modelText.isNull() || modelText.empty()) {
        fail("Missing modelId in MetaStore xml tag", 259);
    }
    readObjectElements(context, sectionName, Reference(readUniqueId(modelText), MIdentifierCRef()),
                       parent);
}

void MXMLReader::readCompoundSection(Context &context) {
    readMetaStore(context, Reference());
}

void MXMLReader::readMetaStoreElement(Context &context, const Reference &model,
                                      const Reference &parent) {
    XMLStreamReader &reader = context.reader;
    const MIdentifierCRef name = reader.getLocalName();
    const MStringCRef idText = reader.getAttributeValue(noNamespace, instanceIdAttribute);
    const MStringCRef parentText = reader.getAttributeValue(noNamespace, parentAttribute);

    Reference objectParent = parent;
    if (!parentText.isNull()) {
        if (!parent.isNone()) {
            fail("_partof attribute may not be specified in already nested elements", 43);
        }
        objectParent = Reference::fromString(parentText);
    }
    const MUniqueId instanceId = idText.isNull() ? 0 : readUniqueId(idText);

    const MSimpleSharedPointer<MetaObject> object =
        context.metaModel->createObject(objectParent, Reference(model.modelId, name, instanceId));

    // The first value of each attribute of the class counts; a value that does not convert
    // leaves the prototype's.
    const int32_t classAttributeCount = object->getAttributeCount();
    context.attributeSet.assign(
        static_cast<size_t>(classAttributeCount > 0 ? classAttributeCount : 0), false);
    const int32_t attributeCount = reader.getAttributeCount();
    for (int32_t i = 0; i < attributeCount; ++i) {
        const int32_t index = object->indexOfAttribute(reader.getAttributeLocalName(i));
        if (index < 0 || index >= classAttributeCount ||
            context.attributeSet[static_cast<size_t>(index)]) {
            continue;
        }
        context.attributeSet[static_cast<size_t>(index)] = true;
        try {
            object->setAttribute(index, MValue::fromString(object->getAttributeType(index),
                                                           reader.getAttributeValue(i)));
        } catch (const MetaStoreException &) {
            // The document's value is ignored; the object keeps the prototype's.
        }
    }

    if (!context.filter || context.filter->accept(object->getReference())) {
        try {
            context.store->put(context.transaction, object);
        } catch (const MetaStoreException &error) {
            // An id names one object, and the store refuses it to an object of another class:
            // said by its code alone, the duplicate would be hard to find in the document.
            if (error.code() != MetaStoreException::classNotUsableHere || instanceId == 0) {
                throw;
            }
            throw MetaStoreException(
                MStringCRef::fromUtf8(
                    "line " + std::to_string(context.stream.markedLine()) + ": the " + name.text() +
                    "'s _id \"" + idText.toUtf8() +
                    "\" is a duplicate: an object of another class has it already"),
                source, __LINE__);
        }
    }

    // The put gave an object without "_id" its id, so its children name it as their parent.
    readObjectElements(context, name, model, object->getReference());
}

void MXMLReader::readObjectElements(Context &context, const MIdentifierCRef &enclosingName,
                                    const Reference &model, const Reference &parent) {
    int32_t event = nextEvent(context.reader);
    while (!isEndElementNamed(context.reader, event, enclosingName)) {
        if (event == XMLEvent::startElement) {
            readMetaStoreElement(context, model, parent);
        }
        event = nextEvent(context.reader);
    }
}

int32_t MXMLReader::nextEvent(XMLStreamReader &reader) {
    // After character data the parser still reports the enclosing element as the current one;
    // taken for a start element it would be read, and its object put, a second time.
    int32_t event = reader.next();
    while (event == XMLEvent::characters) {
        event = reader.next();
    }
    return event;
}

bool MXMLReader::isStartElementNamed(const XMLStreamReader &reader, int32_t event,
                                     const MIdentifierCRef &name) {
    return event == XMLEvent::startElement && reader.getLocalName() == name;
}

bool MXMLReader::isEndElementNamed(const XMLStreamReader &reader, int32_t event,
                                   const MIdentifierCRef &name) {
    return event == XMLEvent::endElement && reader.getLocalName() == name;
}

} // namespace vorlund

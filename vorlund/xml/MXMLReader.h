// Reads a MetaStore XML document (skins, fonts, prepared scenes) into a store: every object
// element becomes an object created from its class prototype through the store's meta-model.
//
//   <MetaStore modelId="hex" partOf="Reference">        one section of one model
//       <ClassName _id="hex" attribute="text">           an object; "_partof" on top-level ones
//           <ClassName .../>                             a child of the enclosing object
//   <MetaStore compound="true"> <MetaStore .../> ...     sections, each with its own model
#pragma once

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/Reference.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/xml/MReferenceFilter.h"

namespace vorlund {

class XMLStreamReader;

class MXMLReader {
public:
    // Reads the first "MetaStore" element of the document and puts its objects into the store
    // with the transaction (an empty one: each put in a transaction of its own); top-level
    // objects go under `parent` unless the section names its own. The reader neither commits
    // nor rolls back: objects put before an error stay in the transaction. Throws
    // XMLStreamException for bad syntax and MetaStoreException for a document the store's
    // model cannot take; attribute values that do not convert are ignored. The stream is
    // borrowed for the call.
    static void read(MBufferedInputStream *stream, const Reference &parent,
                     const MSimpleSharedPointer<MReferenceFilter> &filter,
                     const MSimpleSharedPointer<MetaObjectStore> &store,
                     const MSimpleSharedPointer<Transaction> &transaction);

private:
    struct Context;

    static void readMetaStore(Context &context, Reference parent);
    static void readCompoundSection(Context &context);
    static void readMetaStoreElement(Context &context, const Reference &model,
                                     const Reference &parent);
    // Reads the elements up to the end of the enclosing one as objects of the model under the
    // parent; returns on that end element.
    static void readObjectElements(Context &context, const MIdentifierCRef &enclosingName,
                                   const Reference &model, const Reference &parent);
    // Moves to the next event and skips character data, which documents do not carry.
    static int32_t nextEvent(XMLStreamReader &reader);
    static bool isStartElementNamed(const XMLStreamReader &reader, int32_t event,
                                    const MIdentifierCRef &name);
    static bool isEndElementNamed(const XMLStreamReader &reader, int32_t event,
                                  const MIdentifierCRef &name);
};

} // namespace vorlund

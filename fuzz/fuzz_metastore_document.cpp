// Reads arbitrary bytes as a MetaStore document into a drawing store and commits what was read:
// any input must end in a loaded store, XMLStreamException or MetaStoreException, never a crash,
// a hang or unbounded memory. The drawing model is built once per process; after each input the
// store is put back as it was then, so that every input meets the same store.
#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/StoreListener.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/metaobject/impl/MetaObjectMetaModelImpl.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/metaobject/model/Element.h"
#include "vorlund/metaobject/model/MetaObject.h"
#include "vorlund/metaobject/model/MetaObjectModel.h"
#include "vorlund/metaobject/model/PartOf.h"
#include "vorlund/models/MetaModelBuilder.h"
#include "vorlund/models/MetaModelDefinition.h"
#include "vorlund/xml/MXMLReader.h"
#include "vorlund/xml/XMLStreamException.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

using namespace vorlund;

namespace {

// Every class whose objects a document can add: the built-in model's and the drawing model's.
std::vector<Reference> storedClasses() {
    std::vector<Reference> classes = {
        model::MetaObjectModel::vocabulary.type, model::MetaObject::vocabulary.type,
        model::PartOf::vocabulary.type, model::Element::vocabulary.type};
    for (const models::ClassDefinition &modelClass : models::glDrawModelDefinition.classes) {
        classes.push_back(modelClass.vocabulary.type);
    }
    return classes;
}

std::vector<Reference> storedObjects(MetaObjectStore &store) {
    std::vector<Reference> objects;
    for (const Reference &type : storedClasses()) {
        const MetaObjectList found = store.query(
            Reference(), type, false, constants::matchAllCriterion, 0, -1, MStringCRef());
        for (const auto &object : *found) {
            objects.push_back(object->getReference());
        }
    }
    return objects;
}

// The drawing store with its model, and what an input did to it.
class ModelStore : public StoreListener {
public:
    ModelStore() { build(); }

    const MSimpleSharedPointer<MetaObjectStore> &store() const { return _store; }

    // Puts the store back as it was after the build. Objects the input added are removed.
    // Descriptions it added may have been answered from the meta-model's caches, which never
    // forget: then the meta-model is made anew. An input that changed or removed an object of
    // the model itself (documents may name their ids) gets a new store.
    void reset() {
        if (_modelTouched) {
            build();
            return;
        }
        bool describedMore = false;
        for (const Reference &object : storedObjects(*_store)) {
            if (!_modelObjects.contains(object.instanceId)) {
                describedMore = describedMore || object.modelId == 1;
                _store->remove(object);
            }
        }
        if (_modelTouched) {
            build();
        } else if (describedMore) {
            renewMetaModel();
        }
    }

    void objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &, const MetaObjectList &,
                      const MSimpleSharedPointer<Context> &) override {}
    void objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &,
                        const MetaObjectList &newObjects, const MetaObjectList &,
                        const MSimpleSharedPointer<Context> &) override {
        noteModelObjects(newObjects);
    }
    void objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &,
                        const MetaObjectList &objects,
                        const MSimpleSharedPointer<Context> &) override {
        noteModelObjects(objects);
    }

private:
    void build() {
        _store = MSimpleSharedPointer<MetaObjectStore>(new StructMetaObjectContainerImpl());
        models::buildGLDrawModel(_store);
        _modelObjects.clear();
        for (const Reference &object : storedObjects(*_store)) {
            _modelObjects.insert(object.instanceId);
        }
        _store->addStoreListener(MSimpleSharedPointer<StoreListener>::nonOwning(this));
        _modelTouched = false;
    }

    void renewMetaModel() {
        const auto metaModel =
            MSimpleSharedPointer<MetaObjectMetaModel>(new MetaObjectMetaModelImpl(
                MSimpleSharedPointer<MetaObjectStore>::nonOwning(_store.get())));
        for (const models::ClassDefinition &modelClass : models::glDrawModelDefinition.classes) {
            if (!modelClass.abstract) {
                metaModel->registerPrototype(modelClass.vocabulary.type,
                                             modelClass.makePrototype());
            }
        }
        _store->setMetaModel(metaModel);
    }

    void noteModelObjects(const MetaObjectList &objects) {
        for (const auto &object : *objects) {
            _modelTouched = _modelTouched || _modelObjects.contains(object->getInstanceId());
        }
    }

    MSimpleSharedPointer<MetaObjectStore> _store;
    std::unordered_set<MUniqueId> _modelObjects;
    bool _modelTouched = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static ModelStore modelStore;
    const MSimpleSharedPointer<MetaObjectStore> &store = modelStore.store();
    // The length picks how much the source delivers per read, so block refills fall
    // everywhere while every byte stays part of the document.
    MBufferedInputStream stream(new MBufferedInputStreamProviderBytes(
                                    MBytesCRef(reinterpret_cast<const char *>(data), size),
                                    static_cast<int32_t>(1 + size % 61)),
                                1024);
    const auto transaction = store->createTransaction();
    bool read = false;
    try {
        MXMLReader::read(&stream, Reference(), {}, store, transaction);
        read = true;
    } catch (const XMLStreamException &) {
    } catch (const MetaStoreException &) {
    }
    if (!read) {
        transaction->rollback();
    } else {
        try {
            transaction->commit();
        } catch (const MetaStoreException &) {
            // A commit that fails (a parent that is not stored) has undone what it applied.
        }
    }
    // Whatever was committed must be reachable by the store's queries, and removable.
    modelStore.reset();
    return 0;
}

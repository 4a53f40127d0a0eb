// Shared pieces of the store's tests: a store with the test model described, a listener that
// records every call, and helpers to make and find objects.
#pragma once

#include "tests/support/StoreTestModel.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/Context.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/StoreListener.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorlund::storetest {

// One listener call: "added", "changed" or "removed" with the instance ids (for changes, of the
// new objects) in list order.
struct ListenerCall {
    std::string kind;
    std::vector<MUniqueId> ids;
    std::vector<MUniqueId> oldIds;
    MetaObjectList objects;
    MetaObjectList oldObjects;
    MSimpleSharedPointer<Context> context;
};

class RecordingListener : public StoreListener {
public:
    void objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &, const MetaObjectList &objects,
                      const MSimpleSharedPointer<Context> &context) override {
        record("added", objects, MetaObjectList(), context);
    }
    void objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &,
                        const MetaObjectList &newObjects, const MetaObjectList &oldObjects,
                        const MSimpleSharedPointer<Context> &context) override {
        record("changed", newObjects, oldObjects, context);
    }
    void objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &,
                        const MetaObjectList &objects,
                        const MSimpleSharedPointer<Context> &context) override {
        record("removed", objects, MetaObjectList(), context);
    }

    std::vector<ListenerCall> calls;
    // Runs inside every call, after it is recorded (to throw, or to read the context).
    std::function<void(const ListenerCall &)> onCall;

private:
    static std::vector<MUniqueId> idsOf(const MetaObjectList &objects) {
        std::vector<MUniqueId> ids;
        if (objects) {
            for (const auto &object : *objects) {
                ids.push_back(object->getInstanceId());
            }
        }
        return ids;
    }
    void record(const char *kind, const MetaObjectList &objects, const MetaObjectList &oldObjects,
                const MSimpleSharedPointer<Context> &context) {
        calls.push_back({kind, idsOf(objects), idsOf(oldObjects), objects, oldObjects, context});
        if (onCall) {
            onCall(calls.back());
        }
    }
};

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        describeStoreTestModel(*store);
        store->addStoreListener(MSimpleSharedPointer<StoreListener>::nonOwning(&listener));
    }
    void TearDown() override {
        store->removeStoreListener(MSimpleSharedPointer<StoreListener>::nonOwning(&listener));
    }

    // Puts a new folder (own transaction) and returns its Reference.
    Reference putFolder(const Reference &parent = Reference(), int32_t order = 0) {
        Folder folder(parent, 0);
        folder.order = order;
        store->put(folder);
        return folder.getReference();
    }
    Reference putItem(const Reference &parent, int32_t order = 0, double value = 0.0) {
        Item item(parent, 0);
        item.order = order;
        item.value = value;
        store->put(item);
        return item.getReference();
    }
    bool stored(const Reference &reference) { return bool(store->get(reference)); }
    std::vector<MUniqueId> idsOf(const MetaObjectList &objects) {
        std::vector<MUniqueId> ids;
        for (const auto &object : *objects) {
            ids.push_back(object->getInstanceId());
        }
        return ids;
    }
    MetaObjectList children(const Reference &parent, const Reference &type,
                            const wchar_t *ordering = L"") {
        return store->query(parent, type, false, constants::matchAllCriterion, 0, -1,
                            MStringCRef(ordering));
    }

    MSimpleSharedPointer<StructMetaObjectContainerImpl> store{new StructMetaObjectContainerImpl()};
    RecordingListener listener;
};

// Runs `action` and reports the code and line of the MetaStoreException it throws (0, 0 if none).
inline std::pair<int32_t, int32_t> errorOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const MetaStoreException &error) {
        return {error.code(), error.line()};
    }
    return {0, 0};
}

} // namespace vorlund::storetest

#include "tests/support/StoreTestSupport.h"

#include "tests/support/SmallStackThread.h"

#include "vorlund/metaobject/MetaObjectComparatorByOrder.h"
#include "vorlund/metaobject/MetaStoreStruct.h"

#include <cmath>
#include <memory>
#include <random>

using namespace vorlund;
using namespace vorlund::storetest;

namespace {

class MetaStoreStructTest : public StoreFixture {
protected:
    void TearDown() override {
        detach();
        StoreFixture::TearDown();
    }

    // Builds the mirror below the test model (orderings: Item by "order" unless told) and lets
    // it listen.
    MetaStoreStruct &attach(const wchar_t *itemOrdering = L"order",
                            const wchar_t *specialItemOrdering = nullptr) {
        MetaStoreStruct::OrderingTable orderings;
        orderings[Item::type] = MStringCRef(itemOrdering);
        if (specialItemOrdering) {
            orderings[SpecialItem::type] = MStringCRef(specialItemOrdering);
        }
        mirror = std::make_unique<MetaStoreStruct>(store, MSimpleSharedPointer<Transaction>(),
                                                   storetest::model, orderings);
        store->addStoreListener(MSimpleSharedPointer<StoreListener>::nonOwning(mirror.get()));
        return *mirror;
    }
    void detach() {
        if (mirror) {
            store->removeStoreListener(
                MSimpleSharedPointer<StoreListener>::nonOwning(mirror.get()));
            mirror.reset();
        }
    }
    // The values of an integer attribute of a node's children, in the children's order.
    std::vector<int32_t> childOrders(const Reference &parent) {
        std::vector<int32_t> orders;
        auto node = mirror->getNode(parent);
        MThreadMutexLock lock(node->mutex);
        for (const auto &child : *node->children) {
            MThreadMutexLock childLock(child->mutex);
            orders.push_back(
                child->object->getAttribute(child->object->indexOfAttribute("order")).getInteger());
        }
        return orders;
    }

    std::unique_ptr<MetaStoreStruct> mirror;
};

TEST_F(MetaStoreStructTest, FindsTheRootUnderNoneAndItsOwnReference) {
    auto &tree = attach();
    EXPECT_TRUE(tree.getNode(Reference()));
    EXPECT_EQ(tree.getNode(Reference()), tree.getNode(storetest::model));
    EXPECT_FALSE(tree.getNode(Reference())->object);
    EXPECT_FALSE(tree.getNode(Reference(Folder::type, 0x1234)));
    const auto [code, line] = errorOf([&] {
        MetaStoreStruct broken(store, MSimpleSharedPointer<Transaction>(), Reference(),
                               MetaStoreStruct::OrderingTable());
    });
    EXPECT_EQ(code, MetaStoreException::realReferenceRequired);
    EXPECT_EQ(line, 198);
}

TEST_F(MetaStoreStructTest, LoadsExistingObjectsInOrderAsCopies) {
    const Reference folder = putFolder();
    for (int32_t order : {7, 3, 5}) {
        putItem(folder, order);
    }
    const Reference sub = putFolder(folder);
    attach();
    EXPECT_EQ(childOrders(folder), (std::vector<int32_t>{0, 3, 5, 7}));
    ASSERT_TRUE(mirror->getNode(sub));

    // A loaded node holds a copy: writing it in place is not seen by the store until the store
    // reports a change of that object, which puts the store's own object into the node.
    auto node = mirror->getNode(folder);
    {
        MThreadMutexLock lock(node->mutex);
        node->object->setAttribute(1, MValue(int32_t(42)));
    }
    EXPECT_EQ(store->get(folder)->getAttribute(1), MValue(int32_t(0)));
    Folder changed(Reference(), folder.instanceId);
    changed.name = MStringCRef(L"renamed");
    store->put(changed);
    {
        MThreadMutexLock lock(node->mutex);
        node->object->setAttribute(1, MValue(int32_t(43)));
    }
    EXPECT_EQ(store->get(folder)->getAttribute(1), MValue(int32_t(43)));
}

TEST_F(MetaStoreStructTest, InsertsAmongSiblingsByTheClassOrdering) {
    attach();
    const Reference folder = putFolder();
    putItem(folder, 3);
    putItem(folder, 7);
    const Reference firstFive = putItem(folder, 5);
    const Reference secondFive = putItem(folder, 5);
    SpecialItem unordered(folder, 0);
    unordered.order = 1;
    store->put(unordered);
    EXPECT_EQ(childOrders(folder), (std::vector<int32_t>{3, 5, 5, 7, 1}));
    auto node = mirror->getNode(folder);
    EXPECT_EQ((*node->children)[1]->object->getInstanceId(), firstFive.instanceId);
    EXPECT_EQ((*node->children)[2]->object->getInstanceId(), secondFive.instanceId);

    // A later change of the ordering attribute leaves the node where it is, now holding the
    // store's object.
    Item moved(folder, firstFive.instanceId);
    moved.order = 100;
    store->put(moved);
    EXPECT_EQ(childOrders(folder), (std::vector<int32_t>{3, 100, 5, 7, 1}));
    EXPECT_EQ(listener.calls.back().objects->data()[0].get(),
              mirror->getNode(firstFive)->object.get());
}

// Many siblings added, and moved in, by one commit each, among siblings already out of order
// (changed after they were placed), with equal keys, values that do not order (NaN), siblings of
// other classes that have the attribute or not, with an ordering of their own or none, and
// orderings of one entry, of several, and reading the parent: every one lands where comparing it
// with each sibling in turn puts it.
TEST_F(MetaStoreStructTest, ACommitOfManySiblingsPlacesEachAsComparingOneByOneDoes) {
    const struct {
        const wchar_t *item;
        const wchar_t *specialItem;
    } orderings[] = {
        {L"order", nullptr},        {L"-order", L"order"},      {L"value", L"-value"},
        {L"order,label", L"label"}, {L"-value,order", nullptr}, {L"../order,-order", L"order"},
    };
    for (const auto &ordering : orderings) {
        SCOPED_TRACE(MStringCRef(ordering.item).toUtf8() + " " +
                     (ordering.specialItem ? MStringCRef(ordering.specialItem).toUtf8() : ""));
        detach();
        attach(ordering.item, ordering.specialItem);
        std::mt19937 random(7);
        const Reference folder = putFolder();
        const Reference elsewhere = putFolder();
        const double values[] = {0.5, 1.5, std::nan("")};
        // An Item, a SpecialItem or a Folder (the attribute "order" only, and no ordering), with
        // keys from a few values so that many are equal.
        auto randomObject = [&](const Reference &parent) -> MSimpleSharedPointer<MetaObject> {
            const uint32_t kind = random() % 8;
            if (kind == 0) {
                Folder *made = new Folder(parent, 0);
                made->order = int32_t(random() % 4);
                return MSimpleSharedPointer<MetaObject>(made);
            }
            Item *made = kind == 1 ? new SpecialItem(parent, 0) : new Item(parent, 0);
            made->order = int32_t(random() % 4);
            made->label = MStringCRef(random() % 2 ? L"a" : L"b");
            made->value = values[random() % 3];
            return MSimpleSharedPointer<MetaObject>(made);
        };
        auto commit = [&](const std::vector<MSimpleSharedPointer<MetaObject>> &objects) {
            auto transaction = store->createTransaction();
            for (const auto &object : objects) {
                store->put(transaction, object);
            }
            transaction->commit();
        };

        // Siblings put one commit each, then some of them changed in place of their node.
        std::vector<MSimpleSharedPointer<MetaObject>> existing;
        for (int i = 0; i < 12; ++i) {
            existing.push_back(randomObject(folder));
            commit({existing.back()});
        }
        for (int i = 0; i < 12; i += 3) {
            auto changed = existing[i]->duplicate();
            changed->setAttribute(changed->indexOfAttribute("order"),
                                  MValue(int32_t(random() % 4)));
            commit({changed});
        }

        // What comparing with each sibling in turn gives, from the siblings as they stand.
        const MetaObjectComparatorByOrder itemComparator(store, MSimpleSharedPointer<Transaction>(),
                                                         MStringCRef(ordering.item));
        const MetaObjectComparatorByOrder specialItemComparator(
            store, MSimpleSharedPointer<Transaction>(),
            MStringCRef(ordering.specialItem ? ordering.specialItem : L""));
        std::vector<MSimpleSharedPointer<MetaObject>> expected;
        for (const auto &child : *mirror->getNode(folder)->children) {
            expected.push_back(child->object);
        }
        auto place = [&](const MSimpleSharedPointer<MetaObject> &object) {
            const MetaObjectComparatorByOrder *comparator =
                object->getType().sameType(Item::type)          ? &itemComparator
                : object->getType().sameType(SpecialItem::type) ? &specialItemComparator
                                                                : nullptr;
            auto position = expected.end();
            if (comparator) {
                position = std::find_if(expected.begin(), expected.end(), [&](const auto &child) {
                    return comparator->compare(object, child);
                });
            }
            expected.insert(position, object);
        };
        auto mirrored = [&] {
            std::vector<MUniqueId> ids;
            for (const auto &child : *mirror->getNode(folder)->children) {
                ids.push_back(child->object->getInstanceId());
            }
            return ids;
        };
        auto expectedIds = [&] {
            std::vector<MUniqueId> ids;
            for (const auto &object : expected) {
                ids.push_back(object->getInstanceId());
            }
            return ids;
        };

        std::vector<MSimpleSharedPointer<MetaObject>> added;
        for (int i = 0; i < 60; ++i) {
            added.push_back(randomObject(folder));
        }
        commit(added);
        for (const auto &object : *listener.calls.back().objects) {
            place(object);
        }
        EXPECT_EQ(mirrored(), expectedIds());

        // Moves in, between which siblings already there change their keys or move out.
        std::vector<MSimpleSharedPointer<MetaObject>> movers;
        for (int i = 0; i < 20; ++i) {
            movers.push_back(randomObject(elsewhere));
        }
        commit(movers);
        // Those changed are added ones, those moved out the first of the others: a sibling
        // gone from before the place of the next one moved in shifts that place.
        std::vector<MSimpleSharedPointer<MetaObject>> changed, movedOut;
        for (size_t i = 1; i < added.size(); i += 12) {
            changed.push_back(added[i]->duplicate());
            changed.back()->setAttribute(changed.back()->indexOfAttribute("order"),
                                         MValue(int32_t(random() % 4)));
        }
        for (const auto &object : expected) {
            if (movedOut.size() < changed.size() &&
                std::none_of(changed.begin(), changed.end(), [&](const auto &other) {
                    return other->getInstanceId() == object->getInstanceId();
                })) {
                movedOut.push_back(object->duplicate());
                movedOut.back()->setPartOf(elsewhere);
            }
        }
        std::vector<MSimpleSharedPointer<MetaObject>> changes;
        for (size_t i = 0; i < movers.size(); ++i) {
            auto moved = movers[i]->duplicate();
            moved->setPartOf(folder);
            changes.push_back(moved);
            if (i % 4 == 1) {
                changes.push_back(changed[i / 4]);
            } else if (i % 4 == 3) {
                changes.push_back(movedOut[i / 4]);
            }
        }
        commit(changes);
        const ListenerCall &moves = listener.calls.back();
        ASSERT_EQ(moves.kind, "changed");
        for (uint32_t i = 0; i < moves.objects->size(); ++i) {
            const auto &object = (*moves.objects)[i];
            const auto standing =
                std::find_if(expected.begin(), expected.end(), [&](const auto &child) {
                    return child->getInstanceId() == object->getInstanceId();
                });
            if (object->getPartOf() == elsewhere) {
                expected.erase(standing);
            } else if (standing != expected.end()) {
                *standing = object;
            } else {
                place(object);
            }
        }
        EXPECT_EQ(mirrored(), expectedIds());
    }
}

TEST_F(MetaStoreStructTest, AChildrenListBeingWalkedStaysAsItWasThroughChanges) {
    attach();
    const Reference folder = putFolder();
    const Reference first = putItem(folder, 1);
    putItem(folder, 2);
    auto node = mirror->getNode(folder);
    // A walker's count of the list, as a renderer holds it while it draws the children; the
    // changes (enough additions to make a list grow) arrive meanwhile.
    const MetaStoreStructNode::Children walked = node->children;
    const MetaStoreStructNode::Handle firstNode = (*walked)[0];
    for (int32_t order = 3; order < 40; ++order) {
        putItem(folder, order);
    }
    store->remove(first);
    ASSERT_EQ(walked->size(), 2u);
    EXPECT_EQ((*walked)[0].get(), firstNode.get());
    EXPECT_EQ(childOrders(folder).size(), 38u);
    EXPECT_EQ(childOrders(folder).front(), 2);
}

TEST_F(MetaStoreStructTest, RemovalTakesTheSubtreeOutOfTheTable) {
    attach();
    const Reference folder = putFolder();
    const Reference sub = putFolder(folder);
    const Reference item = putItem(sub, 9);
    auto heldNode = mirror->getNode(item);
    ASSERT_TRUE(heldNode);

    store->remove(folder);
    for (const Reference &gone : {folder, sub, item}) {
        EXPECT_FALSE(mirror->getNode(gone));
    }
    EXPECT_TRUE(mirror->getNode(Reference())->children->empty());
    MThreadMutexLock lock(heldNode->mutex);
    EXPECT_EQ(heldNode->object->getAttribute(0), MValue(int32_t(9)));
}

TEST_F(MetaStoreStructTest, AMoveAndAChangeInOneNotificationUpdateBothNodes) {
    attach();
    const Reference from = putFolder();
    const Reference to = putFolder();
    const Reference moving = putFolder(from);
    const Reference inside = putItem(moving, 4);
    const Reference other = putItem(to, 1);

    auto transaction = store->createTransaction();
    Folder moved(to, moving.instanceId);
    store->put(transaction, moved);
    Item changed(to, other.instanceId);
    changed.order = 2;
    store->put(transaction, changed);
    transaction->commit();

    EXPECT_TRUE(mirror->getNode(from)->children->empty());
    EXPECT_EQ(mirror->getNode(to)->children->size(), 2u);
    EXPECT_TRUE(mirror->getNode(moving));
    EXPECT_EQ(childOrders(moving), std::vector<int32_t>{4});
    ASSERT_TRUE(mirror->getNode(inside));
    MThreadMutexLock lock(mirror->getNode(other)->mutex);
    EXPECT_EQ(mirror->getNode(other)->object->getAttribute(0), MValue(int32_t(2)));
}

TEST_F(MetaStoreStructTest, AChildReportedBeforeItsParentIsNotMirrored) {
    auto &tree = attach();
    const auto parent =
        MSimpleSharedPointer<MetaObject>(new Folder(Reference(), 0x4100000000000001LL));
    const auto child =
        MSimpleSharedPointer<MetaObject>(new Item(parent->getReference(), 0x4100000000000002LL));
    MetaObjectList objects = makeMetaObjectList();
    objects->append(child);
    objects->append(parent);
    tree.objectsAdded(store, objects, MSimpleSharedPointer<Context>());
    EXPECT_TRUE(tree.getNode(parent->getReference()));
    EXPECT_FALSE(tree.getNode(child->getReference()));
}

TEST_F(MetaStoreStructTest, ADeepTreeIsMirroredUnregisteredAndFreedWithoutNestedCalls) {
    const std::vector<Reference> chain = putChain(1000);
    testsupport::runOnSmallStack([&] {
        auto &tree = attach();
        ASSERT_TRUE(tree.getNode(chain.back()));
        {
            MThreadMutexLock lock(tree.getNode(chain.back())->mutex);
            EXPECT_EQ(tree.getNode(chain.back())->object->getPartOf(), chain[chain.size() - 2]);
        }
        // The top reported alone takes its whole subtree out of the node table.
        MetaObjectList removed = makeMetaObjectList();
        removed->append(store->get(chain.front()));
        tree.objectsRemoved(store, removed, MSimpleSharedPointer<Context>());
        EXPECT_FALSE(tree.getNode(chain.front()));
        EXPECT_FALSE(tree.getNode(chain.back()));
        detach();

        // A mirror that goes with a deep tree in it frees it as well.
        attach();
        detach();
    });
}

} // namespace

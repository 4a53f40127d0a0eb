/*
 * Tests the store's container operations: put, get, remove, query and count, used alone or inside
 * transactions. They also cover how commits notify store and transaction listeners. Each test
 * builds folders and items with putFolder and putItem on the StoreFixture's store. Results are
 * checked through stored, children, idsOf and the fixture's recording listener, whose calls hold
 * one entry per notification with its kind, ids, and old and new objects. Failing calls are
 * checked through errorOf's pair of exception code and number. Listener calls are cleared after
 * setup, so a test sees only the notifications of the step it examines.
 */
#include "tests/support/StoreTestSupport.h"

#include "vorlund/metaobject/MCriterionComparator.h"
#include "vorlund/metaobject/MCriterionTrue.h"
#include "vorlund/metaobject/TransactionListener.h"

using namespace vorlund;
using namespace vorlund::storetest;

namespace {

using StructMetaObjectContainerImplTest = StoreFixture;

TEST_F(StructMetaObjectContainerImplTest, PutGivesTheCallersObjectAnIdAndStoresACopy) {
    const Reference folder = putFolder();
    // Id 0 asks the store to assign an id.
    Item item(folder, 0);
    item.label = MStringCRef(L"first");
    // A put without a transaction commits at once and writes the new id back into the caller's
    // item.
    store->put(item);
    ASSERT_NE(item.getInstanceId(), 0);

    // This change to the caller's object must not reach the stored copy.
    item.label = MStringCRef(L"changed after the put");
    const auto copy = store->get(item.getReference());
    ASSERT_TRUE(copy);
    // Attribute 1 is the label, so the copy still holds the text from the time of the put.
    EXPECT_EQ(copy->getAttribute(1), MValue(MStringCRef(L"first")));
    EXPECT_EQ(copy->getPartOf(), folder);

    // The id now in the caller's object makes the next put an update, not a second object.
    store->put(item);
    // Still one child, because the second put replaced the first object.
    EXPECT_EQ(children(folder, Item::type)->size(), 1u);
    EXPECT_EQ(store->get(item.getReference())->getAttribute(1),
              MValue(MStringCRef(L"changed after the put")));
}

TEST_F(StructMetaObjectContainerImplTest, PuttingAnUnchangedObjectNotifiesNobody) {
    const Reference folder = putFolder();
    Item item(folder, 0);
    item.order = 3;
    store->put(item);
    // Drops the added notification of the first put, so only the puts below are observed.
    listener.calls.clear();

    // Putting an object equal to the stored one produces no notification at all.
    store->put(item);
    EXPECT_TRUE(listener.calls.empty());

    item.order = 4;
    store->put(item);
    // One changed call carries old and new object side by side; attribute 0 is the item's order, 3
    // before and 4 after.
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].kind, "changed");
    EXPECT_EQ((*listener.calls[0].oldObjects)[0]->getAttribute(0), MValue(int32_t(3)));
    EXPECT_EQ((*listener.calls[0].objects)[0]->getAttribute(0), MValue(int32_t(4)));
}

// An update records the node it read the stored object from; when another commit removes the
// object before this one commits, the update must not revive the removed node but store the object
// as new, findable by id, under its parent and in its class.
TEST_F(StructMetaObjectContainerImplTest, AnUpdateOfAnObjectRemovedMeanwhileStoresItAgain) {
    const Reference folder = putFolder();
    Item item(folder, 0);
    store->put(item);
    // The update below is recorded in this open transaction before the removal commits on its own.
    auto updating = store->createTransaction();
    item.order = 9;
    store->put(updating, item);

    // This removal commits immediately through its own transaction while updating is still open.
    store->remove(item.getReference());
    ASSERT_FALSE(stored(item.getReference()));
    // The commit must not fail on the vanished object; it stores the item again with order 9.
    updating->commit();

    const auto again = store->get(item.getReference());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getAttribute(0), MValue(int32_t(9)));
    // The item is indexed again under its folder and, through an empty parent, across the whole
    // store.
    EXPECT_EQ(idsOf(children(folder, Item::type)), std::vector<MUniqueId>{item.getInstanceId()});
    EXPECT_EQ(idsOf(children(Reference(), Item::type)),
              std::vector<MUniqueId>{item.getInstanceId()});
    // Removing it again takes it out everywhere: it was indexed as a new node.
    store->remove(item.getReference());
    EXPECT_FALSE(stored(item.getReference()));
    EXPECT_EQ(children(Reference(), Item::type)->size(), 0u);
}

// Calls group consecutive records of one kind. Two adds, a removal and an add give three calls:
// the last add is not merged into the first run.
TEST_F(StructMetaObjectContainerImplTest, ListenersHearOneCallPerRunOfOneKind) {
    const Reference doomed = putFolder();
    const Reference doomedChild = putItem(doomed);
    listener.calls.clear();

    auto transaction = store->createTransaction();
    Folder p, q, s;
    // Folders without a parent get their ids at the put, before the commit.
    store->put(transaction, p);
    store->put(transaction, q);
    store->remove(transaction, doomed);
    store->put(transaction, s);
    transaction->commit();

    ASSERT_EQ(listener.calls.size(), 3u);
    EXPECT_EQ(listener.calls[0].kind, "added");
    EXPECT_EQ(listener.calls[0].ids,
              (std::vector<MUniqueId>{p.getInstanceId(), q.getInstanceId()}));
    EXPECT_EQ(listener.calls[1].kind, "removed");
    // The removal run lists the child before its folder, deepest first.
    EXPECT_EQ(listener.calls[1].ids,
              (std::vector<MUniqueId>{doomedChild.instanceId, doomed.instanceId}));
    EXPECT_EQ(listener.calls[2].kind, "added");
    EXPECT_EQ(listener.calls[2].ids, (std::vector<MUniqueId>{s.getInstanceId()}));
    // Additions are the stored objects themselves.
    EXPECT_EQ(store->get(p.getReference())->getInstanceId(), p.getInstanceId());
}

TEST_F(StructMetaObjectContainerImplTest, RemovalTakesTheWholeSubtreeDeepestFirst) {
    const Reference top = putFolder();
    const Reference middle = putFolder(top);
    const Reference leaf = putItem(middle);
    const Reference sibling = putItem(top);
    const Reference other = putFolder();
    listener.calls.clear();

    // Removing top also takes middle, leaf and sibling, but leaves the unrelated folder other.
    store->remove(top);

    for (const Reference &gone : {top, middle, leaf, sibling}) {
        EXPECT_FALSE(stored(gone));
    }
    EXPECT_TRUE(stored(other));
    EXPECT_EQ(idsOf(children(Reference(), Item::type)), std::vector<MUniqueId>{});
    // All four removals arrive in a single call.
    ASSERT_EQ(listener.calls.size(), 1u);
    const auto &removed = listener.calls[0].ids;
    ASSERT_EQ(removed.size(), 4u);
    // Position of an id in the removed list; an id that is absent gives the list's size.
    auto position = [&](const Reference &reference) {
        return std::find(removed.begin(), removed.end(), reference.instanceId) - removed.begin();
    };
    // The test fixes only that each object comes before its ancestors; the relative order of other
    // entries is left open.
    EXPECT_LT(position(leaf), position(middle));
    EXPECT_LT(position(middle), position(top));
    EXPECT_LT(position(sibling), position(top));
}

TEST_F(StructMetaObjectContainerImplTest, AFailingCommitChangesNothingAndIsReported) {
    const Reference folder = putFolder();
    // putItem's second argument is the order, here 1, as the check on attribute 0 below relies on.
    const Reference kept = putItem(folder, 1);
    const Reference elsewhere = putFolder();
    listener.calls.clear();

    auto transaction = store->createTransaction();
    Item changed(folder, kept.instanceId);
    changed.order = 99;
    store->put(transaction, changed); // an update
    Item moved(elsewhere, kept.instanceId);
    moved.order = 99;
    store->put(transaction, moved);        // a move
    store->remove(transaction, elsewhere); // a removal (with the moved item)
    // A parent id that neither the store nor the transaction holds, so the commit cannot place the
    // orphan.
    Item orphan(Reference(Folder::type, 0x7777000000000001LL), 0);
    store->put(transaction, orphan); // its parent is nowhere
    // The commit fails only after the update, the move and the removal were recorded, so all three
    // must leave no trace.
    const auto [code, line] = errorOf([&] { transaction->commit(); });
    EXPECT_EQ(code, MetaStoreException::storeInconsistent);
    EXPECT_EQ(line, 752);

    // A failed commit notifies nobody; elsewhere still exists, and kept still has order 1 under
    // folder.
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(stored(elsewhere));
    const auto item = store->get(kept);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getAttribute(0), MValue(int32_t(1)));
    EXPECT_EQ(item->getPartOf(), folder);
    EXPECT_EQ(idsOf(children(folder, Item::type)), std::vector<MUniqueId>{kept.instanceId});
    EXPECT_EQ(children(elsewhere, Item::type)->size(), 0u);

    // The transaction is still open: its rollback discards the records, and the store takes the
    // next commit as usual.
    transaction->rollback();
    // A fresh commit after the failed one behaves as usual and adds a second item.
    putItem(folder, 2);
    EXPECT_EQ(children(folder, Item::type)->size(), 2u);
}

TEST_F(StructMetaObjectContainerImplTest, AFailingSinglePutRollsBackAndRethrows) {
    Item orphan(Reference(Folder::type, 0x7777000000000002LL), 0);
    // Without a transaction the put commits on its own. Failing, it leaves no item and no
    // notification.
    EXPECT_EQ(errorOf([&] { store->put(orphan); }).first, MetaStoreException::storeInconsistent);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(children(Reference(), Item::type)->size(), 0u);
}

TEST_F(StructMetaObjectContainerImplTest, AnIdKeepsItsClass) {
    const Reference folder = putFolder();
    // An Item reusing the folder's id; storing it would change the class held under that id.
    Item impostor(Reference(), folder.instanceId);
    const auto [code, line] = errorOf([&] { store->put(impostor); });
    EXPECT_EQ(code, MetaStoreException::classNotUsableHere);
    EXPECT_EQ(line, 970);
    // The folder survives with its type and index entries, and no Item appears anywhere.
    const auto kept = store->get(folder);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->getType().sameType(Folder::type));
    EXPECT_EQ(idsOf(children(Reference(), Folder::type)),
              std::vector<MUniqueId>{folder.instanceId});
    EXPECT_EQ(children(Reference(), Item::type)->size(), 0u);
}

TEST_F(StructMetaObjectContainerImplTest, NoObjectBecomesItsOwnAncestor) {
    const Reference top = putFolder();
    const Reference middle = putFolder(top);
    const Reference bottom = putFolder(middle);

    // Putting top under itself, or under its own grandchild bottom, would close a loop, so each
    // put is refused.
    for (const Reference &newParent : {top, bottom}) {
        Folder looped(newParent, top.instanceId);
        EXPECT_EQ(errorOf([&] { store->put(looped); }).first,
                  MetaStoreException::storeInconsistent);
    }

    // Two transactions that are each sound alone but make a loop together: the second commit is
    // refused whole.
    const Reference other = putFolder();
    // first records top under other but does not commit yet.
    auto first = store->createTransaction();
    Folder topUnderOther(other, top.instanceId);
    store->put(first, topUnderOther);
    Folder otherUnderBottom(bottom, other.instanceId);
    // This put commits at once: other moves under bottom, which is sound while top is still at the
    // root.
    store->put(otherUnderBottom);
    // first's commit would now make top, other, bottom, middle and top a cycle. The commit is
    // judged against the committed state and refused.
    const auto [code, line] = errorOf([&] { first->commit(); });
    EXPECT_EQ(code, MetaStoreException::storeInconsistent);
    EXPECT_EQ(line, 765);
    first->rollback();

    // top is still at the root, so removing it takes the whole chain, including other, which now
    // sits under bottom.
    EXPECT_TRUE(store->get(top)->getPartOf().isNone());
    store->remove(top);
    for (const Reference &gone : {top, middle, bottom, other}) {
        EXPECT_FALSE(stored(gone));
    }
}

TEST_F(StructMetaObjectContainerImplTest, AThrowingListenerDoesNotStopTheOthersOrTheCommit) {
    RecordingListener throwing;
    throwing.onCall = [](const ListenerCall &) {
        throw MetaStoreException(MetaStoreException::internalError, "test", 1);
    };
    RecordingListener after;
    // The handles do not own the stack listeners, so every registration is removed before the test
    // ends.
    MSimpleSharedPointer<StoreListener> throwingHandle =
        MSimpleSharedPointer<StoreListener>::nonOwning(&throwing);
    MSimpleSharedPointer<StoreListener> afterHandle =
        MSimpleSharedPointer<StoreListener>::nonOwning(&after);
    store->addStoreListener(throwingHandle);
    // afterHandle is added twice and removed once, yet it still hears exactly one call, so one
    // registration remains.
    store->addStoreListener(afterHandle);
    store->addStoreListener(afterHandle);
    store->removeStoreListener(afterHandle);

    const Reference folder = putFolder();
    EXPECT_TRUE(stored(folder));
    // The throwing listener is called and its exception does not stop the commit or the next
    // listener.
    EXPECT_EQ(throwing.calls.size(), 1u);
    EXPECT_EQ(after.calls.size(), 1u);
    store->removeStoreListener(throwingHandle);
    store->removeStoreListener(afterHandle);
    // A removal of a handle that is no longer registered is expected not to throw.
    store->removeStoreListener(afterHandle);
}

TEST_F(StructMetaObjectContainerImplTest, ReadsInsideATransactionSeeItsOwnWrites) {
    const Reference folder = putFolder();
    const Reference removedItem = putItem(folder, 1);
    const Reference updatedItem = putItem(folder, 2);
    auto transaction = store->createTransaction();
    store->remove(transaction, removedItem);
    Item update(folder, updatedItem.instanceId);
    update.order = 20;
    store->put(transaction, update);
    Item added(folder, 0);
    added.order = 3;
    store->put(transaction, added);
    Folder newFolder;
    store->put(transaction, newFolder);
    Item underNewFolder(newFolder.getReference(), 0);
    store->put(transaction, underNewFolder);

    // Reads given the transaction see its records: the removed item is gone, and the updated one
    // has order 20.
    EXPECT_FALSE(store->get(transaction, removedItem));
    EXPECT_EQ(store->get(transaction, updatedItem)->getAttribute(0), MValue(int32_t(20)));
    // Sorted by order, added (3) comes before updatedItem (20), and removedItem is hidden.
    const auto seen = store->query(transaction, folder, Item::type, false,
                                   constants::matchAllCriterion, 0, -1, MStringCRef(L"order"));
    EXPECT_EQ(idsOf(seen), (std::vector<MUniqueId>{added.getInstanceId(), updatedItem.instanceId}));
    // newFolder exists only inside the transaction, yet its child is found under it.
    EXPECT_EQ(idsOf(store->query(transaction, newFolder.getReference(), Item::type, false,
                                 constants::matchAllCriterion, 0, -1, MStringCRef())),
              std::vector<MUniqueId>{underNewFolder.getInstanceId()});
    // The count agrees with the query: two items after the removal and the addition.
    EXPECT_EQ(store->count(transaction, folder, Item::type, false, constants::matchAllCriterion),
              2);
    // Outside the transaction nothing has changed yet.
    EXPECT_TRUE(stored(removedItem));
    EXPECT_EQ(store->get(updatedItem)->getAttribute(0), MValue(int32_t(2)));
    // Rollback discards all five records.
    transaction->rollback();
}

TEST_F(StructMetaObjectContainerImplTest, QueryArgumentsAreChecked) {
    const Reference folder = putFolder();
    const MCriterionTrue otherCriterion;
    struct Case {
        const char *what;
        Reference parent;
        Reference classReference;
        bool parentRequired;
        const MCriterion *criterion;
        int32_t first;
        int32_t count;
        int32_t code;
        int32_t line;
    };
    // Each case breaks one rule. A count of -1 means no limit, so only counts below it are
    // malformed.
    const Case cases[] = {
        {"negative first", folder, Item::type, false, &constants::matchAllCriterion, -1, -1,
         MetaStoreException::notFoundOrMalformed, 334},
        {"count below -1", folder, Item::type, false, &constants::matchAllCriterion, 0, -2,
         MetaStoreException::notFoundOrMalformed, 334},
        {"class as parent", Folder::type, Item::type, false, &constants::matchAllCriterion, 0, -1,
         MetaStoreException::realReferenceRequired, 344},
        {"none parent required", Reference(), Item::type, true, &constants::matchAllCriterion, 0,
         -1, MetaStoreException::parentRequired, 352},
        {"object as class", folder, folder, false, &constants::matchAllCriterion, 0, -1,
         MetaStoreException::classReferenceRequired, 361},
        {"no class, other criterion", folder, Reference(), false, &otherCriterion, 0, -1,
         MetaStoreException::defaultCriterionRequired, 368},
        {"neither parent nor class", Reference(), Reference(), false, &constants::matchAllCriterion,
         0, -1, MetaStoreException::realReferenceRequired, 378},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = errorOf([&] {
            // An empty ordering string is passed, so no case fails on the sort key.
            store->query(c.parent, c.classReference, c.parentRequired, *c.criterion, c.first,
                         c.count, MStringCRef());
        });
        EXPECT_EQ(error, std::make_pair(c.code, c.line));
    }
}

TEST_F(StructMetaObjectContainerImplTest, QueriesFilterSortAndCut) {
    const Reference folder = putFolder();
    const Reference sub = putFolder(folder, 5);
    std::vector<Reference> items;
    // Orders 3, 1, 2 and 1, with a second value ten times the order; items holds their references
    // in put order.
    for (int32_t order : {3, 1, 2, 1}) {
        items.push_back(putItem(folder, order, order * 10.0));
    }
    // special lies one level deeper, under sub.
    SpecialItem special(sub, 0);
    special.order = 7;
    store->put(special);

    auto query = [&](const Reference &parent, const Reference &type, const MCriterion &criterion,
                     int32_t first, int32_t count, const wchar_t *ordering) {
        return idsOf(
            store->query(parent, type, false, criterion, first, count, MStringCRef(ordering)));
    };
    const auto all = constants::matchAllCriterion;
    // Stable: the two items of order 1 keep the store's order relative to each other.
    const auto sorted = query(folder, Item::type, all, 0, -1, L"order");
    ASSERT_EQ(sorted.size(), 4u);
    // Ascending order gives [1, 1, 2, 3], so position 2 holds items[2] and position 3 holds
    // items[0].
    EXPECT_EQ(sorted[2], items[2].instanceId);
    EXPECT_EQ(sorted[3], items[0].instanceId);
    // A leading minus sorts descending, which puts the order-3 item first.
    EXPECT_EQ(query(folder, Item::type, all, 0, -1, L"-order").front(), items[0].instanceId);
    // With first 1 and count 2, the query keeps positions 1 and 2 of the full sorted result.
    EXPECT_EQ(query(folder, Item::type, all, 1, 2, L"order"),
              (std::vector<MUniqueId>{sorted[1], sorted[2]}));
    // A count of 0 gives an empty result, unlike -1.
    EXPECT_TRUE(query(folder, Item::type, all, 0, 0, L"order").empty());
    const MCriterionComparator aboveOne(MIdentifierCRef("order"), '>', MValue(int32_t(1)));
    // Only orders 2 and 3 pass order > 1, and they come back sorted.
    EXPECT_EQ(query(folder, Item::type, aboveOne, 0, -1, L"order"),
              (std::vector<MUniqueId>{items[2].instanceId, items[0].instanceId}));
    // Without a parent: every depth; subclasses count as their superclass.
    EXPECT_EQ(query(Reference(), Item::type, all, 0, -1, L"").size(), 5u);
    EXPECT_EQ(query(Reference(), SpecialItem::type, all, 0, -1, L""),
              std::vector<MUniqueId>{special.getInstanceId()});
    // Under sub, the special item counts as an Item.
    EXPECT_EQ(query(sub, Item::type, all, 0, -1, L""),
              std::vector<MUniqueId>{special.getInstanceId()});
    // A model parent: top-level objects only.
    EXPECT_EQ(query(storetest::model, Folder::type, all, 0, -1, L""),
              std::vector<MUniqueId>{folder.instanceId});
    // No class: every child class of the parent, in the meta-model's order.
    const auto everything = store->query(folder, Reference(), false, constants::matchAllCriterion,
                                         0, -1, MStringCRef());
    // Folder has five children: four items and sub; special is a grandchild and not included.
    EXPECT_EQ(everything->size(), 5u);
    EXPECT_EQ(store->count(folder, Reference(), false, constants::matchAllCriterion), 5);
    // count applies the criterion the same way query does.
    EXPECT_EQ(store->count(folder, Item::type, false, aboveOne), 2);
}

TEST_F(StructMetaObjectContainerImplTest, AMoveKeepsTheObjectsClassesAndSubtree) {
    const Reference from = putFolder();
    const Reference to = putFolder();
    const Reference moving = putFolder(from);
    const Reference inside = putItem(moving);
    // The same id with a new parent turns the put into a move.
    Folder moved(to, moving.instanceId);
    store->put(moved);
    EXPECT_TRUE(children(from, Folder::type)->empty());
    EXPECT_EQ(idsOf(children(to, Folder::type)), std::vector<MUniqueId>{moving.instanceId});
    // The moved folder keeps its own child.
    EXPECT_EQ(idsOf(children(moving, Item::type)), std::vector<MUniqueId>{inside.instanceId});
    // Removing the new parent takes the moved subtree with it, while the emptied from folder
    // remains.
    store->remove(to);
    EXPECT_FALSE(stored(inside));
    EXPECT_TRUE(stored(from));
}

// Counts started transactions, throws on rollback, refuses every insert, and allows updates and
// removals unchanged.
class VetoingListener : public TransactionListener {
public:
    void transactionStarted(const MSimpleSharedPointer<Transaction> &) override { ++started; }
    void transactionCommitting(const MSimpleSharedPointer<Transaction> &) override {}
    void transactionRolledBack(const MSimpleSharedPointer<Transaction> &) override {
        throw MetaStoreException(MetaStoreException::internalError, "test", 2);
    }
    MSimpleSharedPointer<MetaObject>
    filterObject(const MSimpleSharedPointer<Transaction> &,
                 const MSimpleSharedPointer<MetaObject> &object) override {
        return object;
    }
    bool allowInsert(const MSimpleSharedPointer<Transaction> &,
                     const MSimpleSharedPointer<MetaObject> &) override {
        return false;
    }
    bool allowUpdate(const MSimpleSharedPointer<Transaction> &,
                     const MSimpleSharedPointer<MetaObject> &,
                     const MSimpleSharedPointer<MetaObject> &) override {
        return true;
    }
    bool allowRemove(const MSimpleSharedPointer<Transaction> &,
                     const MSimpleSharedPointer<MetaObject> &) override {
        return true;
    }
    int started = 0;
};

TEST_F(StructMetaObjectContainerImplTest, ATransactionListenerCanVetoInserts) {
    VetoingListener veto;
    const auto handle = MSimpleSharedPointer<TransactionListener>::nonOwning(&veto);
    store->addTransactionListener(handle);
    Folder refused;
    // The veto does not throw. The caller's object still gets an id, but nothing is stored.
    store->put(refused);
    // Exactly one transaction was started for the put.
    EXPECT_EQ(veto.started, 1);
    EXPECT_NE(refused.getInstanceId(), 0);
    EXPECT_FALSE(stored(refused.getReference()));
    // A rolled-back read transaction whose listener throws still reads.
    EXPECT_FALSE(store->get(refused.getReference()));
    store->removeTransactionListener(handle);
}

} // namespace

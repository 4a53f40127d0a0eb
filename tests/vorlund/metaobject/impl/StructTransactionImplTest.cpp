/*
 * Tests the transaction lifecycle on the StoreFixture's store: commit, repeated commit, rollback,
 * release without commit, and the context handed to listeners. They also check how one
 * transaction's records turn into listener calls. Each test records writes with put or remove
 * given a transaction, then checks the stored state and the fixture listener's calls after commit.
 */
#include "tests/support/StoreTestSupport.h"

using namespace vorlund;
using namespace vorlund::storetest;

namespace {

using StructTransactionImplTest = StoreFixture;

TEST_F(StructTransactionImplTest, AnEmptyCommitNotifiesNobodyAndCannotBeRepeated) {
    auto transaction = store->createTransaction();
    // An empty commit succeeds but notifies nobody.
    transaction->commit();
    EXPECT_TRUE(listener.calls.empty());
    // A second commit on a finished transaction throws.
    const auto [code, line] = errorOf([&] { transaction->commit(); });
    EXPECT_EQ(code, MetaStoreException::transactionFinished);
    EXPECT_EQ(line, 149);
    // Rollback after commit is expected not to throw, and id and mode stay readable.
    transaction->rollback();
    EXPECT_NE(transaction->getId(), 0);
    EXPECT_EQ(transaction->getMode(), MetaObjectStore::defaultMode);
}

TEST_F(StructTransactionImplTest, RollbackForgetsTheRecordsAndReleasingRollsBack) {
    Folder kept;
    {
        auto transaction = store->createTransaction();
        Folder dropped;
        store->put(transaction, dropped);
        transaction->rollback();
        // A second rollback is harmless, and the transaction then accepts new records and commits
        // them.
        transaction->rollback();
        store->put(transaction, kept);
        transaction->commit();
        EXPECT_FALSE(stored(dropped.getReference()));
    }
    Folder released;
    {
        auto transaction = store->createTransaction();
        // Dropping the last handle without a commit discards released's record.
        store->put(transaction, released);
    }
    EXPECT_TRUE(stored(kept.getReference()));
    EXPECT_FALSE(stored(released.getReference()));
    // Only kept's commit was heard.
    ASSERT_EQ(listener.calls.size(), 1u);
}

TEST_F(StructTransactionImplTest, TheContextsAttributesReachTheListeners) {
    MSimpleSharedPointer<Context> context(new Context());
    // The attribute set on the context before the transaction starts is read back by the listener
    // during commit.
    context->setAttribute("_GLPARENTVIEW_REF", MValue(int64_t(0x1234)));
    MValue seen;
    listener.onCall = [&](const ListenerCall &call) {
        seen = call.context->getAttribute("_GLPARENTVIEW_REF");
    };
    auto transaction = store->createTransaction(context);
    Folder folder;
    store->put(transaction, folder);
    transaction->commit();
    EXPECT_EQ(seen, MValue(int64_t(0x1234)));
}

TEST_F(StructTransactionImplTest, TwoUpdatesOfOneObjectAreOneRunOfTwoPairs) {
    Folder folder;
    store->put(folder);
    listener.calls.clear();
    auto transaction = store->createTransaction();
    folder.order = 1;
    store->put(transaction, folder);
    folder.order = 2;
    store->put(transaction, folder);
    store->put(transaction, folder); // equal to the transaction's copy: nothing recorded
    transaction->commit();
    // The two recorded updates form one changed call with two pairs, 0 to 1 and 1 to 2; attribute
    // 1 is the folder's order.
    ASSERT_EQ(listener.calls.size(), 1u);
    const auto &call = listener.calls[0];
    ASSERT_EQ(call.objects->size(), 2u);
    EXPECT_EQ((*call.oldObjects)[0]->getAttribute(1), MValue(int32_t(0)));
    EXPECT_EQ((*call.oldObjects)[1]->getAttribute(1), MValue(int32_t(1)));
    EXPECT_EQ((*call.objects)[1]->getAttribute(1), MValue(int32_t(2)));
}

TEST_F(StructTransactionImplTest, AnObjectPutAndRemovedInOneTransactionIsAddedThenRemoved) {
    auto transaction = store->createTransaction();
    Folder brief;
    store->put(transaction, brief);
    store->remove(transaction, brief.getReference());
    transaction->commit();
    // Both records reach the commit: an added call, then a removed call, leaving nothing stored.
    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[0].kind, "added");
    EXPECT_EQ(listener.calls[1].kind, "removed");
    EXPECT_FALSE(stored(brief.getReference()));
}

TEST_F(StructTransactionImplTest, AListenerMayCommitOnTheSameStore) {
    bool nested = false;
    // On the first added call the listener puts another folder through its own commit; nested
    // stops a second round.
    listener.onCall = [&](const ListenerCall &call) {
        if (call.kind == "added" && !nested) {
            nested = true;
            Folder follower;
            store->put(follower);
        }
    };
    Folder first;
    store->put(first);
    // Both commits notify, and both folders are stored.
    EXPECT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(store->count(Reference(), Folder::type, false, constants::matchAllCriterion), 2);
}

} // namespace

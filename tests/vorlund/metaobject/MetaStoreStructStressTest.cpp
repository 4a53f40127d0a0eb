// Sensor-style threads write live objects in place under their tree-mirror node locks while
// another thread commits transactions that add, change, move and remove subtrees and queries the
// store. Run under ThreadSanitizer (scripts/test.sh tsan) it checks that the store's own reads of
// live objects, the mirror's node table and the node locks leave no data race; a watchdog turns a
// deadlock into a failure.
#include "tests/support/StoreTestSupport.h"
#include "tests/support/Watchdog.h"

#include "vorlund/metaobject/MetaStoreStruct.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace vorlund;
using namespace vorlund::storetest;

namespace {

constexpr auto runTime = std::chrono::milliseconds(1500);
constexpr auto deadlockLimit = std::chrono::seconds(120);
constexpr int liveFolderCount = 4;
constexpr int liveItemsPerFolder = 6;
constexpr int writerCount = 3;

class MetaStoreStructStressTest : public StoreFixture {};

TEST_F(MetaStoreStructStressTest, InPlaceWritersAndCommitsDoNotRaceOrDeadlock) {
    const testsupport::Watchdog watchdog(deadlockLimit, "the stress test (a deadlock)");
    std::vector<Reference> liveFolders;
    std::vector<Reference> liveItems;
    for (int f = 0; f < liveFolderCount; ++f) {
        liveFolders.push_back(putFolder(Reference(), f));
        for (int i = 0; i < liveItemsPerFolder; ++i) {
            liveItems.push_back(putItem(liveFolders.back(), i));
        }
    }
    MetaStoreStruct::OrderingTable orderings;
    orderings[Item::type] = MStringCRef(L"order");
    MetaStoreStruct mirror(store, MSimpleSharedPointer<Transaction>(), storetest::model, orderings);
    const auto mirrorHandle = MSimpleSharedPointer<StoreListener>::nonOwning(&mirror);
    store->addStoreListener(mirrorHandle);

    std::atomic<bool> stop{false};
    std::atomic<long> writes{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < writerCount; ++w) {
        writers.emplace_back([&, w] {
            std::mt19937 random(static_cast<unsigned>(w + 1));
            const MStringCRef labels[] = {MStringCRef(L"north"), MStringCRef(L"east")};
            while (!stop.load()) {
                if (random() % 4 == 0) {
                    // Parent before child: a folder's node, then each of its children.
                    auto folderNode = mirror.getNode(liveFolders[random() % liveFolders.size()]);
                    if (!folderNode) {
                        continue;
                    }
                    MThreadMutexLock folderLock(folderNode->mutex);
                    for (const auto &child : *folderNode->children) {
                        MThreadMutexLock childLock(child->mutex);
                        if (child->object->getType().sameType(Item::type)) {
                            child->object->setAttribute(2, MValue(double(random() % 1000)));
                        }
                    }
                } else {
                    auto node = mirror.getNode(liveItems[random() % liveItems.size()]);
                    if (!node) {
                        continue;
                    }
                    MThreadMutexLock lock(node->mutex);
                    node->object->setAttribute(2, MValue(double(random() % 1000)));
                    node->object->setAttribute(1, MValue(labels[random() % 2]));
                }
                writes.fetch_add(1);
            }
        });
    }

    // The committing thread: add a subtree, change live items, query, move and remove.
    std::mt19937 random(99);
    long commits = 0;
    const auto end = std::chrono::steady_clock::now() + runTime;
    while (std::chrono::steady_clock::now() < end || commits < 20) {
        const Reference home = liveFolders[random() % liveFolders.size()];
        auto transaction = store->createTransaction();
        Folder added(home, 0);
        store->put(transaction, added);
        for (int i = 0; i < 3; ++i) {
            Item child(added.getReference(), 0);
            child.order = static_cast<int32_t>(random() % 10);
            store->put(transaction, child);
        }
        // A change of a live item goes through a read of the stored object it replaces.
        const Reference target = liveItems[random() % liveItems.size()];
        auto current = store->get(transaction, target);
        current->setAttribute(0, MValue(static_cast<int32_t>(random() % 50)));
        store->put(transaction, current);
        transaction->commit();

        const auto seen = store->query(home, Item::type, false, constants::matchAllCriterion, 0, -1,
                                       MStringCRef(L"-value"));
        EXPECT_EQ(seen->size(), static_cast<uint32_t>(liveItemsPerFolder));

        Folder moved(liveFolders[random() % liveFolders.size()], added.getInstanceId());
        store->put(moved);
        store->remove(added.getReference());
        ++commits;
    }
    stop.store(true);
    for (auto &writer : writers) {
        writer.join();
    }
    store->removeStoreListener(mirrorHandle);

    EXPECT_GT(writes.load(), 0);
    EXPECT_EQ(store->count(Reference(), Folder::type, false, constants::matchAllCriterion),
              liveFolderCount);
    EXPECT_EQ(store->count(Reference(), Item::type, false, constants::matchAllCriterion),
              liveFolderCount * liveItemsPerFolder);
    for (const Reference &item : liveItems) {
        EXPECT_TRUE(mirror.getNode(item));
    }
    for (const Reference &folder : liveFolders) {
        EXPECT_EQ(mirror.getNode(folder)->children->size(),
                  static_cast<uint32_t>(liveItemsPerFolder));
    }
}

} // namespace

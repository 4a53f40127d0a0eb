/*
 * Tests the framework's reference-counted pointer. The last owning copy deletes its object exactly
 * once, and non-owning wrappers never delete or count. Assigning a pointer to the object it
 * already holds keeps its state, and a pointer to a derived type shares one count with its base
 * pointer and its dynamic cast. Copies, moves and resets racing on several threads still end in a
 * single deletion. Counted reports each destruction by incrementing an int that the test owns and
 * inspects.
 */
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MIdentifierCRef.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vorlund;

namespace {

struct Counted {
    explicit Counted(int *deletions) : deletions(deletions) {}
    // Virtual so that a Derived deleted through a pointer to Counted still runs this destructor
    // and is counted.
    virtual ~Counted() { ++*deletions; }
    int *deletions;
};

struct Derived : Counted {
    using Counted::Counted;
};

TEST(MSimpleSharedPointerTest, LastOwningCopyDeletesOnce) {
    int deletions = 0;
    {
        MSimpleSharedPointer<Counted> first(new Counted(&deletions));
        MSimpleSharedPointer<Counted> second = first;
        EXPECT_EQ(first.useCount(), 2);
        // Resetting first drops only its own share: second keeps the object alive, so the count
        // falls from 2 to 1 and nothing is deleted yet.
        first.reset();
        EXPECT_EQ(deletions, 0);
        EXPECT_EQ(second.useCount(), 1);
    }
    // Leaving the scope destroyed second, the last owner, which is what deleted the object.
    EXPECT_EQ(deletions, 1);
}

TEST(MSimpleSharedPointerTest, NonOwningWrapperNeverDeletes) {
    int deletions = 0;
    // A stack object: any delete through the wrapper would be invalid, so a deletion count of zero
    // also shows that no delete was attempted.
    Counted borrowed(&deletions);
    {
        auto wrapper = MSimpleSharedPointer<Counted>::nonOwning(&borrowed);
        for (int i = 0; i < 100; ++i) {
            MSimpleSharedPointer<Counted> copy = wrapper;
            // Copies of a non-owning wrapper are non-owning too, however many are made and
            // dropped.
            EXPECT_FALSE(copy.isOwning());
        }
    }
    EXPECT_EQ(deletions, 0);
}

TEST(MSimpleSharedPointerTest, AssigningTheSameObjectChangesNothing) {
    int deletions = 0;
    MSimpleSharedPointer<Counted> owner(new Counted(&deletions));
    auto wrapper = MSimpleSharedPointer<Counted>::nonOwning(owner.get());
    MSimpleSharedPointer<Counted> copy = owner;
    // wrapper points at the object that copy already owns, so copy stays owning and the count
    // stays at 2 instead of copy becoming non-owning.
    copy = wrapper; // same object: stays an owning copy
    EXPECT_TRUE(copy.isOwning());
    EXPECT_EQ(owner.useCount(), 2);
    EXPECT_EQ(owner.useCount(), 2);
}

TEST(MSimpleSharedPointerTest, SameTextObjectAssignmentKeepsTheCount) {
    MIdentifierCRef name("GLWindow");
    MIdentifierCRef other = name;
    EXPECT_EQ(name.useCount(), 2);
    other = name;
    EXPECT_EQ(name.useCount(), 2);
}

TEST(MSimpleSharedPointerTest, DerivedPointerSharesTheCountAndCastsBack) {
    int deletions = 0;
    MSimpleSharedPointer<Derived> derived(new Derived(&deletions));
    MSimpleSharedPointer<Counted> base = derived;
    EXPECT_EQ(derived.useCount(), 2);
    // The cast result shares base's count, raising it from 2 to 3, and points at the same object
    // as derived.
    MSimpleSharedPointer<Derived> back = base.dynamicCast<Derived>();
    EXPECT_EQ(back.get(), derived.get());
    EXPECT_EQ(derived.useCount(), 3);
    derived.reset();
    base.reset();
    EXPECT_EQ(deletions, 0);
    back.reset();
    // Only the third reset, of the last of the three sharers, deletes.
    EXPECT_EQ(deletions, 1);
}

// Copies and releases of one pointer on several threads: the count must end at exactly one
// deletion (run under the sanitizers in CI).
TEST(MSimpleSharedPointerTest, CopiesAcrossThreadsDeleteExactlyOnce) {
    // Twenty rounds give races between the threads' final releases more chances to show up.
    for (int round = 0; round < 20; ++round) {
        int deletions = 0;
        MSimpleSharedPointer<Counted> shared(new Counted(&deletions));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // Each lambda captures its own copy before its thread starts, so the object stays
            // alive even though shared is reset before the joins.
            threads.emplace_back([copy = shared]() mutable {
                for (int i = 0; i < 2000; ++i) {
                    MSimpleSharedPointer<Counted> local = copy;
                    // The move hands local's share to moved without touching the count, so the
                    // reset that follows is the only release for that copy.
                    MSimpleSharedPointer<Counted> moved = std::move(local);
                    moved.reset();
                }
                copy.reset();
            });
        }
        shared.reset();
        for (auto &thread : threads) {
            thread.join();
        }
        EXPECT_EQ(deletions, 1);
    }
}

} // namespace

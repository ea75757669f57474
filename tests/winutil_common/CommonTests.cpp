/*
 * Tests three containers on their own, without a window: a text buffer that grows in steps, a
 * linked list that keeps freed nodes for reuse, and a table that hands out small integer handles.
 * Small helper types count constructions and destructions, so the tests can tell a kept object
 * from a freed one. The expected values fix the growth, reuse and ownership rules that callers can
 * rely on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "winutil/common/DynChar.h"
#include "winutil/common/Instances.h"
#include "winutil/common/StayList.h"

using namespace winutil;

// Capacity is the smallest multiple of the step that holds the text and its closing zero. 200
// characters need 201 bytes, so 256; 31 fit exactly into 32, while 32 need 33 and so 64. Shorter
// text shrinks the buffer by the same rule, and 70 characters still need 128.
TEST(WinutilDynChar, GrowsAndShrinksByStep) {
    struct Case {
        const char* name;
        int32_t step;
        size_t firstLength;
        int32_t firstCapacity;
        size_t secondLength;
        int32_t secondCapacity;
    };
    const Case cases[] = {
        {.name = "200 then 10 chars, step 128", .step = 128, .firstLength = 200, .firstCapacity = 256,
         .secondLength = 10, .secondCapacity = 128},
        {.name = "exact step boundary", .step = 32, .firstLength = 31, .firstCapacity = 32,
         .secondLength = 32, .secondCapacity = 64},
        {.name = "stays inside the band", .step = 64, .firstLength = 100, .firstCapacity = 128,
         .secondLength = 70, .secondCapacity = 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DynChar buffer(c.step);
        const std::string first(c.firstLength, 'a');
        buffer.Assign(first.c_str());
        EXPECT_EQ(buffer.Capacity(), c.firstCapacity);
        EXPECT_EQ(std::string(buffer.Get()), first);
        const std::string second(c.secondLength, 'b');
        buffer.Assign(second.c_str());
        EXPECT_EQ(buffer.Capacity(), c.secondCapacity);
        EXPECT_EQ(std::string(buffer.Get()), second);
    }
}

TEST(WinutilDynChar, NullGivesEmptyTextAndHugeLengthIsIgnored) {
    DynChar buffer(64);
    buffer.Assign("abc");
    buffer.Assign(nullptr);
    EXPECT_STREQ(buffer.Get(), "");
    EXPECT_EQ(buffer.Capacity(), 64);
    // Rounded up to a multiple of 64 this length would be 2147483648, one more than int32_t can
    // hold. The request leaves the buffer as it was.
    buffer.Reserve(0x7FFFFFFFLL);
    EXPECT_EQ(buffer.Capacity(), 64);
}

namespace {
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
    int value = 0;
};
}  // namespace

TEST(WinutilStayList, ClearKeepsPoolLimitAndReusesNodes) {
    {
        // The inner block destroys the list before the last check, which then shows that its 33
        // remaining nodes were freed.
        StayList<Counted> list(32);
        for (int i = 0; i < 40; ++i) {
            auto [node, allocated] = list.Append();
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(allocated);
            node->value.value = i;
        }
        EXPECT_EQ(Counted::alive, 40);
        // Of 40 nodes the pool keeps 32. Entries 0 to 7 are freed and 8 to 39 stay alive, values
        // included, so a reused node still carries old data and the caller has to set it.
        list.Clear();
        EXPECT_TRUE(list.Empty());
        EXPECT_EQ(list.PoolCount(), 32);
        EXPECT_EQ(Counted::alive, 32);  // eight freed
        // The pool holds the tail's nodes: the first reused one held entry 8.
        auto [first, firstAllocated] = list.Append();
        EXPECT_FALSE(firstAllocated);
        EXPECT_EQ(first->value.value, 8);
        // Together with the first reuse this takes all 32 pooled nodes, so the next Append has to
        // allocate again.
        for (int i = 1; i < 32; ++i) EXPECT_FALSE(list.Append().second) << i;
        EXPECT_TRUE(list.Append().second);
        EXPECT_EQ(list.PoolCount(), 0);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(WinutilStayList, MoveAfterKeepsLinksConsistent) {
    StayList<int> list(4);
    std::vector<StayList<int>::Node*> nodes;
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(list.Append().first);
        nodes.back()->value = i;
    }
    // A null second argument moves the node to the front. Node 3 was the tail, so the tail must
    // pass to node 2.
    list.MoveAfter(nodes[3], nullptr);   // 3 0 1 2
    list.MoveAfter(nodes[2], nodes[3]);  // 3 2 0 1
    std::vector<int> forward, backward;
    // Walks the list in both directions, because a wrong prev link would not show in a forward
    // walk.
    for (auto* n = list.Head(); n; n = n->next) forward.push_back(n->value);
    for (auto* n = list.Tail(); n; n = n->prev) backward.push_back(n->value);
    EXPECT_EQ(forward, (std::vector<int>{3, 2, 0, 1}));
    EXPECT_EQ(backward, (std::vector<int>{1, 0, 2, 3}));
}

namespace {
struct Attached {
    explicit Attached(int w, int* freed = nullptr) : window(w), freed(freed) {}
    ~Attached() { if (freed) ++*freed; }
    int Window() const { return window; }
    int window;
    int* freed;
};
using Table = WndInstances<Attached, int>;
}  // namespace

TEST(WinutilInstances, TableFullGivesMinusOneAndFreesTheObject) {
    Table table;
    for (int i = 0; i < 128; ++i) ASSERT_EQ(table.Register(std::make_unique<Attached>(i)), i);
    int freed = 0;
    // Register owns the object from the call on, so with all 128 slots taken it must destroy it
    // before returning.
    EXPECT_EQ(table.Register(std::make_unique<Attached>(999, &freed)), kNoHandle);
    EXPECT_EQ(freed, 1);
    // Holes are reused lowest first once the table has grown to its size.
    table.Unregister(9);
    table.Unregister(5);
    EXPECT_EQ(table.Register(std::make_unique<Attached>(1000)), 5);
    EXPECT_EQ(table.Register(std::make_unique<Attached>(1001)), 9);
    EXPECT_EQ(table.FindByWindow(1001), 9);
}

TEST(WinutilInstances, HighWaterMarkBeforeReuse) {
    Table table;
    int freed = 0;
    for (int i = 0; i < 3; ++i) table.Register(std::make_unique<Attached>(i, &freed));
    table.Unregister(1);
    EXPECT_EQ(freed, 1);
    // Slot 1 is free, but the table has not yet reached its full size, so a new object gets the
    // next unused slot, 3, instead of the hole.
    EXPECT_EQ(table.Register(std::make_unique<Attached>(3, &freed)), 3);
    table.Unregister(3);
    table.Unregister(2);
    EXPECT_EQ(table.Count(), 1);
    // Invalid handles change nothing.
    for (int bad : {-1, 1, 2, 200}) {
        SCOPED_TRACE(bad);
        table.Unregister(bad);
        EXPECT_EQ(table.Count(), 1);
        EXPECT_EQ(table.Get(bad), nullptr);
    }
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(table.FindByWindow(0), 0);
    EXPECT_EQ(table.FindByWindow(2), kNoHandle);
}

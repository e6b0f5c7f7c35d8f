/*
 * Tests the pool allocator, which takes one block of memory from the host in PoolInit and carves
 * it into blocks. Each block has a 16-byte header in front of a data area that is a multiple of 16
 * bytes, and allocation is first-fit, with one host lock per allocated area. Block lists from
 * PoolBlocksForTesting are compared against Used and Free descriptors, whose offsets are header
 * positions relative to the pool base. Every test starts and ends with PoolRelease and DpmiReset,
 * so the host's allocated bytes, lock count, memory limit and lock refusal never carry over. The
 * Alloc and Release wrappers check the pool's invariants after each operation.
 */
#include "sys/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/pc/dpmi.h"

namespace {

// 256 KiB. Once its header is taken, the single free block of a fresh pool holds 262144 - 16 =
// 262128 data bytes.
constexpr uint32_t kStartupPool = 262144;

using Blocks = std::vector<PoolBlockInfo>;

// The offset is that of the block's header, not of its data, which starts 16 bytes later. Both
// trailing fields are 1 here, as the tests expect them for used blocks; Free sets them to 0.
PoolBlockInfo Used(uint32_t offset, uint32_t dataSize) {
    return {offset, dataSize, 1, 1};
}
PoolBlockInfo Free(uint32_t offset, uint32_t dataSize) {
    return {offset, dataSize, 0, 0};
}

LinearAddress Base() {
    return PoolStateForTesting().poolBase;
}

// A data pointer's offset is its header's offset plus 16, so data behind a header at 240 gives
// 256.
uint32_t OffsetOf(const void* data) {
    return static_cast<uint32_t>(reinterpret_cast<LinearAddress>(data) - Base());
}

class PoolTest : public ::testing::Test {
  protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    // Runs in both SetUp and TearDown, so a test that stops early leaves neither pool memory nor
    // host locks behind.
    static void Clean() {
        PoolRelease();
        DpmiReset();
    }

    static void InitStartupPool() { ASSERT_TRUE(PoolInit(kStartupPool)); }

    // Every pool operation in these tests goes through here, so the invariants are checked after
    // each one.
    static void* Alloc(uint32_t size) {
        void* data = PoolAlloc(size);
        EXPECT_TRUE(PoolCheckInvariants()) << "after PoolAlloc(" << size << ")";
        return data;
    }
    static void Release(void* data) {
        PoolFree(data);
        EXPECT_TRUE(PoolCheckInvariants()) << "after PoolFree";
    }
};

// ---- Sizes and placement ----

struct AllocCase {
    uint32_t request;
    uint32_t reserved;  // 0: PoolAlloc returns null
};

class PoolAllocSizeTest : public PoolTest, public ::testing::WithParamInterface<AllocCase> {};

// Blocks behind the request start at 16 + reserved. They hold the pool less two headers and the
// reserved bytes. For the kStartupPool - 32 case this leaves a free block of 0 data bytes: 262144
// - 16 - 262112 - 16 = 0.
TEST_P(PoolAllocSizeTest, ReservesTheRequestRoundedUpToSixteen) {
    InitStartupPool();
    const AllocCase& c = GetParam();
    void* data = Alloc(c.request);
    // A refused request must leave the single free block untouched and lock nothing.
    if (c.reserved == 0) {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(PoolBlocksForTesting(), (Blocks{Free(0, kStartupPool - 16)}));
        EXPECT_EQ(DpmiLockedRegions(), 0);
        return;
    }
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<LinearAddress>(data), Base() + 16);
    EXPECT_EQ(reinterpret_cast<LinearAddress>(data) % 16, 0u);
    EXPECT_EQ(
        PoolBlocksForTesting(),
        (Blocks{Used(0, c.reserved), Free(16 + c.reserved, kStartupPool - 16 - c.reserved - 16)}));
    EXPECT_EQ(DpmiLockedRegions(), 1);
}

// 0xFFFFFFF1 + 15 wraps past 2^32, so it must be refused rather than treated as a tiny request.
// kStartupPool - 15 rounds up to 262144, more than the 262128 data bytes on offer.
INSTANTIATE_TEST_SUITE_P(Sizes, PoolAllocSizeTest,
                         ::testing::Values(AllocCase{0, 0},          //
                                           AllocCase{1, 16},         //
                                           AllocCase{15, 16},        //
                                           AllocCase{16, 16},        //
                                           AllocCase{17, 32},        //
                                           AllocCase{64000, 64000},  // the BackBuffer
                                           AllocCase{kStartupPool - 32, kStartupPool - 32},
                                           AllocCase{kStartupPool - 15, 0},  // more than the block
                                           AllocCase{0xFFFFFFF1, 0},         // rounds past 2^32
                                           AllocCase{0xFFFFFFFF, 0}));

// 64000 + 16 for its header puts the next header at 64016. That leaves 262144 - 64016 - 16 =
// 198112 free data bytes.
TEST_F(PoolTest, FirstBackBufferLeavesOneFreeBlockOf198112) {
    InitStartupPool();
    void* back = Alloc(64000);
    EXPECT_EQ(reinterpret_cast<LinearAddress>(back), Base() + 16);
    EXPECT_EQ(PoolBlocksForTesting(), (Blocks{Used(0, 64000), Free(64016, 198112)}));
}

// An exact fit leaves no free block behind at all, not even a 0-byte one, so a further 1-byte
// request has nowhere to go.
TEST_F(PoolTest, WholeFreeBlockIsAnExactFit) {
    InitStartupPool();
    void* all = Alloc(kStartupPool - 16);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(PoolBlocksForTesting(), (Blocks{Used(0, kStartupPool - 16)}));
    EXPECT_EQ(Alloc(1), nullptr);
}

// A 64-byte hole between two used blocks, then the rest of the pool free behind them.
struct HoleCase {
    uint32_t request;
    bool inHole;
    uint32_t leftOver;  // free data bytes split off behind the request in the hole
    // Whether the hole is split into the request and a free block behind it.
    bool split;
};

class PoolHoleTest : public PoolTest, public ::testing::WithParamInterface<HoleCase> {};

// Three 64-byte blocks sit at headers 0, 80 and 160, followed by the free rest at 240. Freeing the
// middle one leaves a 64-byte hole at 80.
TEST_P(PoolHoleTest, FirstFitTakesOrSplitsTheHole) {
    InitStartupPool();
    void* a = Alloc(64);
    void* hole = Alloc(64);
    void* c = Alloc(64);
    ASSERT_TRUE(a && hole && c);
    Release(hole);
    const HoleCase& p = GetParam();
    void* data = Alloc(p.request);
    ASSERT_NE(data, nullptr);
    // A split needs room for one more header. The 48 and 33 requests both round to 48 and leave 64
    // - 48 - 16 = 0 data bytes behind. A request of 32 leaves 16.
    uint32_t rounded = (p.request + 15) & ~15u;
    // The free block at 240 holds 262144 - 64 - 192 = 261888 data bytes.
    uint32_t tail = kStartupPool - 4 * 16 - 3 * 64;
    if (!p.inHole) {
        // A request too big for the hole goes to the tail. Its header is at 240 and its data at
        // 256.
        EXPECT_EQ(OffsetOf(data), 3 * 80u + 16);
        EXPECT_EQ(PoolBlocksForTesting(),
                  (Blocks{Used(0, 64), Free(80, 64), Used(160, 64), Used(240, rounded),
                          Free(256 + rounded, tail - rounded - 16)}));
        return;
    }
    EXPECT_EQ(data, hole);
    Blocks expected{Used(0, 64), Used(80, rounded)};
    // The split-off header follows the taken area: 80 + 16 + rounded.
    if (p.split) expected.push_back(Free(96 + rounded, p.leftOver));
    expected.push_back(Used(160, 64));
    expected.push_back(Free(240, tail));
    EXPECT_EQ(PoolBlocksForTesting(), expected);
}

INSTANTIATE_TEST_SUITE_P(Hole, PoolHoleTest,
                         ::testing::Values(HoleCase{64, true, 0, false},  // equal: taken whole
                                           HoleCase{49, true, 0, false},  // rounds to equal
                                           HoleCase{48, true, 0, true},   // 16 larger: 0-byte rest
                                           HoleCase{33, true, 0, true},
                                           HoleCase{32, true, 16, true},
                                           HoleCase{1, true, 32, true},
                                           HoleCase{65, false, 0, false}));  // too big: the tail

// Filling every rounded data area with 0xA5 would corrupt a neighbouring header if areas
// overlapped, and the invariant check would then fail.
TEST_F(PoolTest, DataAreasDoNotOverlapHeaders) {
    InitStartupPool();
    std::array<uint32_t, 5> sizes{1, 64000, 100, 16, 3000};
    std::vector<void*> areas;
    for (uint32_t size : sizes) {
        void* data = Alloc(size);
        ASSERT_NE(data, nullptr);
        std::memset(data, 0xA5, (size + 15) & ~15u);
        areas.push_back(data);
    }
    EXPECT_TRUE(PoolCheckInvariants());
    for (void* data : areas) Release(data);
    EXPECT_EQ(PoolBlocksForTesting(), (Blocks{Free(0, kStartupPool - 16)}));
}

// ---- Freeing and merging ----

TEST_F(PoolTest, FreeingSecondThenFirstThenThirdMergesStepByStep) {
    InitStartupPool();
    // 262144 - 48 - 128000 = 134096. Three blocks with their headers then cover the pool, leaving
    // no free block.
    const uint32_t third = kStartupPool - 3 * 16 - 2 * 64000;  // fills the pool exactly
    void* a = Alloc(64000);
    void* b = Alloc(64000);
    void* c = Alloc(third);
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(PoolBlocksForTesting(),
              (Blocks{Used(0, 64000), Used(64016, 64000), Used(128032, third)}));

    Release(b);
    EXPECT_EQ(PoolBlocksForTesting(),
              (Blocks{Used(0, 64000), Free(64016, 64000), Used(128032, third)}));
    Release(a);
    // Freeing the first block merges it with the free one behind it: 64000 + 16 + 64000 = 128016.
    EXPECT_EQ(PoolBlocksForTesting(), (Blocks{Free(0, 128016), Used(128032, third)}));
    Release(c);
    // The last free merges with the free block in front of it, giving back the whole pool.
    EXPECT_EQ(PoolBlocksForTesting(), (Blocks{Free(0, kStartupPool - 16)}));
    EXPECT_EQ(DpmiLockedRegions(), 0);
}

// Every order of freeing four blocks (the last with free space behind it) must end as one free
// block, with the invariants holding after each step.
TEST_F(PoolTest, EveryFreeingOrderMergesBackToOneBlock) {
    // Runs all 24 orders. Clean is needed each time because the pool of the previous order is
    // still held.
    std::array<int, 4> order{0, 1, 2, 3};
    do {
        Clean();
        InitStartupPool();
        std::array<void*, 4> areas{Alloc(48), Alloc(1000), Alloc(16), Alloc(64000)};
        ASSERT_EQ(DpmiLockedRegions(), 4);
        for (int i : order) Release(areas[static_cast<size_t>(i)]);
        EXPECT_EQ(PoolBlocksForTesting(), (Blocks{Free(0, kStartupPool - 16)}))
            << "order " << order[0] << order[1] << order[2] << order[3];
        EXPECT_EQ(DpmiLockedRegions(), 0);
    } while (std::next_permutation(order.begin(), order.end()));
}

// Freeing the first block leaves a 1024-byte hole at data offset 16. A 512-byte request takes its
// front. The remaining 1024 - 512 - 16 = 496 bytes then hold the 400-byte request at 16 + 512 + 16
// = 544.
TEST_F(PoolTest, FreedSpaceIsReusedFirstFit) {
    InitStartupPool();
    void* a = Alloc(1024);
    void* b = Alloc(1024);
    ASSERT_TRUE(a && b);
    Release(a);
    EXPECT_EQ(Alloc(512), a);
    EXPECT_EQ(OffsetOf(Alloc(400)), 16u + 512 + 16);  // the rest of the hole
}

TEST_F(PoolTest, FreeOfNullOrBeforeInitDoesNothing) {
    alignas(16) std::array<uint8_t, 64> outside{};
    // The 16 bytes before the pointer are where a header would be. With no pool, none of the 64
    // bytes may change.
    PoolFree(outside.data() + 16);  // not initialised: must not touch the bytes
    EXPECT_TRUE(std::all_of(outside.begin(), outside.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(PoolAlloc(16), nullptr);
    // PoolRelease returns 0 when no pool is held.
    EXPECT_EQ(PoolRelease(), 0);

    InitStartupPool();
    ASSERT_NE(Alloc(100), nullptr);
    Blocks before = PoolBlocksForTesting();
    Release(nullptr);
    EXPECT_EQ(PoolBlocksForTesting(), before);
    EXPECT_EQ(DpmiLockedRegions(), 1);
}

// ---- The host: memory and locks ----

struct InitCase {
    uint32_t hostLimit;
    uint32_t wanted;
    bool granted;
    uint32_t poolSize;  // when granted
};

class PoolInitTest : public PoolTest, public ::testing::WithParamInterface<InitCase> {};

// Each refused request is retried 65536 bytes smaller. With a host limit of 100000, a request of
// 262144 steps through 196608 and 131072 before 65536 is granted. poolReady reads 0xFFFFFFFF for a
// ready pool and 0 otherwise.
TEST_P(PoolInitTest, StepsDownBy64KiBUntilTheHostGrants) {
    const InitCase& c = GetParam();
    DpmiSetMemoryLimit(c.hostLimit);
    EXPECT_EQ(PoolInit(c.wanted), c.granted);
    if (!c.granted) {
        EXPECT_EQ(PoolStateForTesting().poolReady, 0u);
        EXPECT_EQ(DpmiAllocatedBytes(), 0u);
        EXPECT_EQ(PoolAlloc(16), nullptr);
        return;
    }
    EXPECT_EQ(PoolStateForTesting().poolReady, 0xFFFFFFFFu);
    EXPECT_EQ(PoolStateForTesting().poolSize, c.poolSize);
    EXPECT_EQ(DpmiAllocatedBytes(), c.poolSize);
    EXPECT_EQ(PoolBlocksForTesting(), (Blocks{Free(0, c.poolSize - 16)}));
}

INSTANTIATE_TEST_SUITE_P(
    HostLimits, PoolInitTest,
    ::testing::Values(InitCase{kDpmiDefaultMemoryLimit, kStartupPool, true, kStartupPool},
                      InitCase{100000, kStartupPool, true, 65536},
                      InitCase{200000, kStartupPool, true, 196608},
                      InitCase{65536, kStartupPool, true, 65536},
                      InitCase{65535, kStartupPool, false, 0},  // less than the last step
                      InitCase{0, kStartupPool, false, 0}, InitCase{100000, 70000, true, 70000},
                      InitCase{60000, 70000, true, 4464},      // 70000 refused, then 70000 - 65536
                      InitCase{4000, 70000, false, 0},         // both refused, and no step is left
                      InitCase{100000, 100008, true, 100000},  // rounded down to a multiple of 16
                      InitCase{100000, 0, false, 0}));

// The lock is asked for before the block list changes. A refusal therefore leaves holes and the
// tail as they were, for an exact fit, a split hole and a split tail alike.
TEST_F(PoolTest, RefusedLockLeavesThePoolAsItWas) {
    InitStartupPool();
    void* a = Alloc(64);
    void* hole = Alloc(64);
    void* c = Alloc(64);
    ASSERT_TRUE(a && hole && c);
    Release(hole);
    const Blocks before = PoolBlocksForTesting();
    DpmiRefuseLocks(true);
    for (uint32_t size : {64u, 16u, 5000u}) {  // exact fit, split hole, split tail
        EXPECT_EQ(Alloc(size), nullptr) << size;
        EXPECT_EQ(PoolBlocksForTesting(), before) << size;
    }
    // Only a and c remain locked.
    EXPECT_EQ(DpmiLockedRegions(), 2);
    DpmiRefuseLocks(false);
    EXPECT_EQ(Alloc(64), hole);
}

TEST_F(PoolTest, LocksAreBalancedOverAllocAndFree) {
    InitStartupPool();
    void* a = Alloc(1);
    void* b = Alloc(64000);
    EXPECT_EQ(DpmiLockedRegions(), 2);
    Release(b);
    EXPECT_EQ(DpmiLockedRegions(), 1);
    // The host unlocks only the exact range it locked: 16 bytes from the data area.
    EXPECT_EQ(MemoryUnlock(reinterpret_cast<LinearAddress>(a), 16), 1);
    EXPECT_EQ(DpmiLockedRegions(), 0);
}

// The first PoolRelease returns 1 and gives the host block back. The second returns 0, and a later
// PoolInit starts from one fresh free block.
TEST_F(PoolTest, ReleaseGivesTheBlockBackOnce) {
    InitStartupPool();
    ASSERT_NE(Alloc(64000), nullptr);
    EXPECT_EQ(DpmiAllocatedBytes(), kStartupPool);
    EXPECT_EQ(PoolRelease(), 1);
    EXPECT_EQ(DpmiAllocatedBytes(), 0u);
    EXPECT_EQ(DpmiLockedRegions(), 1);  // allocated areas are not unlocked first
    EXPECT_EQ(PoolRelease(), 0);
    EXPECT_EQ(PoolAlloc(16), nullptr);
    EXPECT_TRUE(PoolBlocksForTesting().empty());

    InitStartupPool();
    EXPECT_EQ(PoolBlocksForTesting(), (Blocks{Free(0, kStartupPool - 16)}));
}

// Locks are matched by exact start and length, and an unlock reports 1 only on a match. A refused
// lock returns 0 and is not counted.
TEST(MemoryLockTest, LockAndUnlockPairUp) {
    DpmiReset();
    std::array<uint8_t, 100> buffer{};
    LinearAddress start = reinterpret_cast<LinearAddress>(buffer.data());
    EXPECT_EQ(MemoryUnlock(start, 100), 0);  // never locked
    EXPECT_EQ(MemoryLock(start, 100), 1);
    EXPECT_EQ(MemoryUnlock(start, 50), 0);  // not the same range
    EXPECT_EQ(MemoryUnlock(start, 100), 1);
    DpmiRefuseLocks(true);
    EXPECT_EQ(MemoryLock(start, 100), 0);
    EXPECT_EQ(DpmiLockedRegions(), 0);
    DpmiReset();
}

// Run under AddressSanitizer this catches a read past the end: each buffer is exactly as long as
// the range touched, so the last 0 to 3 bytes must be read singly.
TEST(MemoryTouchTest, ReadsExactlyTheRange) {
    // These lengths leave 0 to 3 bytes past a multiple of four. Each buffer holds at least one
    // byte.
    for (uint32_t length : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 4099u}) {
        auto buffer = std::make_unique<uint8_t[]>(std::max(length, 1u));
        MemoryTouch(reinterpret_cast<LinearAddress>(buffer.get()), length);
    }
    LinearAddress image = 0;
    uint32_t imageLength = 0;
    // The range the host reports as the program image is touched as well.
    DpmiProgramImage(&image, &imageLength);
    MemoryTouch(image, imageLength);
}

}  // namespace

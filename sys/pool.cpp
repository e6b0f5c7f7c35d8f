#include "sys/pool.h"

#include <cstring>

namespace {

constexpr uint32_t kAllBits = 0xFFFFFFFF;
constexpr uint32_t kHeaderSize = sizeof(BlockHeader);
constexpr uint32_t kSizeStep = 65536;  // what PoolInit gives up each time the host refuses
// The largest request that still rounds up to a multiple of 16 inside 32 bits.
constexpr uint32_t kLargestRequest = 0xFFFFFFF0;

PoolState pool{};

// Headers live in the pool's raw bytes, at offsets the allocator chooses, so they are copied in
// and out rather than used in place: no object lifetime or alignment to reason about.
uint8_t* PoolBytes(uint32_t offset) {
    return reinterpret_cast<uint8_t*>(pool.poolBase + offset);
}

BlockHeader ReadHeader(uint32_t offset) {
    BlockHeader header;
    std::memcpy(&header, PoolBytes(offset), sizeof header);
    return header;
}

void WriteHeader(uint32_t offset, const BlockHeader& header) {
    std::memcpy(PoolBytes(offset), &header, sizeof header);
}

BlockHeader MakeHeader(uint32_t prev, uint32_t next, uint32_t dataSize) {
    BlockHeader header{};
    header.blockPrev = prev;
    header.blockNext = next;
    header.dataSize = dataSize;
    return header;
}

void SetPrev(uint32_t offset, uint32_t prev) {
    if (offset == kNoBlock) return;
    BlockHeader header = ReadHeader(offset);
    header.blockPrev = prev;
    WriteHeader(offset, header);
}

bool IsFree(uint32_t offset) {
    return offset != kNoBlock && ReadHeader(offset).inUse == 0;
}

// Takes the free block at `offset` for a request of n bytes (a multiple of 16) if it fits: the
// same size exactly, or large enough to leave room for another header behind the request.
bool TakeBlock(uint32_t offset, uint32_t n) {
    BlockHeader header = ReadHeader(offset);
    if (header.inUse != 0) return false;
    if (header.dataSize != n) {
        if (header.dataSize < n || header.dataSize - n < kHeaderSize) return false;
        uint32_t rest = offset + kHeaderSize + n;
        WriteHeader(rest, MakeHeader(offset, header.blockNext, header.dataSize - n - kHeaderSize));
        SetPrev(header.blockNext, rest);
        header.blockNext = rest;
        header.dataSize = n;
    }
    header.inUse = 1;
    header.pagesLocked = 0;
    WriteHeader(offset, header);
    return true;
}

// Absorbs the free blocks that follow a free block at `offset` into it.
void AbsorbFreeSuccessors(uint32_t offset) {
    BlockHeader header = ReadHeader(offset);
    if (header.inUse != 0) return;
    while (IsFree(header.blockNext)) {
        BlockHeader next = ReadHeader(header.blockNext);
        header.dataSize += kHeaderSize + next.dataSize;
        header.blockNext = next.blockNext;
        SetPrev(next.blockNext, offset);
    }
    WriteHeader(offset, header);
}

uint32_t OffsetOf(void* data) {
    return static_cast<uint32_t>(reinterpret_cast<LinearAddress>(data) - pool.poolBase -
                                 kHeaderSize);
}

}  // namespace

bool PoolInit(uint32_t size) {
    pool.poolReady = 0;
    LinearAddress base = 0;
    uint32_t handle = 0;
    uint32_t granted = 0;
    for (uint32_t ask = size & ~(kHeaderSize - 1); ask > 0;
         ask = ask > kSizeStep ? ask - kSizeStep : 0) {
        if (DpmiAllocateMemoryBlock(ask, &base, &handle)) {
            granted = ask;
            break;
        }
    }
    if (granted == 0) return false;
    pool.poolBase = base;
    pool.poolSize = granted;
    pool.hostHandle = handle;
    WriteHeader(0, MakeHeader(kNoBlock, kNoBlock, granted - kHeaderSize));
    pool.poolReady = kAllBits;
    return true;
}

void* PoolAlloc(uint32_t size) {
    if (size == 0 || size > kLargestRequest) return nullptr;
    uint32_t n = (size + kHeaderSize - 1) & ~(kHeaderSize - 1);
    if (pool.poolReady == 0) return nullptr;
    uint32_t offset = 0;
    while (offset != kNoBlock && !TakeBlock(offset, n)) offset = ReadHeader(offset).blockNext;
    if (offset == kNoBlock) return nullptr;
    void* data = PoolBytes(offset + kHeaderSize);
    if (MemoryLock(reinterpret_cast<LinearAddress>(data), n) == 0) {
        PoolFree(data);
        return nullptr;
    }
    BlockHeader header = ReadHeader(offset);
    header.pagesLocked = 1;
    WriteHeader(offset, header);
    return data;
}

void PoolFree(void* data) {
    if (pool.poolReady == 0 || data == nullptr) return;
    uint32_t offset = OffsetOf(data);
    BlockHeader header = ReadHeader(offset);
    if (header.pagesLocked != 0 &&
        MemoryUnlock(reinterpret_cast<LinearAddress>(data), header.dataSize) != 0) {
        header.pagesLocked = 0;
    }
    header.inUse = 0;
    WriteHeader(offset, header);
    // Two steps from the block before it are enough: that block absorbs the freed one (and its
    // free successor with it), or else the freed block itself absorbs its successor.
    uint32_t current = header.blockPrev != kNoBlock ? header.blockPrev : offset;
    for (int step = 0; step < 2 && current != kNoBlock; ++step) {
        AbsorbFreeSuccessors(current);
        current = ReadHeader(current).blockNext;
    }
}

int PoolRelease() {
    if (pool.poolReady == 0) return 0;
    DpmiFreeMemoryBlock(pool.hostHandle);
    pool.poolReady = 0;
    return 1;
}

int MemoryLock(LinearAddress start, uint32_t length) {
    return DpmiLockLinearRegion(start, length) ? 1 : 0;
}

int MemoryUnlock(LinearAddress start, uint32_t length) {
    return DpmiUnlockLinearRegion(start, length) ? 1 : 0;
}

// Start-up touches the program's own code with it. ThreadSanitizer would track every byte of
// that in its shadow memory, which it cannot always map there (it faults when the process may
// not grow files, as under a small file-size limit); the reads are plain reads either way.
__attribute__((no_sanitize("thread"))) void MemoryTouch(LinearAddress start, uint32_t length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(start);
    uint32_t sum = 0;
    uint32_t words = length / 4;
    for (uint32_t i = 0; i < words; ++i) {
        uint32_t word;
        std::memcpy(&word, bytes + i * 4u, sizeof word);
        sum ^= word;
    }
    for (uint32_t i = words * 4u; i < length; ++i) sum ^= bytes[i];
    // The sum goes to a volatile store, so none of the reads may be left out.
    volatile uint32_t sink = sum;
    static_cast<void>(sink);
}

bool PoolCheckInvariants() {
    if (pool.poolReady == 0) return true;
    uint64_t covered = 0;
    uint32_t expectedPrev = kNoBlock;
    bool prevFree = false;
    uint32_t offset = 0;
    while (true) {
        if (offset != covered || covered + kHeaderSize > pool.poolSize) return false;
        BlockHeader header = ReadHeader(offset);
        if (header.blockPrev != expectedPrev || header.dataSize % kHeaderSize != 0) return false;
        if (header.inUse > 1 || (header.inUse == 0 && prevFree)) return false;
        covered += kHeaderSize + uint64_t{header.dataSize};
        if (covered > pool.poolSize) return false;
        if (header.blockNext == kNoBlock) return covered == pool.poolSize;
        if (header.blockNext != covered) return false;
        expectedPrev = offset;
        prevFree = header.inUse == 0;
        offset = header.blockNext;
    }
}

std::vector<PoolBlockInfo> PoolBlocksForTesting() {
    std::vector<PoolBlockInfo> blocks;
    if (pool.poolReady == 0) return blocks;
    // Bounded by the most headers the pool can hold, in case the links form a loop.
    uint32_t limit = pool.poolSize / kHeaderSize;
    for (uint32_t offset = 0; offset != kNoBlock && blocks.size() < limit;) {
        BlockHeader header = ReadHeader(offset);
        blocks.push_back({offset, header.dataSize, header.inUse, header.pagesLocked});
        offset = header.blockNext;
    }
    return blocks;
}

PoolState PoolStateForTesting() {
    return pool;
}

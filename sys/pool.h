// The installer's memory pool and the memory-locking primitives.
//
// The pool takes one block from the DPMI host at start-up and hands out pieces of it with a
// first-fit allocator. Every piece has a 16-byte BlockHeader directly in front of its data area
// and stays locked in physical memory while it is allocated. Only the main flow uses the pool;
// nothing here runs at interrupt time.
//
// Invariants, true whenever no pool operation is running (PoolCheckInvariants tests them):
//   - the blocks tile the pool in address order without gaps: the first header stands at
//     poolBase and every other one directly after the previous block's data area;
//   - blockPrev and blockNext agree in both directions; the first block has no previous and the
//     last no next;
//   - the sum over all blocks of (16 + dataSize) is poolSize;
//   - every dataSize is a multiple of 16, so data areas keep the base's 16-byte alignment;
//   - no two free blocks are neighbours (PoolFree merges them).
//
// Operations return 1 for success and 0 for failure; PoolInit returns 0 or 2 instead.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/dpmi.h"

struct PoolState {
    uint32_t poolReady;      // all bits set after a successful PoolInit, 0 otherwise
    LinearAddress poolBase;  // the first BlockHeader stands here
    uint32_t poolSize;       // bytes obtained from the host
    uint32_t hostHandle;     // gives the block back to the host
};

// The links are 32 bits wide, but host addresses are 64 bits here: the links hold byte offsets
// of headers from poolBase instead of addresses. Offset 0 is the first block, so "none" needs a
// value of its own; headers sit at multiples of 16, which this one can never be.
constexpr uint32_t kNoBlock = 0xFFFFFFFF;

struct BlockHeader {
    uint32_t blockPrev;   // offset of the previous header, kNoBlock for the first block
    uint32_t blockNext;   // offset of the next header, kNoBlock for the last block
    uint32_t dataSize;    // bytes in the data area, a multiple of 16
    uint8_t inUse;        // 1 allocated, 0 free
    uint8_t pagesLocked;  // 1 while the data area is locked
    uint8_t padding[2];
};
static_assert(sizeof(BlockHeader) == 16);

// Gets `size` bytes from the host, or 65536 bytes less each time the host refuses, and makes them
// one free block: true, or false when not even one such size is granted. `size` is first rounded
// down to a multiple of 16 so that every data area stays one.
bool PoolInit(uint32_t size);

// A locked data area of `size` bytes rounded up to a multiple of 16, 16-byte aligned; null for
// a size of 0, when no free block fits, when the pool is not initialised, or when the area cannot
// be locked (the pool is then as before).
void* PoolAlloc(uint32_t size);

// Unlocks and frees an area PoolAlloc returned, merging it with free neighbours. Null, or a pool
// that is not initialised, does nothing.
void PoolFree(void* data);

// Gives the whole block back to the host: 1, or 0 when the pool is not initialised. Areas still
// allocated are not unlocked first.
int PoolRelease();

// Lock a range in physical memory and undo it for the same range: 1 done, 0 refused.
int MemoryLock(LinearAddress start, uint32_t length);
int MemoryUnlock(LinearAddress start, uint32_t length);

// Reads every byte of the range once, so that all of its pages are present.
void MemoryTouch(LinearAddress start, uint32_t length);

// ---- Inspection for tests ----

// True when the invariants above hold (also when the pool is not initialised).
bool PoolCheckInvariants();

struct PoolBlockInfo {
    uint32_t offset;  // of the header from poolBase
    uint32_t dataSize;
    uint8_t inUse;
    uint8_t pagesLocked;
    bool operator==(const PoolBlockInfo&) const = default;
};

// The blocks in address order; empty when the pool is not initialised.
std::vector<PoolBlockInfo> PoolBlocksForTesting();
PoolState PoolStateForTesting();

/*
 * Emulates DPMI host services inside the host process: vector calls pass straight to the CPU and
 * real-mode tables, while memory blocks, lock records, the grant limit and the termination
 * callback live in one DpmiState touched only under the interrupt lock. Blocks are page-aligned
 * host allocations keyed by handles counted from 1; DpmiReset frees them all and restores the
 * defaults.
 */
#include "platform/pc/dpmi.h"

#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

struct LockedRegion {
    LinearAddress start;
    uint32_t length;
};

struct DpmiState {
    uint32_t memoryLimit = kDpmiDefaultMemoryLimit;
    uint32_t allocated = 0;
    uint32_t nextHandle = 1;
    // Maps a handle to the block's pointer and requested size; that size is what a free gives back
    // to allocated.
    std::map<uint32_t, std::pair<void*, uint32_t>> blocks;
    std::vector<LockedRegion> locks;
    bool refuseLocks = false;
    TerminationRoutine termination = nullptr;
    // Set only when a null routine replaces a non-null one; any other registration clears it.
    bool terminationWithdrawn = false;
};

DpmiState dpmi;

}  // namespace

RealModeVector DpmiGetRealModeVector(uint8_t vector) {
    return RealModeGetVector(vector);
}

InterruptHandler DpmiGetProtectedModeVector(uint8_t vector) {
    return CpuGetVector(vector);
}

bool DpmiSetProtectedModeVector(uint8_t vector, InterruptHandler handler) {
    CpuSetVector(vector, handler);
    return true;
}

bool DpmiSimulateRealModeInterrupt(uint8_t vector, RealModeRegisters& regs) {
    RealModeInterrupt(vector, regs);
    return true;
}

bool DpmiAllocateMemoryBlock(uint32_t size, LinearAddress* address, uint32_t* handle) {
    InterruptsDisabled off;
    // Written as a subtraction so that size plus allocated cannot overflow; the first test keeps
    // the subtraction from wrapping if the limit was lowered below what is already allocated.
    if (size == 0 || dpmi.allocated > dpmi.memoryLimit || size > dpmi.memoryLimit - dpmi.allocated)
        return false;
    // Page-aligned, as a DPMI host hands out memory.
    void* memory = std::aligned_alloc(4096, (static_cast<size_t>(size) + 4095) & ~size_t{4095});
    if (memory == nullptr) return false;
    // Counts the requested size, not the rounded one: a 5000-byte block takes 8192 bytes from the
    // host but adds 5000 here.
    dpmi.allocated += size;
    uint32_t id = dpmi.nextHandle++;
    dpmi.blocks[id] = {memory, size};
    *address = reinterpret_cast<LinearAddress>(memory);
    *handle = id;
    return true;
}

bool DpmiFreeMemoryBlock(uint32_t handle) {
    InterruptsDisabled off;
    auto it = dpmi.blocks.find(handle);
    if (it == dpmi.blocks.end()) return false;
    std::free(it->second.first);
    dpmi.allocated -= it->second.second;
    dpmi.blocks.erase(it);
    return true;
}

bool DpmiLockLinearRegion(LinearAddress start, uint32_t length) {
    InterruptsDisabled off;
    if (dpmi.refuseLocks) return false;
    dpmi.locks.push_back({start, length});
    return true;
}

bool DpmiUnlockLinearRegion(LinearAddress start, uint32_t length) {
    InterruptsDisabled off;
    // Unlock needs the exact start and length of an earlier lock; when duplicates exist, only the
    // first is removed.
    auto it = std::find_if(dpmi.locks.begin(), dpmi.locks.end(), [&](const LockedRegion& r) {
        return r.start == start && r.length == length;
    });
    if (it == dpmi.locks.end()) return false;
    dpmi.locks.erase(it);
    return true;
}

void DpmiSetMemoryLimit(uint32_t bytes) {
    InterruptsDisabled off;
    dpmi.memoryLimit = bytes;
}

int DpmiLockedRegions() {
    InterruptsDisabled off;
    return static_cast<int>(dpmi.locks.size());
}

uint32_t DpmiAllocatedBytes() {
    InterruptsDisabled off;
    return dpmi.allocated;
}

void DpmiRefuseLocks(bool refuse) {
    InterruptsDisabled off;
    dpmi.refuseLocks = refuse;
}

namespace {

struct ImageSearch {
    LinearAddress probe;
    LinearAddress start = 0;
    uint32_t length = 0;
};

// The loadable segment of the executable that holds the probe address: one mapping, so every
// byte of it can be read.
int FindSegment(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ImageSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD) continue;
        // dlpi_addr is the object's load bias, so adding it turns the segment's linked address
        // into where it lies in memory.
        LinearAddress begin = info->dlpi_addr + header.p_vaddr;
        if (search->probe >= begin && search->probe < begin + header.p_memsz) {
            search->start = begin;
            search->length = static_cast<uint32_t>(header.p_memsz);
            return 1;
        }
    }
    return 0;
}

}  // namespace

void DpmiProgramImage(LinearAddress* start, uint32_t* length) {
    // This function's own address is the probe, so the segment found is the one holding this code;
    // with no match, both outputs stay zero.
    ImageSearch search{reinterpret_cast<LinearAddress>(&DpmiProgramImage)};
    dl_iterate_phdr(FindSegment, &search);
    *start = search.start;
    *length = search.length;
}

void ExtenderSetTerminationCallback(TerminationRoutine routine) {
    InterruptsDisabled off;
    dpmi.terminationWithdrawn = routine == nullptr && dpmi.termination != nullptr;
    dpmi.termination = routine;
}

bool ExtenderTerminationWithdrawn() {
    InterruptsDisabled off;
    return dpmi.terminationWithdrawn;
}

TerminationRoutine ExtenderTerminationCallback() {
    InterruptsDisabled off;
    return dpmi.termination;
}

void DpmiReset() {
    InterruptsDisabled off;
    for (auto& [id, block] : dpmi.blocks) std::free(block.first);
    dpmi = DpmiState{};
}

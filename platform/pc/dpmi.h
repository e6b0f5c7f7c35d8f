// DPMI host and DOS extender services (INT 31h), as the program calls them:
//
//   0200h  get real-mode interrupt vector        DpmiGetRealModeVector
//   0204h  get protected-mode interrupt vector   DpmiGetProtectedModeVector
//   0205h  set protected-mode interrupt vector   DpmiSetProtectedModeVector
//   0300h  simulate real-mode interrupt          DpmiSimulateRealModeInterrupt
//   0501h  allocate memory block                 DpmiAllocateMemoryBlock
//   0502h  free memory block                     DpmiFreeMemoryBlock
//   0600h  lock linear region                    DpmiLockLinearRegion
//   0601h  unlock linear region                  DpmiUnlockLinearRegion
//   0FF31h extender: termination callback        ExtenderSetTerminationCallback
//
// Linear addresses are the host's own addresses: the program runs flat, as under a DOS
// extender, but in a 64-bit process. Nothing is ever paged out from under an interrupt here,
// so locking only keeps count; it fails only when a test asks it to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc/cpu.h"
#include "platform/pc/real_mode.h"

using LinearAddress = uintptr_t;

RealModeVector DpmiGetRealModeVector(uint8_t vector);
InterruptHandler DpmiGetProtectedModeVector(uint8_t vector);
bool DpmiSetProtectedModeVector(uint8_t vector, InterruptHandler handler);
bool DpmiSimulateRealModeInterrupt(uint8_t vector, RealModeRegisters& regs);

// Refused (false) when the block would take the host past its grant limit.
bool DpmiAllocateMemoryBlock(uint32_t size, LinearAddress* address, uint32_t* handle);
bool DpmiFreeMemoryBlock(uint32_t handle);

bool DpmiLockLinearRegion(LinearAddress start, uint32_t length);
bool DpmiUnlockLinearRegion(LinearAddress start, uint32_t length);

// The host's limit on what it grants in all (the launcher's --dpmi-memory).
constexpr uint32_t kDpmiDefaultMemoryLimit = 16u << 20;
void DpmiSetMemoryLimit(uint32_t bytes);
// Regions locked and not unlocked yet, and bytes allocated and not freed yet (for tests).
int DpmiLockedRegions();
uint32_t DpmiAllocatedBytes();
// Makes every lock request fail, as a host short of physical memory would (for tests).
void DpmiRefuseLocks(bool refuse);

// The program's own image: its code, which the program locks and touches at start-up.
void DpmiProgramImage(LinearAddress* start, uint32_t* length);

// The extender's termination callback: called when the platform ends the program (a signal,
// the window closed). The routine runs on the main flow at a service point. Null removes it.
using TerminationRoutine = void (*)();
void ExtenderSetTerminationCallback(TerminationRoutine routine);
TerminationRoutine ExtenderTerminationCallback();
// True once the program has removed the callback it had registered: every orderly end does so
// first, so the program is on its own way out.
bool ExtenderTerminationWithdrawn();

void DpmiReset();

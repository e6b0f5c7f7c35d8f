// File operations over the DOS handle functions. Every failure is a result of 0, with nothing
// printed and no error code kept; callers compare counts with what they asked for. Names are
// DOS paths (drive letter, backslashes) in the DOS character set.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"

uint32_t FileOpenRead(const char* name);  // handle, or 0
uint32_t FileCreate(const char* name);    // handle, or 0; an existing file is emptied
// Creates the file, writes `length` bytes, closes it. The count written (short on a full
// disk), or 0 on failure; the handle is closed on every path.
uint32_t FileSave(const char* name, const void* buffer, uint32_t length);
// The size, with the position left at the start of the file; 0 on failure.
uint32_t FileSize(uint32_t handle);
uint32_t FileRead(uint32_t handle, void* buffer, uint32_t count);
uint32_t FileWrite(uint32_t handle, const void* buffer, uint32_t count);
uint32_t FileClose(uint32_t handle);  // 1, or 0

// A directory listing over DOS find first/next. Each listing keeps its own transfer area, so
// two listings may be read in turn.
struct DirListing {
    DosFindData dta;
};
// 1 with the first match's name ready, 0 when nothing matches.
uint32_t ListingOpen(DirListing* listing, const char* pattern, uint8_t attributes);
// 1 with the next match's name ready, 0 at the end.
uint32_t ListingNext(DirListing* listing);
const char* ListingName(const DirListing* listing);
void ListingClose(DirListing* listing);

// The control files other ripping tools write beside or into a raw image, read as the CUE sheet
// they stand for: Nero's .nrg (its track list in chunks after the sectors), CloneCD's .ccd (an INI
// file whose [TRACK n] sections give each track's mode and index addresses in the .img) and
// Alcohol's .mds (a binary descriptor, here recognised only: its .mdf is read as a raw or ISO
// image). Internal to the disc image volume.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/volumes/cue_sheet.h"

// Whether the start of a file is a CloneCD control file.
bool CloneCdLooksLike(std::string_view head);

// The sheet a CloneCD control file stands for, its one FILE naming `image` (the .img). False
// with the reason when it names no track or a track it cannot place.
bool CloneCdSheet(std::string_view text, const std::string& image, CueSheet* sheet,
                  std::string* reason);

// Nero's .nrg: the sectors first, then chunks describing the tracks, found from a footer at the
// file's end ("NER5" and a 64-bit offset, or "NERO" and a 32-bit one). Whether `tail`, a file's
// last 12 bytes, is such a footer; the first chunk's offset in `chunks`.
bool NeroLooksLike(std::string_view tail, uint64_t* chunks);

// The sheet a Nero image stands for, from its chunks (`chunks`, read from the chunk offset to
// the footer), its one FILE naming `image`. Track lists of both kinds are read: disc-at-once
// (DAOI, DAOX) and track-at-once (ETNF, ETN2). False with the reason when no track can be placed.
bool NeroSheet(std::string_view chunks, const std::string& image, CueSheet* sheet,
               std::string* reason);

// Whether the start of a file is an Alcohol 120% descriptor (.mds).
bool AlcoholLooksLike(std::string_view head);

// The control files other ripping tools write beside a raw image, read as the CUE sheet they
// stand for: CloneCD's .ccd (an INI file whose [TRACK n] sections give each track's mode and
// index addresses in the .img) and Alcohol's .mds (a binary descriptor, here recognised only:
// its .mdf is read as a raw or ISO image). Internal to the disc image volume.
#pragma once

#include <string>
#include <string_view>

#include "platform/volumes/cue_sheet.h"

// Whether the start of a file is a CloneCD control file.
bool CloneCdLooksLike(std::string_view head);

// The sheet a CloneCD control file stands for, its one FILE naming `image` (the .img). False
// with the reason when it names no track or a track it cannot place.
bool CloneCdSheet(std::string_view text, const std::string& image, CueSheet* sheet,
                  std::string* reason);

// Whether the start of a file is an Alcohol 120% descriptor (.mds).
bool AlcoholLooksLike(std::string_view head);

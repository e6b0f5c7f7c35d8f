#include "app/install.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/completion.h"
#include "app/messages.h"
#include "app/screen_cycle.h"
#include "app/wizard_state.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/surface.h"
#include "gui/progress.h"
#include "platform/services.h"
#include "sys/files.h"

uint32_t InstallTotal = 0;
uint32_t InstallDone = 0;
uint8_t CopyBuffer[kCopyBufferBytes];
void (*InstallProgressReport)(uint32_t percent) = nullptr;

namespace {

// The install screen's bar.
constexpr uint32_t kBarX = 160, kBarY = 100, kBarWidth = 260, kBarHeight = 16;

// Long enough for the bar to be seen full before the completion screen replaces it.
constexpr uint32_t kFinalPauseTicks = 20;

// Every match of a pattern: ordinary, hidden and system files and subdirectories.
constexpr uint8_t kListingAttributes = kDosAttrHidden | kDosAttrSystem | kDosAttrDirectory;

// Name buffers: a directory to create or a source name, and a destination name.
constexpr size_t kNameBytes = 256;
constexpr size_t kDestinationBytes = 260;

// first + second (+ third) into `out`; false when it would not fit, so that a cut name is never
// created, opened or deleted.
bool Compose(char* out, size_t size, const char* first, const char* second,
             const char* third = "") {
    int length = std::snprintf(out, size, "%s%s%s", first, second, third);
    return length >= 0 && static_cast<size_t>(length) < size;
}

// Creating a directory fails when anything of that name exists; a directory is what we want.
bool IsDirectory(const char* name) {
    DirListing listing;
    bool found = ListingOpen(&listing, name, kListingAttributes) != 0 &&
                 (listing.dta.attribute & kDosAttrDirectory) != 0;
    ListingClose(&listing);
    return found;
}

// What the bar was last drawn with; empty until the install screen first draws it. Nothing else
// draws over the bar while files are copied, so a transfer that moves neither the fill nor the
// percentage (most of them: a 100 MB copy makes 3,200 transfers, the bar has 256 fills) leaves
// it as it is.
std::optional<ProgressLook> ShownLook;

void ShowProgress() {
    ProgressLook look = ProgressLookOf(kBarWidth, InstallTotal, InstallDone);
    if (ShownLook == look) return;
    ShownLook = look;
    DrawProgress(kBarX, kBarY, kBarWidth, kBarHeight, InstallTotal, InstallDone);
    if (InstallProgressReport) InstallProgressReport(look.percent);
}

// The whole of `source` from its start into `target`, a transfer at a time.
bool CopyContents(uint32_t source, uint32_t target) {
    uint32_t remaining = FileSize(source);
    while (remaining > 0) {
        uint32_t count = std::min(remaining, kCopyTransferBytes);
        if (FileRead(source, CopyBuffer, count) != count) return false;
        if (FileWrite(target, CopyBuffer, count) != count) return false;
        InstallDone += count;
        ShowProgress();
        remaining -= count;
    }
    // The source must end where its size said. DOS cannot measure a file of 4 GiB or more (the
    // size comes back as 0), and a file that grew since it was measured has more: either way
    // the copy would be cut short.
    uint8_t beyond;
    return FileRead(source, &beyond, 1) == 0;
}

bool EndsInBackslash(const char* path) {
    size_t length = std::strlen(path);
    return length > 0 && path[length - 1] == '\\';
}

}  // namespace

uint32_t CreateDirectories(const char* base, NameList list) {
    char name[kNameBytes];
    for (uint32_t i = 0; i < kNameListLimit && list[i] != nullptr; ++i) {
        if (!Compose(name, sizeof name, base, list[i])) return 0;
        // A reinstall finds some of the tree in place; the missing rest must still be made.
        if (DosMakeDirectory(name) != kDosOk && !IsDirectory(name)) return 0;
    }
    return 1;
}

uint32_t CopyList(const char* base, NameList list) {
    char prefix[kNameBytes];
    char relative[kNameBytes];
    for (uint32_t i = 0; i < kNameListLimit && list[i] != nullptr; ++i) {
        const char* pattern = list[i];
        if (std::strlen(pattern) >= sizeof prefix) return 0;
        DirListing listing;
        // A name the medium does not have is not an error: the install set covers every edition.
        if (!ListingOpen(&listing, pattern, kListingAttributes)) continue;
        DirectoryPrefix(pattern, prefix);
        do {
            if (listing.dta.attribute & kDosAttrDirectory) continue;
            if (!Compose(relative, sizeof relative, prefix, ListingName(&listing)) ||
                !CopyFile(base, relative)) {
                ListingClose(&listing);
                return 0;
            }
        } while (ListingNext(&listing));
        ListingClose(&listing);
    }
    return 1;
}

namespace {

// How far the copy in progress has come: what a failure, or an end forced at that moment, must
// undo. The previous file steps aside instead of being deleted, so that it can take its name back
// when the copy cannot: at no moment is neither version on the disk.
enum class CopyStage {
    kNone,     // no copy in progress
    kWriting,  // the temporary is being written
    kWhole,    // the temporary is whole; the previous file (if any) has its name
    kAside,    // the previous file is under the aside name; its name is free
    kPlaced,   // the copy has the name; the previous file is still aside
};

struct PendingCopy {
    CopyStage stage = CopyStage::kNone;
    char temporary[kDestinationBytes];
    char destination[kDestinationBytes];
    char aside[kDestinationBytes];
};
PendingCopy Pending;

// Gives up the copy in progress: the previous file gets its name back, then the temporary goes.
// Should the previous file fail to get it back, the temporary stays as well: the two whole
// versions are all that is left, each under a name of its own. Each step is recorded as soon as
// it is done: an end forced at the next DOS call takes back only what is left.
void TakeBack() {
    if (Pending.stage == CopyStage::kAside) {
        if (DosRenameFile(Pending.aside, Pending.destination) != kDosOk) {
            Pending.stage = CopyStage::kNone;
            return;
        }
        Pending.stage = CopyStage::kWhole;
    }
    DosDeleteFile(Pending.temporary);
    Pending.stage = CopyStage::kNone;
}

enum class Previous { kNone, kReplaceable, kInTheWay };

// What the destination's name holds now. A read-only file is not to be replaced (DOS would not
// overwrite it), nor a directory, though DOS would rename either: neither opens for writing.
// Opening looks the one name up, where a search would read the whole directory.
Previous PreviousAt(const char* destination) {
    uint16_t handle = 0;
    DosError error = DosOpenFile(destination, kDosOpenWrite, &handle);
    if (error == kDosFileNotFound) return Previous::kNone;
    if (error != kDosOk) return Previous::kInTheWay;
    DosCloseFile(handle);
    return Previous::kReplaceable;
}

// DOS renames only onto a free name: the previous file steps aside, the whole temporary takes its
// name, and only then is the previous file deleted. A step that fails takes the copy back. A
// previous file that cannot be deleted at the end is a failure as well, though the copy is in
// place: it stays under the aside name, which no other copy can then use.
bool PutInPlace() {
    switch (PreviousAt(Pending.destination)) {
        case Previous::kInTheWay:
            TakeBack();
            return false;
        case Previous::kReplaceable:
            if (DosRenameFile(Pending.destination, Pending.aside) != kDosOk) {
                TakeBack();
                return false;
            }
            Pending.stage = CopyStage::kAside;
            break;
        case Previous::kNone:
            break;
    }
    if (DosRenameFile(Pending.temporary, Pending.destination) != kDosOk) {
        TakeBack();
        return false;
    }
    bool hadPrevious = Pending.stage == CopyStage::kAside;
    Pending.stage = CopyStage::kPlaced;
    bool previousGone = !hadPrevious || DosDeleteFile(Pending.aside) == kDosOk;
    Pending.stage = CopyStage::kNone;
    return previousGone;
}

}  // namespace

void AbandonInstall() {
    switch (Pending.stage) {
        case CopyStage::kNone:
            return;
        case CopyStage::kPlaced:
            DosDeleteFile(Pending.aside);
            Pending.stage = CopyStage::kNone;
            return;
        default:
            TakeBack();
            return;
    }
}

uint32_t CopyFile(const char* base, const char* relative) {
    char prefix[kNameBytes];
    if (std::strlen(relative) >= sizeof prefix) return 0;
    DirectoryPrefix(relative, prefix);
    // The temporary and the aside name go beside the destination: a rename cannot move a file
    // between directories.
    PendingCopy names;
    if (!Compose(names.destination, sizeof names.destination, base, relative) ||
        !Compose(names.temporary, sizeof names.temporary, base, prefix, kCopyTemporaryName) ||
        !Compose(names.aside, sizeof names.aside, base, prefix, kPreviousAsideName))
        return 0;

    char trace[kNameBytes + 8];
    std::snprintf(trace, sizeof trace, "copy %s", relative);
    MachineTrace(trace);
    uint32_t source = FileOpenRead(relative);
    if (source == 0) return 0;
    uint32_t target = FileCreate(names.temporary);
    if (target == 0) {
        FileClose(source);
        return 0;
    }
    Pending = names;
    Pending.stage = CopyStage::kWriting;
    bool copied = CopyContents(source, target);
    FileClose(source);
    // A close that fails may have lost buffered data: the copy is not known to be whole.
    copied = FileClose(target) != 0 && copied;
    if (!copied) {
        TakeBack();
        return 0;
    }
    Pending.stage = CopyStage::kWhole;
    return PutInPlace() ? 1 : 0;
}

bool RunInstall() {
    FadeToBackdrop();
    DrawScreenBackdrop();
    DeclineFlag = 0;
    AcceptFlag = 0;
    DrawTextCentredTinted(160, 65, Message(kMsgInstalling), kTintWhite);
    DrawTextCentredTinted(160, 75, Message(kMsgPleaseWait), kTintWhite);
    SelectScreen();
    PresentAll();
    // Not waited for: the copy starts while the panels fade in.
    FadeInPanels();
    MachineTrace("screen install");

    // "D:\GAMES\" and "D:\GAMES" name the same directory; the names below are appended to it.
    if (!EndsInBackslash(InstallPath)) {
        size_t length = std::strlen(InstallPath);
        if (length + 2 > sizeof InstallPath) return false;
        InstallPath[length] = '\\';
        InstallPath[length + 1] = '\0';
    }

    NameList languageDirs = LanguageDirs(CurrentLanguage);
    NameList languageFiles = LanguageFiles(CurrentLanguage);
    InstallTotal = ListSize(CommonFiles) + ListSize(languageFiles);
    InstallDone = 0;
    ShownLook.reset();
    ShowProgress();  // the empty bar

    if (!CreateDirectories(InstallPath, CommonDirs) ||
        !CreateDirectories(InstallPath, languageDirs))
        return false;
    // Written before the copy, so that they are there even when a later file fails.
    if (!WritePathFile(InstallPath) || !WriteLanguageFile(InstallPath)) return false;
    if (!CopyList(InstallPath, CommonFiles) || !CopyList(InstallPath, languageFiles)) return false;
    MachineTrace("copy done");

    WaitTicks(kFinalPauseTicks);
    return true;
}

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
uint32_t InstallComplete = 0;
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

RecoveryRecord Recovered;

namespace {

// ---- Copies waiting for their place ----
//
// A copy is written under its own name into the staging directory beside its destination
// (kCopyTemporaryName) and waits there with the others of its batch. A batch takes its places
// together: the disk is reset once, so every copy is on the disk before any previous file is
// given up; then each previous file steps aside into the aside directory (kPreviousAsideName),
// under its own name, and the copy takes its place; the disk is reset again, so the new names
// are on the disk; only then are the previous files deleted. Whatever an end at any moment
// leaves, the next run reads whose it is from the names alone (ResolveDirectory).

// Enough to make the resets few (one pair per batch), few enough that a reinstall never needs
// much more room than the files it replaces.
constexpr uint32_t kBatchFiles = 1024;
constexpr uint32_t kBatchBytes = 64u << 20;
constexpr uint32_t kStagedDirectories = 16;
constexpr size_t kFileNameBytes = 13;  // "NAME.EXT" and its zero

struct StagedCopy {
    uint8_t directory;  // index in StagedDirs
    char name[kFileNameBytes];
};

struct StagedDirectory {
    char path[kNameBytes];  // ends in "\"
};

StagedCopy Batch[kBatchFiles];
uint32_t BatchFiles = 0;
uint32_t BatchBytes = 0;
StagedDirectory StagedDirs[kStagedDirectories];
uint32_t StagedDirCount = 0;
// The handle of the copy being written, closed if the copy is given up.
uint32_t WritingHandle = 0;

// directory + staging directory ("" for the destination itself) + name.
bool StagedName(char* out, size_t size, const char* directory, const char* staging,
                const char* name) {
    char middle[kFileNameBytes + 1] = "";
    if (*staging) std::snprintf(middle, sizeof middle, "%s\\", staging);
    return Compose(out, size, directory, middle, name);
}

// A directory made for the batch, or there already (left by an earlier run: ResolveDirectory
// has emptied it by then).
bool MakeStaging(const char* directory, const char* staging) {
    char path[kDestinationBytes];
    if (!Compose(path, sizeof path, directory, staging)) return false;
    return DosMakeDirectory(path) == kDosOk || IsDirectory(path);
}

void Note(RecoveredKind kind, const char* path) {
    if (Recovered.count < kRecoveredNames) {
        RecoveredFile& file = Recovered.files[Recovered.count];
        file.kind = kind;
        std::snprintf(file.path, sizeof file.path, "%s", path);
    }
    ++Recovered.count;
}

// Whether anything (a file, a directory) has `path`'s name.
bool Exists(const char* path) {
    DirListing listing;
    bool found = ListingOpen(&listing, path, kListingAttributes) != 0;
    ListingClose(&listing);
    return found;
}

// Every file in `directory` + `staging`, handed to `each` by name; true when each answered true.
template <typename Each>
bool EachStaged(const char* directory, const char* staging, Each each) {
    char pattern[kDestinationBytes];
    if (!StagedName(pattern, sizeof pattern, directory, staging, "*.*")) return false;
    DirListing listing;
    bool ok = true;
    if (ListingOpen(&listing, pattern, kDosAttrHidden | kDosAttrSystem)) {
        do ok = each(ListingName(&listing)) && ok;
        while (ListingNext(&listing));
    }
    ListingClose(&listing);
    return ok;
}

// What a staging directory holds is whose its name says: in the aside directory, the previous
// version of the file of the same name beside it; in the copy directory, a copy that never took
// its place. A previous file steps aside before its copy takes the name, so a previous version
// whose copy no longer waits and whose name is taken was replaced: it is deleted; one whose name
// is free takes it back. A copy that waits is deleted (the install copies it again), unless its
// previous version could not get its name back (another file took it meanwhile): both stay then,
// and that is a failure. A staging name that is a file is a leftover of its own (an older
// installer's temporary): it is deleted. `report` keeps what happened to previous versions for
// the launcher to tell.
bool ResolveDirectory(const char* directory, bool report) {
    char asides[kDestinationBytes], copies[kDestinationBytes];
    if (!Compose(asides, sizeof asides, directory, kPreviousAsideName) ||
        !Compose(copies, sizeof copies, directory, kCopyTemporaryName))
        return false;
    bool ok = true;
    for (const char* path : {asides, copies})
        if (Exists(path) && !IsDirectory(path)) ok = DosDeleteFile(path) == kDosOk && ok;
    bool hasCopies = IsDirectory(copies);
    if (IsDirectory(asides)) {
        ok = EachStaged(
                 directory, kPreviousAsideName,
                 [&](const char* name) {
                     char aside[kDestinationBytes], copy[kDestinationBytes],
                         target[kDestinationBytes];
                     if (!StagedName(aside, sizeof aside, directory, kPreviousAsideName, name) ||
                         !StagedName(copy, sizeof copy, directory, kCopyTemporaryName, name) ||
                         !Compose(target, sizeof target, directory, name))
                         return false;
                     bool copyWaits = hasCopies && Exists(copy);
                     if (Exists(target) && !copyWaits) {
                         if (DosDeleteFile(aside) != kDosOk) return false;
                         if (report) Note(RecoveredKind::kRemoved, target);
                         return true;
                     }
                     if (DosRenameFile(aside, target) != kDosOk) return false;
                     if (report) Note(RecoveredKind::kRestored, target);
                     return true;
                 }) &&
             ok;
        ok = DosRemoveDirectory(asides) == kDosOk && ok;
    }
    if (hasCopies) {
        bool asidesLeft = IsDirectory(asides);
        ok = EachStaged(
                 directory, kCopyTemporaryName,
                 [&](const char* name) {
                     char copy[kDestinationBytes], aside[kDestinationBytes];
                     if (!StagedName(copy, sizeof copy, directory, kCopyTemporaryName, name) ||
                         !StagedName(aside, sizeof aside, directory, kPreviousAsideName, name))
                         return false;
                     // Its previous version is still aside: the two are all that is left.
                     if (asidesLeft && Exists(aside)) return false;
                     return DosDeleteFile(copy) == kDosOk;
                 }) &&
             ok;
        ok = DosRemoveDirectory(copies) == kDosOk && ok;
    }
    return ok;
}

// Gives the batch up: every directory it staged is resolved as the next run would, so copies
// that took their places stay and the others leave their previous files as they were.
bool GiveUpBatch(bool report) {
    if (WritingHandle != 0) {
        FileClose(WritingHandle);
        WritingHandle = 0;
    }
    bool ok = true;
    for (uint32_t i = 0; i < StagedDirCount; ++i)
        ok = ResolveDirectory(StagedDirs[i].path, report) && ok;
    BatchFiles = BatchBytes = StagedDirCount = 0;
    return ok;
}

// The index of `directory` among the batch's, staged for copies; kStagedDirectories when it
// cannot be (the table is full, the staging directory cannot be made).
uint32_t StageDirectory(const char* directory) {
    for (uint32_t i = 0; i < StagedDirCount; ++i)
        if (std::strcmp(StagedDirs[i].path, directory) == 0) return i;
    if (StagedDirCount == kStagedDirectories || std::strlen(directory) >= kNameBytes)
        return kStagedDirectories;
    // Recorded first: a staging directory half made is resolved with the rest.
    std::snprintf(StagedDirs[StagedDirCount].path, kNameBytes, "%s", directory);
    ++StagedDirCount;
    if (!MakeStaging(directory, kCopyTemporaryName)) return kStagedDirectories;
    return StagedDirCount - 1;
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

// One copy of the batch into its place: the previous file (if any) into the aside directory,
// the copy under the name.
bool Place(const StagedCopy& copy) {
    const char* directory = StagedDirs[copy.directory].path;
    char destination[kDestinationBytes], temporary[kDestinationBytes], aside[kDestinationBytes];
    if (!StagedName(destination, sizeof destination, directory, "", copy.name) ||
        !StagedName(temporary, sizeof temporary, directory, kCopyTemporaryName, copy.name) ||
        !StagedName(aside, sizeof aside, directory, kPreviousAsideName, copy.name))
        return false;
    switch (PreviousAt(destination)) {
        case Previous::kInTheWay:
            return false;
        case Previous::kReplaceable:
            if (!MakeStaging(directory, kPreviousAsideName) ||
                DosRenameFile(destination, aside) != kDosOk)
                return false;
            break;
        case Previous::kNone:
            break;
    }
    return DosRenameFile(temporary, destination) == kDosOk;
}

}  // namespace

uint32_t PlaceCopies() {
    if (BatchFiles == 0 && StagedDirCount == 0) return 1;
    MachineTrace("place copies");
    bool ok = DosResetDisk() == kDosOk;
    for (uint32_t i = 0; ok && i < BatchFiles; ++i) ok = Place(Batch[i]);
    // The new names on the disk before any previous file is deleted.
    ok = ok && DosResetDisk() == kDosOk;
    MachineTrace("copies placed");
    // With every copy in place this deletes the previous files and the staging directories;
    // after a failure it takes back what had not taken its place yet.
    return GiveUpBatch(!ok) && ok ? 1 : 0;
}

uint32_t ResolveLeftovers(const char* base) {
    bool ok = ResolveDirectory(base, true);
    auto resolveList = [&](NameList list) {
        char plain[kNameBytes], directory[kNameBytes];
        for (uint32_t i = 0; i < kNameListLimit && list[i] != nullptr; ++i) {
            if (!Compose(plain, sizeof plain, base, list[i]) ||
                !Compose(directory, sizeof directory, plain, "\\")) {
                ok = false;
                continue;
            }
            if (IsDirectory(plain)) ok = ResolveDirectory(directory, true) && ok;
        }
    };
    resolveList(CommonDirs);
    // Every language's: an earlier run may have been in another one.
    for (LanguageId language = 0; language < kLanguageCount; ++language)
        resolveList(LanguageDirs(language));
    return ok ? 1 : 0;
}

void AbandonInstall() {
    GiveUpBatch(true);
}

namespace {

// Adds a file written into `directory`'s staging directory to the batch; the batch takes its
// places when it is full.
bool AddToBatch(uint32_t directory, const char* name, uint32_t bytes) {
    for (uint32_t i = 0; i < BatchFiles; ++i)
        if (Batch[i].directory == directory && std::strcmp(Batch[i].name, name) == 0) return true;
    StagedCopy& copy = Batch[BatchFiles++];
    copy.directory = static_cast<uint8_t>(directory);
    std::snprintf(copy.name, sizeof copy.name, "%s", name);
    BatchBytes += bytes;
    if (BatchFiles < kBatchFiles && BatchBytes < kBatchBytes) return true;
    return PlaceCopies() != 0;
}

// Splits base + `relative` into its directory (ending in "\") and its last name.
bool SplitDestination(const char* base, const char* relative, char* directory, const char** name) {
    char prefix[kNameBytes];
    if (std::strlen(relative) >= sizeof prefix) return false;
    DirectoryPrefix(relative, prefix);
    *name = relative + std::strlen(prefix);
    return std::strlen(*name) < kFileNameBytes && Compose(directory, kNameBytes, base, prefix);
}

// Stages `directory` for a copy, making room first when the batch has no place for it.
uint32_t StageFor(const char* directory) {
    uint32_t staged = StageDirectory(directory);
    if (staged != kStagedDirectories || StagedDirCount < kStagedDirectories) return staged;
    if (!PlaceCopies()) return kStagedDirectories;
    return StageDirectory(directory);
}

}  // namespace

uint32_t CopyFile(const char* base, const char* relative) {
    char directory[kNameBytes];
    const char* name = nullptr;
    char temporary[kDestinationBytes];
    if (!SplitDestination(base, relative, directory, &name)) return 0;

    char trace[kNameBytes + 8];
    std::snprintf(trace, sizeof trace, "copy %s", relative);
    MachineTrace(trace);
    uint32_t source = FileOpenRead(relative);
    if (source == 0) return 0;
    uint32_t staged = StageFor(directory);
    if (staged == kStagedDirectories ||
        !StagedName(temporary, sizeof temporary, directory, kCopyTemporaryName, name)) {
        FileClose(source);
        GiveUpBatch(true);
        return 0;
    }
    WritingHandle = FileCreate(temporary);
    if (WritingHandle == 0) {
        FileClose(source);
        GiveUpBatch(true);
        return 0;
    }
    uint32_t before = InstallDone;
    bool copied = CopyContents(source, WritingHandle);
    FileClose(source);
    // A close that fails may have lost buffered data: the copy is not known to be whole.
    uint32_t target = WritingHandle;
    WritingHandle = 0;
    copied = FileClose(target) != 0 && copied;
    if (!copied) {
        GiveUpBatch(true);
        return 0;
    }
    return AddToBatch(staged, name, InstallDone - before) ? 1 : 0;
}

uint32_t StageConfigFiles(const char* base) {
    uint32_t staged = StageFor(base);
    char staging[kNameBytes];
    if (staged == kStagedDirectories ||
        !Compose(staging, sizeof staging, base, kCopyTemporaryName, "\\") ||
        !WritePathFile(staging) || !WriteLanguageFile(staging) ||
        !AddToBatch(staged, "PATH.MV", 4) || !AddToBatch(staged, "LANG.MV", 4)) {
        GiveUpBatch(true);
        return 0;
    }
    return 1;
}

namespace {

bool InstallSteps() {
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

    // What an interrupted run left is settled before anything new is staged beside it.
    if (!ResolveLeftovers(InstallPath) || !CreateDirectories(InstallPath, CommonDirs) ||
        !CreateDirectories(InstallPath, languageDirs))
        return false;
    // In place before the copy, so that they are there even when a later file fails.
    if (!StageConfigFiles(InstallPath) || !PlaceCopies()) return false;
    if (!CopyList(InstallPath, CommonFiles) || !CopyList(InstallPath, languageFiles) ||
        !PlaceCopies())
        return false;
    // The deletions and the staging directories' removal too: nothing of the install is left to
    // come back after a power cut.
    if (DosResetDisk() != kDosOk) return false;
    MachineTrace("copy done");

    WaitTicks(kFinalPauseTicks);
    return true;
}

}  // namespace

bool RunInstall() {
    InstallComplete = 0;
    // The reason the launcher names is this attempt's, not one the user has left behind.
    DosNoteHostFailure("");
    if (InstallSteps()) {
        InstallComplete = 1;
        return true;
    }
    // A step that failed before its batch was staged leaves nothing; one that failed after has
    // given its batch up already.
    GiveUpBatch(true);
    return false;
}

/*
 * Keeps, in order, the files and directories the run created on host-backed drives, and updates
 * them as later calls rename, delete or remove them. Entries are matched by the "X:\A\B" text
 * built from the parsed path. Find only ever matches file entries, and directory removal only
 * drops directory entries, so a file and a directory may share a path.
 */
#include "platform/dos/made_entries.h"

#include <algorithm>

#include "platform/dos/dos.h"

namespace {

std::vector<DosMadeEntry> made;

std::string DosPathOf(const DosPath& path) {
    // Drive 2 with names GAMES, MV gives "C:\GAMES\MV".
    std::string text(1, static_cast<char>('A' + path.drive));
    text += ":";
    for (const std::string& name : path.names) text += "\\" + name;
    return text;
}

std::vector<DosMadeEntry>::iterator Find(const std::string& dosPath) {
    return std::find_if(made.begin(), made.end(), [&](const DosMadeEntry& entry) {
        return !entry.directory && entry.dosPath == dosPath;
    });
}

}  // namespace

void DosRecordMade(const DosNamedEntry& named, bool directory) {
    VolumeEntry entry;
    // Only what lies in a host directory can be found again after the run.
    if (!named.Lookup(&entry) || named.drive->volume->HostPath(named.dir).empty()) return;
    std::string dosPath = DosPathOf(named.path);
    // A file created again over one made earlier in the run keeps its first place.
    if (!directory && Find(dosPath) != made.end()) return;
    made.push_back({static_cast<char>('A' + named.path.drive), dosPath, entry.where, directory});
}

void DosRecordRenamed(const DosNamedEntry& from, const DosNamedEntry& to) {
    auto found = Find(DosPathOf(from.path));
    if (found == made.end()) return;
    VolumeEntry entry;
    // When the new name cannot be looked up, the entry is dropped rather than left under its old
    // name.
    if (!to.Lookup(&entry)) {
        made.erase(found);
        return;
    }
    found->dosPath = DosPathOf(to.path);
    found->hostPath = entry.where;
}

void DosRecordDeleted(const DosNamedEntry& named) {
    auto found = Find(DosPathOf(named.path));
    if (found != made.end()) made.erase(found);
}

void DosRecordRemovedDirectory(const DosNamedEntry& named) {
    std::string dosPath = DosPathOf(named.path);
    // Drops every directory entry with that path, including any made twice; files recorded inside
    // it stay.
    made.erase(std::remove_if(made.begin(), made.end(),
                              [&](const DosMadeEntry& entry) {
                                  return entry.directory && entry.dosPath == dosPath;
                              }),
               made.end());
}

void DosRecordReset() {
    made.clear();
}

const std::vector<DosMadeEntry>& DosMadeEntries() {
    return made;
}

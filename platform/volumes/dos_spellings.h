// The names of a host directory that are 8.3 names spelled otherwise than in upper case
// ("readme.txt", "Setup.Exe"): the only names a DOS lookup has to read a directory for, since
// the upper-case spelling is tried first by name. Internal to the machine.
//
// Remembered per directory as of its last change (its inode and modification time), so a
// name that is not there, which an install looks up for every file it creates, costs a stat
// instead of reading a directory that grows with every file, and a medium mounted with lower-
// case names (an ISO image) is read once per directory instead of once per file.
//
// The machine's own changes (it only ever adds upper-case names) are taken in without reading
// the directory again, when nothing else changed it since it was read. A change made by
// another process within the same clock tick as one of ours can go unseen until the directory
// changes again; all it can cost is an upper-case twin beside another spelling, which is then
// the one DOS sees.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

// Sorted byte-wise; empty when the directory cannot be read.
const std::vector<std::string>& DosOtherSpellings(const std::string& hostDir);

// The state of a host directory, looked at once per DOS call: within one call the spellings
// memory, the check that the directory may be written and a change's state before it share one
// look (what another process changes in those microseconds is the same-tick race above). False
// when the directory cannot be looked at.
bool DosDirectoryNow(const std::string& hostDir, struct stat* info);

// Brackets one change the machine makes to a host directory.
class DosOwnChange {
  public:
    // `before`: the directory looked at just before the change.
    DosOwnChange(const std::string& hostDir, const struct stat& before);
    // After the change succeeded; `removed` is the host name it took away, if it took one.
    void Done(const std::string& removed = {});

  private:
    std::string hostDir_;
    bool known_;  // the remembered names were those of the directory just before the change
};

void DosSpellingsReset();

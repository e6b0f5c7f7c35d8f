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

#include <string>
#include <vector>

// Sorted byte-wise; empty when the directory cannot be read.
const std::vector<std::string>& DosOtherSpellings(const std::string& hostDir);

// Brackets one change the machine makes to a host directory.
class DosOwnChange {
  public:
    explicit DosOwnChange(const std::string& hostDir);
    // After the change succeeded; `removed` is the host name it took away, if it took one.
    void Done(const std::string& removed = {});

  private:
    std::string hostDir_;
    bool known_;  // the remembered names were those of the directory just before the change
};

void DosSpellingsReset();

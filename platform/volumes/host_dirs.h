// Directories of a host drive held open once a DOS path has led to them, so that naming one
// again costs no look at every name on the way. Internal to the host directory volume.
//
// Only a directory found at the plain path of its DOS names (root/NAME/NAME..., each name the
// upper-case spelling and no name a link) is held: a fresh resolution tries exactly that path
// first, so while the held directory still lies there it is what resolving the DOS path again
// would find. The host reports (inotify) every change that could move it from there: a name on
// its path removed, renamed or replaced, a directory on the way, the drive's own directory or
// one above it moved or removed. Such a report lets the directory go, and the DOS path is then
// resolved name by name again; so does a lost report (an overflow). Where the host cannot
// report changes, nothing is held.
#pragma once

#include <map>
#include <string>

class HostHeldDirs {
  public:
    // `root`: the drive's directory, canonical, no trailing "/".
    explicit HostHeldDirs(std::string root);
    ~HostHeldDirs();
    HostHeldDirs(const HostHeldDirs&) = delete;
    HostHeldDirs& operator=(const HostHeldDirs&) = delete;

    // `relative`: DOS names joined by "/". Whether the directory held for it still lies at
    // root/relative; false when none is held or a change let it go.
    bool Find(const std::string& relative);
    // Holds the directory at root/relative if it lies at that very path.
    void Hold(const std::string& relative);
    // The host path of `relative`.
    std::string PathOf(const std::string& relative) const;

  private:
    bool Watch(const std::string& path, bool children);
    void TakeReports();
    void LetGoUnder(const std::string& path);
    void Clear();

    std::string root_;
    int reports_ = -1;                    // the inotify descriptor; -1 until the first Hold
    std::map<std::string, int> held_;     // relative path: the directory, open
    std::map<int, std::string> watched_;  // watch: the host path it watches
};

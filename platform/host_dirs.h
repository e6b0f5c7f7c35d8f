// Directories of a host drive held open once a DOS path has led to them, so that naming one
// again costs one question to the host (where is it now?) instead of a look at every name on
// the way. Internal to the host directory volume.
//
// Only a directory found at the plain path of its DOS names (root/NAME/NAME..., each name the
// upper-case spelling and no name a link) is held. A fresh resolution tries exactly that path
// first, so as long as the held directory still lies there, through real directories, it is
// what resolving the DOS path again would find. Anything else (a directory renamed, removed,
// replaced, a link put in its place, the drive's own directory moved) shows as a different
// path, and the DOS path is resolved name by name again.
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

    // `relative`: DOS names joined by "/". The held directory's descriptor when it still lies
    // at root/relative; -1 when it does not (and is then let go) or was never held.
    int Find(const std::string& relative);
    // Holds the directory at root/relative if it lies at that very path.
    void Hold(const std::string& relative);
    // The host path of `relative`.
    std::string PathOf(const std::string& relative) const;

  private:
    bool LiesAt(int fd, const std::string& path) const;
    void Clear();

    std::string root_;
    std::map<std::string, int> held_;
};

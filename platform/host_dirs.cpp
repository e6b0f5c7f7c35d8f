#include "platform/host_dirs.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

namespace {

// An install works in a handful of directories; the bound keeps descriptors in check.
constexpr size_t kMostHeld = 32;

}  // namespace

HostHeldDirs::HostHeldDirs(std::string root) : root_(std::move(root)) {}

HostHeldDirs::~HostHeldDirs() {
    Clear();
}

std::string HostHeldDirs::PathOf(const std::string& relative) const {
    return (root_ == "/" ? "" : root_) + "/" + relative;
}

// The kernel names an open directory by the path it lies at now, through real directories
// only, and marks one that was removed: the answer a walk by names would come to.
bool HostHeldDirs::LiesAt(int fd, const std::string& path) const {
    char link[32];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target);
    return length > 0 && static_cast<size_t>(length) == path.size() &&
           path.compare(0, path.size(), target, static_cast<size_t>(length)) == 0;
}

int HostHeldDirs::Find(const std::string& relative) {
    auto found = held_.find(relative);
    if (found == held_.end()) return -1;
    if (LiesAt(found->second, PathOf(relative))) return found->second;
    close(found->second);
    held_.erase(found);
    return -1;
}

void HostHeldDirs::Hold(const std::string& relative) {
    if (held_.count(relative)) return;
    if (held_.size() >= kMostHeld) Clear();
    std::string path = PathOf(relative);
    int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (!LiesAt(fd, path)) {
        close(fd);
        return;
    }
    held_.emplace(relative, fd);
}

void HostHeldDirs::Clear() {
    for (const auto& [relative, fd] : held_) close(fd);
    held_.clear();
}

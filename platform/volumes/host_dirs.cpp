#include "platform/volumes/host_dirs.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

namespace {

// An install works in a handful of directories; the bound keeps descriptors and watches in check.
constexpr size_t kMostHeld = 32;

// Changes to a directory's own place, and to the names in it.
constexpr uint32_t kSelfChanges = IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t kNameChanges = IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_CREATE;

// The kernel names an open directory by the path it lies at now, through real directories
// only, and marks one that was removed.
bool LiesAt(int fd, const std::string& path) {
    char link[32];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target);
    return length > 0 && static_cast<size_t>(length) == path.size() &&
           path.compare(0, path.size(), target, static_cast<size_t>(length)) == 0;
}

std::string Child(const std::string& dir, const char* name) {
    return (dir == "/" ? "" : dir) + "/" + name;
}

bool Under(const std::string& path, const std::string& dir) {
    return dir == "/" || path == dir || path.compare(0, dir.size() + 1, dir + "/") == 0;
}

}  // namespace

HostHeldDirs::HostHeldDirs(std::string root) : root_(std::move(root)) {}

HostHeldDirs::~HostHeldDirs() {
    Clear();
}

std::string HostHeldDirs::PathOf(const std::string& relative) const {
    return Child(root_, relative.c_str());
}

bool HostHeldDirs::Find(const std::string& relative) {
    if (held_.empty()) return false;
    TakeReports();
    return held_.count(relative) != 0;
}

void HostHeldDirs::Hold(const std::string& relative) {
    if (held_.count(relative)) return;
    if (held_.size() >= kMostHeld) Clear();
    if (reports_ < 0) reports_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (reports_ < 0) return;
    // Watched before the directory is opened and its place checked: a change after the check
    // is reported.
    std::string path = PathOf(relative);
    for (size_t slash = 0; slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string step = slash == 0 ? "/" : path.substr(0, slash);
        // Above the drive only a move or removal matters; inside it, the names on the way too.
        if (!Watch(step, step.size() >= root_.size())) return;
    }
    if (!Watch(path, false)) return;
    int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (!LiesAt(fd, path)) {
        close(fd);
        return;
    }
    // A report of a change since the watches began lets it go again at the next Find.
    held_.emplace(relative, fd);
}

bool HostHeldDirs::Watch(const std::string& path, bool children) {
    uint32_t mask = kSelfChanges | (children ? kNameChanges : 0);
    int watch =
        inotify_add_watch(reports_, path.c_str(), mask | IN_MASK_ADD | IN_DONT_FOLLOW | IN_ONLYDIR);
    if (watch < 0) return false;
    watched_[watch] = path;
    return true;
}

void HostHeldDirs::TakeReports() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t length = read(reports_, buffer, sizeof buffer);
        if (length <= 0) return;
        for (ssize_t at = 0; at < length;) {
            const auto* report = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + report->len);
            auto watch = watched_.find(report->wd);
            if ((report->mask & IN_Q_OVERFLOW) || watch == watched_.end()) {
                LetGoUnder("/");
                continue;
            }
            // A name changed in a watched directory, or the directory itself went.
            LetGoUnder(report->len ? Child(watch->second, report->name) : watch->second);
            if (report->mask & IN_IGNORED) watched_.erase(watch);
        }
    }
}

void HostHeldDirs::LetGoUnder(const std::string& path) {
    for (auto held = held_.begin(); held != held_.end();) {
        if (Under(PathOf(held->first), path)) {
            close(held->second);
            held = held_.erase(held);
        } else {
            ++held;
        }
    }
}

void HostHeldDirs::Clear() {
    for (const auto& [relative, fd] : held_) close(fd);
    held_.clear();
    watched_.clear();
    if (reports_ >= 0) close(reports_);
    reports_ = -1;
}

/*
 * Reads and writes the installer's manifest, a text file that starts with a fixed header line and
 * then holds one tab-separated line per drive or installed item, with backslash escapes so paths
 * can hold tabs and line breaks. FormatManifest and ParseManifest are each other's inverse over
 * the same kind table and field layout. HashFile and HashDescriptor give the size and SHA-256 that
 * file-like items record. CarryOverPrevious merges into a new manifest what a previous one listed
 * that is still on disk unchanged. WriteManifest replaces the file whole through a temporary file
 * and a rename.
 */
#include "launcher/manifest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "launcher/xdg.h"

namespace {

// ParseManifest rejects a text whose first line is not exactly this.
constexpr char kHeader[] = "morvante-install manifest 1";

struct KindName {
    ManifestKind kind;
    const char* name;
};
// Gives each kind the name that opens its line; FormatManifest and ParseManifest both search this
// table, so the written and the read names stay the same.
constexpr KindName kKindNames[] = {
    {ManifestKind::kFile, "file"},     {ManifestKind::kDirectory, "dir"},
    {ManifestKind::kConfig, "config"}, {ManifestKind::kEntry, "entry"},
    {ManifestKind::kIcon, "icon"},
};

// Escapes backslash, tab, CR and newline so that no field holds a character Fields or getline
// would split on; a tab between "a" and "b" becomes the four characters a, backslash, t, b.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Undoes Escaped; fails on a trailing lone backslash or on any escape other than the four it
// writes.
bool Unescaped(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
            case '\\':
                *out += '\\';
                break;
            case 't':
                *out += '\t';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

// Splits at every tab and keeps empty fields, so "a", tab, tab, "b" gives {"a", "", "b"}; an empty
// line gives {""}, so fields[0] always exists.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        // On the last field `tab` is npos and the count wraps around, but substr clamps it to the
        // rest of the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Accepts only the 64 lowercase hex digits HashDescriptor writes for a SHA-256.
bool IsHash(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool ParseSize(const std::string& text, uint64_t* size) {
    // Nineteen digits are at most 9999999999999999999, below 2^64, so the value cannot overflow; a
    // twenty-digit size is refused.
    if (text.empty() || text.size() > 19) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    *size = value;
    return true;
}

struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// write may take only part of the text, so it loops; EINTR is retried, and a zero-byte write ends
// the loop as a failure instead of spinning.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::string ManifestPath() {
    return XdgConfigHome() + "/morvante/install.manifest";
}

bool HashFile(const std::string& path, uint64_t* size, std::string* sha256) {
    // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link, so a link is
    // never hashed as its target.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool hashed = HashDescriptor(fd, size, sha256);
    close(fd);
    return hashed;
}

// Reads the descriptor to its end in 64 KiB chunks, feeding each to the digest; only on success
// are `sha256` (64 hex digits) and `size` set, otherwise both are left as they were.
bool HashDescriptor(int fd, uint64_t* size, std::string* sha256) {
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
    bool good = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    uint64_t total = 0;
    static char buffer[1 << 16];
    while (good) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) good = false;
        // A read of zero bytes is the end of the file.
        if (got <= 0) break;
        total += static_cast<uint64_t>(got);
        good = EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(got)) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The digest is finished only when every read and update succeeded.
    if (!good || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return false;
    sha256->clear();
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        *sha256 += hex;
    }
    *size = total;
    return true;
}

// The kind and paths are set before hashing, so the item holds them even when the hash fails.
bool HashedItem(ManifestKind kind, const std::string& dosPath, const std::string& hostPath,
                ManifestItem* item) {
    item->kind = kind;
    item->dosPath = dosPath;
    item->hostPath = hostPath;
    return HashFile(hostPath, &item->size, &item->sha256);
}

namespace {

// Whether `path` is `dir` or lies below it.
bool Within(const std::string& path, const std::string& dir) {
    return path == dir || path.rfind(dir + "/", 0) == 0;
}

}  // namespace

// The install directory is taken from the first file item whose host path ends in /PATH.MV;
// without one nothing is carried. Previous items whose host path `next` already names are skipped.
void CarryOverPrevious(const Manifest& previous, Manifest* next) {
    std::string installDir;
    std::set<std::string> named;
    for (const ManifestItem& item : next->items) {
        named.insert(item.hostPath);
        const std::string tail = "/PATH.MV";
        if (installDir.empty() && item.kind == ManifestKind::kFile &&
            item.hostPath.size() > tail.size() &&
            item.hostPath.compare(item.hostPath.size() - tail.size(), tail.size(), tail) == 0)
            installDir = item.hostPath.substr(0, item.hostPath.size() - tail.size());
    }
    if (installDir.empty()) return;
    std::vector<ManifestItem> carried;
    for (const ManifestItem& item : previous.items) {
        if (named.count(item.hostPath)) continue;
        std::error_code code;
        if (item.kind == ManifestKind::kDirectory) {
            // A directory is kept when it still exists and contains or lies within the install
            // directory: with /home/u/MV installed, /home/u and /home/u/MV/SAVE are kept, /home/v
            // is not; a file must lie within it and still match its size and hash.
            bool related = Within(installDir, item.hostPath) || Within(item.hostPath, installDir);
            if (related && std::filesystem::is_directory(item.hostPath, code))
                carried.push_back(item);
        } else if (item.kind == ManifestKind::kFile && Within(item.hostPath, installDir)) {
            uint64_t size = 0;
            std::string sha256;
            if (HashFile(item.hostPath, &size, &sha256) && size == item.size &&
                sha256 == item.sha256)
                carried.push_back(item);
        }
    }
    // Directories before what they hold: the carried ones are the older.
    next->items.insert(next->items.begin(), carried.begin(), carried.end());
}

// Drive lines come first; then a directory line is name, DOS path, host path; a file line adds
// size and hash after the DOS path; the other kinds have no DOS path, only size, hash and host
// path.
std::string FormatManifest(const Manifest& manifest) {
    std::ostringstream out;
    out << kHeader << '\n';
    for (const ManifestDrive& drive : manifest.drives)
        out << "drive\t" << drive.letter << '\t' << Escaped(drive.root) << '\n';
    for (const ManifestItem& item : manifest.items) {
        for (const KindName& kind : kKindNames)
            if (kind.kind == item.kind) out << kind.name;
        switch (item.kind) {
            case ManifestKind::kDirectory:
                out << '\t' << Escaped(item.dosPath);
                break;
            case ManifestKind::kFile:
                out << '\t' << Escaped(item.dosPath) << '\t' << item.size << '\t' << item.sha256;
                break;
            default:
                out << '\t' << item.size << '\t' << item.sha256;
        }
        out << '\t' << Escaped(item.hostPath) << '\n';
    }
    return out.str();
}

bool ParseManifest(const std::string& text, Manifest* manifest, std::string* error) {
    *manifest = {};
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        *error = "not a manifest of this installer";
        return false;
    }
    size_t number = 1;
    auto bad = [&](const char* what) {
        *error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> fields = Fields(line);
        if (fields[0] == "drive") {
            ManifestDrive drive;
            if (fields.size() != 3 || fields[1].size() != 1 || fields[1][0] < 'A' ||
                fields[1][0] > 'Z' || !Unescaped(fields[2], &drive.root))
                return bad("a drive is a letter and a directory");
            drive.letter = fields[1][0];
            manifest->drives.push_back(drive);
            continue;
        }
        ManifestItem item;
        bool known = false;
        for (const KindName& kind : kKindNames) {
            if (fields[0] == kind.name) {
                item.kind = kind.kind;
                known = true;
            }
        }
        if (!known) return bad("unknown entry");
        // These counts are the field counts FormatManifest writes: directory 3, file 5, the other
        // kinds 4.
        size_t wanted = item.kind == ManifestKind::kDirectory ? 3
                        : item.kind == ManifestKind::kFile    ? 5
                                                              : 4;
        if (fields.size() != wanted) return bad("wrong number of fields");
        size_t at = 1;
        if (item.kind == ManifestKind::kDirectory || item.kind == ManifestKind::kFile) {
            if (!Unescaped(fields[at++], &item.dosPath)) return bad("bad DOS path");
        }
        if (item.kind != ManifestKind::kDirectory) {
            if (!ParseSize(fields[at++], &item.size)) return bad("bad size");
            item.sha256 = fields[at++];
            if (!IsHash(item.sha256)) return bad("bad SHA-256");
        }
        if (!Unescaped(fields[at], &item.hostPath) || item.hostPath.empty())
            return bad("bad host path");
        manifest->items.push_back(item);
    }
    return true;
}

bool WriteManifest(const std::string& path, const Manifest& manifest, std::string* error) {
    std::filesystem::path target(path);
    std::error_code code;
    // A failure here shows up as the open of the temporary file failing below.
    std::filesystem::create_directories(target.parent_path(), code);
    // The temporary file lies in the target's directory, so the rename replaces the manifest in
    // one step and a reader sees either the old file or the new one whole.
    std::string temporary = path + "." + std::to_string(getpid()) + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool good = fd >= 0 && WriteAll(fd, FormatManifest(manifest)) && fsync(fd) == 0;
    // errno is saved straight after the first step that fails, before close can change it.
    int saved = errno;
    // A failed close counts only when everything before it succeeded, so the first error is the
    // one reported.
    if (fd >= 0 && close(fd) != 0 && good) {
        good = false;
        saved = errno;
    }
    if (good && std::rename(temporary.c_str(), path.c_str()) != 0) {
        good = false;
        saved = errno;
    }
    if (!good) {
        // On any failure the temporary file is removed and the old manifest stays as it was.
        unlink(temporary.c_str());
        *error = "cannot write " + path + ": " + std::strerror(saved);
        return false;
    }
    // The rename itself is made durable by syncing the directory that holds the name.
    int dir = open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

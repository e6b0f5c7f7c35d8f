// The floor for the installer's way of copying: each file read and written through one
// 32 KiB buffer with plain read(2)/write(2), as the install does, but with nothing else (no
// screens, no DOS names, no progress). `cp -r` copies inside the kernel (copy_file_range);
// the difference between the two is what copying through a program's own buffer costs.
//   rw_copy [--as-installer] LIST FROM TO   (LIST: one relative file name a line)
// With --as-installer it also makes the host calls the installer's own steps need at the least:
// each source opened and measured twice more first (the drive screen's and the progress bar's
// sizes), the copy made under a temporary name, the destination looked for and the temporary
// renamed onto it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

char buffer[32768];

bool MakeParents(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) return false;
    return true;
}

bool Measure(const std::string& from) {
    int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    bool ok = source >= 0 && fstat(source, &info) == 0;
    if (source >= 0) close(source);
    return ok;
}

bool CopyOne(const std::string& from, const std::string& to, bool asInstaller) {
    std::string temporary = to.substr(0, to.rfind('/') + 1) + "MVCOPY.$$$";
    const std::string& written = asInstaller ? temporary : to;
    int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    struct stat info;
    if (asInstaller && fstat(source, &info) != 0) return false;
    int target = open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = target >= 0;
    for (ssize_t got; ok && (got = read(source, buffer, sizeof buffer)) != 0;)
        ok = got > 0 && write(target, buffer, static_cast<size_t>(got)) == got;
    close(source);
    if (target >= 0 && close(target) != 0) ok = false;
    if (ok && asInstaller)
        ok = lstat(to.c_str(), &info) != 0 && rename(written.c_str(), to.c_str()) == 0;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool asInstaller = argc == 5 && std::string(argv[1]) == "--as-installer";
    if (argc != 4 && !asInstaller) {
        std::fprintf(stderr, "usage: rw_copy [--as-installer] LIST FROM TO\n");
        return 2;
    }
    char** args = argv + (asInstaller ? 1 : 0);
    std::vector<std::string> names;
    std::ifstream list(args[1]);
    for (std::string name; std::getline(list, name);)
        names.push_back(name.rfind("./", 0) == 0 ? name.substr(2) : name);
    for (int pass = 0; asInstaller && pass < 2; ++pass)
        for (const std::string& name : names)
            if (!Measure(std::string(args[2]) + "/" + name)) {
                std::fprintf(stderr, "rw_copy: cannot measure %s\n", name.c_str());
                return 1;
            }
    for (const std::string& name : names) {
        std::string to = std::string(args[3]) + "/" + name;
        if (!MakeParents(to) || !CopyOne(std::string(args[2]) + "/" + name, to, asInstaller)) {
            std::fprintf(stderr, "rw_copy: cannot copy %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}

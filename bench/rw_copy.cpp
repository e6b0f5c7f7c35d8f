// The floor for the installer's way of copying: each file read and written through one
// 32 KiB buffer with plain read(2)/write(2), as the install does, but with nothing else (no
// screens, no DOS names, no progress). `cp -r` copies inside the kernel (copy_file_range);
// the difference between the two is what copying through a program's own buffer costs.
//   rw_copy LIST FROM TO   (LIST: one relative file name a line)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

char buffer[32768];

bool MakeParents(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) return false;
    return true;
}

bool CopyOne(const std::string& from, const std::string& to) {
    int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    int target = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = target >= 0;
    for (ssize_t got; ok && (got = read(source, buffer, sizeof buffer)) != 0;)
        ok = got > 0 && write(target, buffer, static_cast<size_t>(got)) == got;
    close(source);
    if (target >= 0 && close(target) != 0) ok = false;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: rw_copy LIST FROM TO\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    std::string name;
    while (std::getline(list, name)) {
        if (name.rfind("./", 0) == 0) name.erase(0, 2);
        std::string to = std::string(argv[3]) + "/" + name;
        if (!MakeParents(to) || !CopyOne(std::string(argv[2]) + "/" + name, to)) {
            std::fprintf(stderr, "rw_copy: cannot copy %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}

// Writes an ISO 9660 image as the BIN of a MODE1/2352 CD track, with its CUE sheet, as CD
// ripping tools write them: each 2048-byte sector becomes a raw one of 2352 bytes (12 sync
// bytes, the address in BCD minutes, seconds and frames counted from a 150-frame pregap, mode 1,
// the data, and 288 bytes of error codes left zero, which readers of image files do not check).
//   morv_raw_bin IMAGE.iso OUT.bin   (writes OUT.cue beside OUT.bin)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kData = 2048;
constexpr size_t kRaw = 2352;
constexpr unsigned kPregapFrames = 150;
constexpr unsigned kFramesPerSecond = 75;

unsigned char Bcd(unsigned value) {
    return static_cast<unsigned char>((value / 10) << 4 | (value % 10));
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strlen(argv[2]) < 5 ||
        std::strcmp(argv[2] + std::strlen(argv[2]) - 4, ".bin") != 0) {
        std::fprintf(stderr, "usage: morv_raw_bin IMAGE.iso OUT.bin\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!in || !out) {
        std::fprintf(stderr, "morv_raw_bin: cannot open %s\n", in ? argv[2] : argv[1]);
        return 1;
    }
    std::vector<unsigned char> raw(kRaw);
    unsigned frame = kPregapFrames;
    for (;;) {
        std::memset(raw.data(), 0, kRaw);
        size_t got = std::fread(raw.data() + 16, 1, kData, in);
        if (got == 0) break;
        std::memset(raw.data() + 1, 0xFF, 10);
        raw[12] = Bcd(frame / kFramesPerSecond / 60);
        raw[13] = Bcd(frame / kFramesPerSecond % 60);
        raw[14] = Bcd(frame % kFramesPerSecond);
        raw[15] = 1;
        if (std::fwrite(raw.data(), 1, kRaw, out) != kRaw) {
            std::fprintf(stderr, "morv_raw_bin: cannot write %s\n", argv[2]);
            return 1;
        }
        ++frame;
    }
    std::fclose(in);
    if (std::fclose(out) != 0) return 1;
    std::string cue = std::string(argv[2], std::strlen(argv[2]) - 4) + ".cue";
    std::FILE* sheet = std::fopen(cue.c_str(), "w");
    if (!sheet) return 1;
    std::fprintf(sheet, "FILE \"%s\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n",
                 BaseName(argv[2]).c_str());
    return std::fclose(sheet) == 0 ? 0 : 1;
}

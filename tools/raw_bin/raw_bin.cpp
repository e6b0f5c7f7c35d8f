// Writes an ISO 9660 image as the BIN of a MODE1/2352 CD track, with its CUE sheet, as CD
// ripping tools write them: each 2048-byte sector becomes a raw one of 2352 bytes (12 sync
// bytes, the address in BCD minutes, seconds and frames counted from a 150-frame pregap, mode 1,
// the data, and 288 bytes of error codes left zero, which readers of image files do not check).
//   morv_raw_bin IMAGE.iso OUT.bin   (writes OUT.cue beside OUT.bin)
// Or, as Nero writes a disc at once: the ISO's sectors as they are (MODE1/2048), then an audio
// track of AUDIO_SECTORS sectors of noise after a 2-second gap, then the chunks that list the
// tracks (DAOX, END!) and the footer that leads to them (NER5 and the chunks' offset):
//   morv_raw_bin --nrg IMAGE.iso OUT.nrg AUDIO_SECTORS
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

void BigEndian(std::string* out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<char>(value >> (8 * i)));
}

int WriteNero(const char* isoPath, const char* outPath, unsigned long audioSectors) {
    std::FILE* in = std::fopen(isoPath, "rb");
    std::FILE* out = std::fopen(outPath, "wb");
    if (!in || !out) {
        std::fprintf(stderr, "morv_raw_bin: cannot open %s\n", in ? outPath : isoPath);
        return 1;
    }
    std::vector<char> buffer(1 << 16);
    uint64_t dataBytes = 0;
    for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
        std::fwrite(buffer.data(), 1, got, out);
        dataBytes += got;
    }
    std::fclose(in);
    uint64_t audioStart = dataBytes;
    uint64_t audioData = audioStart + kPregapFrames * kRaw;
    uint64_t audioEnd = audioData + audioSectors * kRaw;
    unsigned seed = 12345;
    for (uint64_t at = audioStart; at < audioEnd; ++at) {
        seed = seed * 1103515245 + 12345;
        std::fputc(static_cast<int>(seed >> 16 & 0xFF), out);
    }
    // DAOX: header (chunk size, UPC, a byte, TOC type, first and last track), then per track
    // ISRC, sector size, mode, three bytes, and the gap's, the data's and the end's offsets.
    std::string dao;
    BigEndian(&dao, 0, 4);
    dao.append(14, '\0');
    dao += std::string{'\0', '\0', 1, 2};
    struct Track {
        unsigned size, mode;
        uint64_t index0, index1, end;
    } tracks[] = {{2048, 0x00, 0, 0, dataBytes}, {2352, 0x07, audioStart, audioData, audioEnd}};
    for (const Track& track : tracks) {
        dao.append(12, '\0');
        BigEndian(&dao, track.size, 2);
        BigEndian(&dao, track.mode, 1);
        dao.append(3, '\0');
        BigEndian(&dao, track.index0, 8);
        BigEndian(&dao, track.index1, 8);
        BigEndian(&dao, track.end, 8);
    }
    std::string chunks = "DAOX";
    BigEndian(&chunks, dao.size(), 4);
    chunks += dao + "END!";
    BigEndian(&chunks, 0, 4);
    chunks += "NER5";
    BigEndian(&chunks, audioEnd, 8);
    std::fwrite(chunks.data(), 1, chunks.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--nrg") == 0)
        return WriteNero(argv[2], argv[3], std::strtoul(argv[4], nullptr, 10));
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

#include "platform/volumes/image_formats.h"

#include <cstdlib>
#include <map>

namespace {

std::string Trimmed(std::string_view text) {
    size_t start = text.find_first_not_of(" \t\r");
    size_t end = text.find_last_not_of(" \t\r");
    return start == std::string_view::npos ? std::string()
                                           : std::string(text.substr(start, end - start + 1));
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool Number(const std::string& text, long most, long* value) {
    if (text.empty() || text.size() > 9) return false;
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || n < 0 || n > most) return false;
    *value = n;
    return true;
}

}  // namespace

bool CloneCdLooksLike(std::string_view head) {
    size_t start = head.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos &&
           Upper(std::string(head.substr(start, 9))) == "[CLONECD]";
}

bool CloneCdSheet(std::string_view text, const std::string& image, CueSheet* sheet,
                  std::string* reason) {
    // The [TRACK n] sections, by number: MODE and the INDEX lines, in sectors of the .img.
    std::map<long, std::map<std::string, std::string>> tracks;
    long current = -1;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            std::string section = Upper(line.substr(1, line.size() - 2));
            long number;
            current = section.rfind("TRACK ", 0) == 0 &&
                              Number(Trimmed(section.substr(6)), 99, &number) && number > 0
                          ? number
                          : -1;
            if (current > 0) tracks[current];
            continue;
        }
        size_t equals = line.find('=');
        if (current > 0 && equals != std::string::npos)
            tracks[current][Upper(Trimmed(line.substr(0, equals)))] =
                Trimmed(line.substr(equals + 1));
    }
    *sheet = CueSheet{};
    sheet->files.push_back({image, "BINARY"});
    sheet->plain = true;
    for (auto& [number, keys] : tracks) {
        CueTrack track;
        track.number = static_cast<int>(number);
        long mode, index0 = -1, index1;
        if (!Number(keys["MODE"], 2, &mode)) {
            *reason = "its TRACK " + std::to_string(number) + " has no MODE 0, 1 or 2";
            return false;
        }
        if (!Number(keys["INDEX 1"], 100 * 60 * 75, &index1) ||
            (!keys["INDEX 0"].empty() && !Number(keys["INDEX 0"], index1, &index0))) {
            *reason = "its TRACK " + std::to_string(number) + " has no INDEX 1 address";
            return false;
        }
        const CueMode modes[] = {CueMode::kAudio, CueMode::kMode1_2352, CueMode::kMode2_2352};
        const char* texts[] = {"AUDIO", "MODE1/2352", "MODE2/2352"};
        track.mode = modes[mode];
        track.modeText = texts[mode];
        track.sectorBytes = 2352;
        track.index0 = index0;
        track.index1 = index1;
        sheet->tracks.push_back(track);
    }
    if (sheet->tracks.empty()) {
        *reason = "the CloneCD control file holds no track";
        return false;
    }
    return true;
}

bool AlcoholLooksLike(std::string_view head) {
    return head.substr(0, 16) == "MEDIA DESCRIPTOR";
}

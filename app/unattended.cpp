#include "app/unattended.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_main.h"
#include "app/completion.h"
#include "app/directory_screen.h"
#include "app/drive_screen.h"
#include "app/exits.h"
#include "app/install.h"
#include "app/messages.h"
#include "platform/dos/dos.h"

namespace {

struct LanguageName {
    const char* name;
    const char* code;
    LanguageId id;
};
constexpr LanguageName kLanguageNames[] = {
    {"english", "en", kEnglish}, {"french", "fr", kFrench},   {"german", "de", kGerman},
    {"spanish", "es", kSpanish}, {"italian", "it", kItalian},
};

bool SameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        if (x != *b) return false;
    }
    return *a == *b;
}

// The standard output's own kind, asked of DOS once: a terminal gets a bar drawn over itself,
// a file or a pipe a line now and then, which a log can keep.
bool OutputIsConsole() {
    uint16_t info = 0;
    return DosGetDeviceInfo(1, &info) == kDosOk && (info & kDosDeviceIsCharacter) &&
           (info & kDosDeviceConsoleOut);
}

constexpr uint32_t kBarCells = 40;
constexpr uint32_t kLineEvery = 10;  // percent

bool console = false;
int64_t lastShown = -1;  // the last percentage (console) or tenth (otherwise) written

void ReportProgress(uint32_t percent) {
    char text[128];
    if (console) {
        if (static_cast<int64_t>(percent) == lastShown) return;
        lastShown = percent;
        char bar[kBarCells + 1];
        uint32_t full = percent * kBarCells / 100;
        for (uint32_t i = 0; i < kBarCells; ++i) bar[i] = i < full ? '#' : '-';
        bar[kBarCells] = '\0';
        std::snprintf(text, sizeof text, "\r[%s] %3u%%", bar, percent);
        DosWriteText(text);
        return;
    }
    // A line for each tenth reached, so that a log reads 0%, 10%, ... 100% however large the
    // steps of the copy are.
    for (int64_t tenth = lastShown + 1; tenth <= percent / kLineEvery; ++tenth) {
        std::snprintf(text, sizeof text, "%u%%\n", static_cast<uint32_t>(tenth * kLineEvery));
        DosWriteText(text);
        lastShown = tenth;
    }
}

// The bar or the lines end at 100 %, whatever the last transfer showed (a list that measured
// short can leave the bar short of it).
void FinishProgress() {
    ReportProgress(100);
    if (console) DosWriteText("\n");
}

[[noreturn]] void Refuse(int status, const std::string& why) {
    std::string text = why;
    if (status == 1) text += std::string("\n") + Message(kMsgAborted);
    ExitProgram(status, text.c_str());
}

// The error dialog's words; the host's own cause, when it gave one, follows on stderr as after
// the window's install.
[[noreturn]] void Failed() {
    Refuse(1, std::string(Message(kMsgDirectoryError)) + " " + InstallPath);
}

}  // namespace

bool ParseLanguageName(const char* text, LanguageId* language) {
    for (const LanguageName& entry : kLanguageNames) {
        if (SameIgnoringCase(text, entry.name) || SameIgnoringCase(text, entry.code)) {
            *language = entry.id;
            return true;
        }
    }
    return false;
}

void AppUnattended(const UnattendedAnswers& answers) {
    TranslateMessages();
    AppInit();
    CurrentLanguage = answers.language;
    BuildDriveList();

    // The drive letter picks the drive, as the drive screen's list would; the field shows it
    // in upper case, the rest stays as typed.
    const char* destination = answers.destination;
    char letter = destination[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    int32_t drive = destination[0] != '\0' && destination[1] == ':' ? DriveIndexOf(letter) : -1;
    if (drive < 0) {
        Refuse(kUnattendedBadAnswer,
               std::string("The destination ") + destination +
                   " is not on a fixed drive: give one of the drives as C:\\DIRECTORY");
    }
    SelectedDrive = static_cast<uint32_t>(drive);
    if (std::strlen(destination) >= sizeof InstallPath) {
        Refuse(kUnattendedBadAnswer, std::string("The destination is too long"));
    }
    std::snprintf(InstallPath, sizeof InstallPath, "%c%s", letter, destination + 1);
    if (!FieldTakesPath(InstallPath)) {
        Refuse(kUnattendedBadAnswer,
               std::string("The destination ") + destination +
                   " is not a path the directory screen takes: \"C:\\\" and names of at most 8 "
                   "letters or digits between single backslashes, 34 characters at most");
    }

    RequiredBytes = MeasureRequiredBytes(CurrentLanguage);
    uint32_t requiredKB = RequiredKB(RequiredBytes);
    if (!DriveAccepts(drive, requiredKB)) {
        ComposeDriveList();
        char required[256];
        std::snprintf(required, sizeof required, "%s %uK\n", Message(kMsgSpaceRequired),
                      requiredKB);
        std::string line(DriveListText);
        // The list's line for this drive: "Drive C: 512000K Free".
        size_t start = 0;
        for (int32_t i = 0; i < drive && start != std::string::npos; ++i)
            start = line.find('\n', start) + 1;
        std::string driveLine = line.substr(start, line.find('\n', start) - start);
        Refuse(1, required + driveLine);
    }

    char heading[512];
    std::snprintf(heading, sizeof heading, "%s: %s\n", Message(kMsgInstalling), InstallPath);
    DosWriteText(heading);
    switch (PrepareInstallPlace(InstallPath)) {
        case InstallPlace::kExists:
            if (!answers.overwrite)
                Refuse(1, std::string(Message(kMsgOverwrite)) + " " + InstallPath +
                              "\n(--overwrite replaces it)");
            break;
        case InstallPlace::kFailed:
            Failed();
        case InstallPlace::kCreated:
            break;
    }

    console = OutputIsConsole();
    lastShown = -1;
    InstallProgressReport = ReportProgress;
    bool installed = RunInstall();
    InstallProgressReport = nullptr;
    if (!installed) {
        if (console) DosWriteText("\n");
        Failed();
    }
    FinishProgress();
    EnterInstallDirectory(InstallPath);
    ExitProgram(0, Message(kMsgInstallComplete));
}

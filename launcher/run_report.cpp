/*
 * Turns what a finished run left in shared state into the notes given once the window is gone.
 * RunReportLines reads the Recovered record, the install's completion and the host's last failure,
 * and makes lines from them. ReportRun joins those lines into a single notice.
 */
#include "launcher/run_report.h"

#include "app/install.h"
#include "launcher/notice.h"
#include "platform/dos/cp437.h"
#include "platform/dos/dos.h"

std::vector<std::string> RunReportLines(int status) {
    std::vector<std::string> lines;
    // Only the first kRecoveredNames files are named. If the count exceeds that by 2, a final line
    // says "and 2 more ...".
    uint32_t named = Recovered.count < kRecoveredNames ? Recovered.count : kRecoveredNames;
    for (uint32_t i = 0; i < named; ++i) {
        const RecoveredFile& file = Recovered.files[i];
        // The DOS path is converted from CP437 to UTF-8 for stderr and the box.
        std::string path = Cp437ToUtf8(file.path);
        lines.push_back(file.kind == RecoveredKind::kRestored
                            ? "the previous version of " + path +
                                  ", set aside by an interrupted installation, has its name back"
                            : "the previous version of " + path +
                                  ", set aside by an interrupted installation, is deleted: its "
                                  "new version had replaced it");
    }
    if (Recovered.count > named)
        lines.push_back("and " + std::to_string(Recovered.count - named) +
                        " more previous versions set aside by an interrupted installation");
    // The host's failure is told only for a failed, incomplete run that recorded one.
    if (status != 0 && !InstallComplete && !DosLastHostFailure().empty())
        lines.push_back("the installation failed " + DosLastHostFailure());
    return lines;
}

void ReportRun(int status) {
    std::vector<std::string> lines = RunReportLines(status);
    if (lines.empty()) return;
    // One notice: where it is a message box, one box.
    std::string text = lines.front();
    for (size_t i = 1; i < lines.size(); ++i) text += "\n" + lines[i];
    Notify(NoticeKind::kWarning, text);
}

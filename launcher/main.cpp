#include <cstdio>
#include <string>

#include "launcher/launch.h"
#include "launcher/notice.h"
#include "launcher/options.h"

int main(int argc, char** argv) {
    LaunchOptions options;
    std::string error;
    ParseOutcome outcome = ParseLaunchOptions(argc, argv, &options, &error);
    NoticeSetHeadless(options.headless);
    switch (outcome) {
        case ParseOutcome::kHelp:
            std::fputs(LaunchUsage(), stdout);
            return 0;
        case ParseOutcome::kVersion:
            std::fputs(LaunchVersion(), stdout);
            return 0;
        case ParseOutcome::kError:
            Notify(NoticeKind::kError, error);
            std::fputs("Try 'morvante-install --help'.\n", stderr);
            return 2;
        case ParseOutcome::kRun:
            break;
    }
    int status = Launch(options, &error);
    Notify(NoticeKind::kError, error);
    return status;
}

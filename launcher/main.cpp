#include <cstdio>
#include <string>

#include "launcher/launch.h"
#include "launcher/notice.h"
#include "launcher/options.h"
#include "launcher/uninstall.h"

int main(int argc, char** argv) {
    LaunchOptions options;
    std::string error;
    ParseOutcome outcome = ParseLaunchOptions(argc, argv, &options, &error);
    // A script reads stderr; only a run from a menu (the window, the uninstall action that asks)
    // may have nobody there.
    NoticeSetHeadless(options.headless || options.unattended ||
                      (options.uninstall && !options.ask));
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
    if (options.uninstall) return Uninstall(options.ask);
    int status = Launch(options, &error);
    Notify(NoticeKind::kError, error);
    return status;
}

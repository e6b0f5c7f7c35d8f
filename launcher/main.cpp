#include <cstdio>
#include <string>

#include "launcher/launch.h"
#include "launcher/options.h"
#include "launcher/uninstall.h"

int main(int argc, char** argv) {
    LaunchOptions options;
    std::string error;
    switch (ParseLaunchOptions(argc, argv, &options, &error)) {
        case ParseOutcome::kHelp:
            std::fputs(LaunchUsage(), stdout);
            return 0;
        case ParseOutcome::kVersion:
            std::fputs(LaunchVersion(), stdout);
            return 0;
        case ParseOutcome::kError:
            std::fprintf(stderr, "morvante-install: %s\nTry 'morvante-install --help'.\n",
                         error.c_str());
            return 2;
        case ParseOutcome::kRun:
            break;
    }
    if (options.uninstall) return Uninstall(options.ask);
    int status = Launch(options, &error);
    std::fprintf(stderr, "morvante-install: %s\n", error.c_str());
    return status;
}

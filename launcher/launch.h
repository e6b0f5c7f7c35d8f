// Setting the machine up from the launcher's options and starting the program on it.
#pragma once

#include <string>

#include "launcher/options.h"

// Whether the options can be run, judged from what is on disk without changing anything: a
// script for a headless run, a directory the pictures can be written to when one is named, the
// fixed drives' directories, a letter for the medium and a medium that holds the game. Launch
// checks this before it makes or opens anything.
bool CheckLaunchOptions(const LaunchOptions& options, std::string* error);

// Sets up the machine as the options say and starts the program. Returns only when the setup
// fails, with the status to exit with; `error` says why.
int Launch(const LaunchOptions& options, std::string* error);

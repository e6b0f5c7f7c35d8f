// What the launcher tells on stderr once the window is gone: what the install did with previous
// files an interrupted run had left aside, and, when the run ends without a completed install,
// the host's reason for the failure the error dialog could not name.
#pragma once

#include <string>
#include <vector>

// The lines to tell for a run that ends with `status`, each without its "morvante-install: "
// prefix or newline.
std::vector<std::string> RunReportLines(int status);

// Tells RunReportLines(status) as one notice (stderr, and a message box where nobody reads it).
void ReportRun(int status);

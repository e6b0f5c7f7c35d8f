// What the launcher tells the user outside the installer's window: its refusals and the notes it
// gives after the window has closed. They go to stderr; a desktop user, who started the
// installer from a menu or a file manager, never sees stderr, so when stderr is no terminal and a
// display is there they also appear in a message box.
#pragma once

#include <string>

enum class NoticeKind { kError, kWarning };

// No message box from here on (a headless run): stderr only.
void NoticeSetHeadless(bool headless);

// "morvante-install: MESSAGE" on stderr, and in a message box where nobody reads stderr. Waits
// for the box to be closed.
void Notify(NoticeKind kind, const std::string& message);

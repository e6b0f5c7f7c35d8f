// Taking the last completed installation off again, as its manifest records it.
#pragma once

// Removes, of what the manifest names, the files that are as the install left them (size and
// SHA-256), the directories it created once they are empty, the emulator's configuration, the
// menu entry and its icons, then the manifest. Files the player changed or added stay and are
// listed on standard output. Nothing the manifest does not name is touched: a manifest with an
// entry outside the install's drives or the places the hand-off writes (a ".." in a path) is
// refused whole, and a path that goes through a symbolic link is not followed. With `ask`, a
// message box asks first. Returns the exit status: 0 removed; 1 no install to remove, a manifest
// refused, or the answer No.
int Uninstall(bool ask);

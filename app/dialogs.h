// The two dialogs of the directory loop: whether to overwrite an existing directory, and the
// error shown when the directory cannot be created or written.
#pragma once

// Their texts in the chosen language; called once, right after the language screen.
void FillDialogTexts();

// True when the user chose to overwrite (Ok), false for Cancel.
bool RunOverwriteDialog();
void RunErrorDialog();

// The error panel's text: message 24, an empty line, message 25, each paragraph wrapped to fit
// inside the panel.
extern char ErrorDialogText[256];

// Composes a dialog in the BackBuffer exactly as it is shown (tests take pictures of them).
void ComposeOverwriteDialog();
void ComposeErrorDialog();

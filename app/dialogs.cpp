#include "app/dialogs.h"

#include <cstdio>
#include <string>

#include "app/messages.h"
#include "app/screen_cycle.h"
#include "app/widgets.h"
#include "app/wizard_state.h"
#include "gfx/surface.h"
#include "gfx/wrap.h"
#include "platform/services.h"

char ErrorDialogText[256];

namespace {

// Runs a composed dialog: present, fade the panels in, poll until a button answers, fade the
// panels out again. `trace` names the dialog in the trace the end-to-end tests wait on.
void RunComposed(const char* trace) {
    SelectScreen();
    PresentAll();
    FadeInPanels();
    MachineTrace(trace);
    AcceptFlag = 0;
    DeclineFlag = 0;
    while (!AcceptFlag && !DeclineFlag) PollWidgets();
    FadeToBackdrop();
}

}  // namespace

void FillDialogTexts() {
    // Messages 24 and 25 are wider than the panel (and the screen) in four languages: each
    // paragraph is wrapped as every other centred text is, so both show whole in the panel.
    std::string text = WrapText(Message(kMsgDirectoryError));
    text += "\n\n";
    text += WrapText(Message(kMsgReenterPath));
    std::snprintf(ErrorDialogText, sizeof ErrorDialogText, "%s", text.c_str());
    ErrorPanel.label = ErrorDialogText;
    ErrorOkButton.label = Message(kMsgOk);
    OverwriteYesButton.label = Message(kMsgOk);
    OverwriteNoButton.label = Message(kMsgCancel);
    OverwritePanel.label = Message(kMsgOverwrite);
}

void ComposeOverwriteDialog() {
    DrawScreenBackdrop();
    AddWidget(&OverwritePanel);
    AddWidget(&OverwriteYesButton);
    AddWidget(&OverwriteNoButton);
}

void ComposeErrorDialog() {
    DrawScreenBackdrop();
    AddWidget(&ErrorPanel);
    AddWidget(&ErrorOkButton);
}

bool RunOverwriteDialog() {
    FadeToBackdrop();
    ComposeOverwriteDialog();
    RunComposed("screen overwrite");
    return AcceptFlag != 0;
}

void RunErrorDialog() {
    FadeToBackdrop();
    ComposeErrorDialog();
    RunComposed("screen error");
}

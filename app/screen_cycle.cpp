#include "app/screen_cycle.h"

#include <cstdio>

#include "app/messages.h"
#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/palette.h"
#include "gfx/surface.h"
#include "gui/widget.h"
#include "platform/services.h"
#include "sys/timer.h"

namespace {

constexpr const char* kProductTitle = "Morvante";
constexpr uint8_t kSolidWhite = 23;
constexpr uint32_t kFadeSteps = 20;

}  // namespace

void DrawScreenBackdrop() {
    SelectBackBuffer();
    DrawImage(BackgroundImage, 0, 0);
    char title[128];
    std::snprintf(title, sizeof title, "%s %s", kProductTitle, Message(kMsgTitle));
    DrawTextCentred(160, 5, title, kSolidWhite);
    DrawTextCentred(160, 189, Message(kMsgCopyright), kSolidWhite);
    DrawTextCentred(160, 196, Message(kMsgRightsReserved), kSolidWhite);
    ClearWidgets();
}

void FadeToBackdrop() {
    StartFade(0, 256, BackdropPalette, kFadeSteps);
    WaitFade();
}

void FadeToBlack() {
    StartFade(0, 256, BlackPalette, kFadeSteps);
    WaitFade();
}

void FadeInPanels() {
    StartFade(0, 256, PanelPalette, kFadeSteps);
}

void WaitTicks(uint32_t ticks) {
    TickCount.store(0);
    while (TickCount.load() < ticks) MachineIdle();
}

/*
 * Shows a modal yes/no warning box through SDL and maps the id of the pressed button back to a
 * HostAnswer.
 */
#include "platform/host/message_box.h"

#include <SDL.h>

HostAnswer HostAskYesNo(const std::string& title, const std::string& text) {
    constexpr int kYes = 1, kNo = 0;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kNo, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYes, "Yes"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = SDL_arraysize(buttons);
    box.buttons = buttons;
    int pressed = kNo;
    // A box that cannot be shown at all gives kNoDisplay. Any returned id other than kYes reads as
    // No.
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return HostAnswer::kNoDisplay;
    return pressed == kYes ? HostAnswer::kYes : HostAnswer::kNo;
}

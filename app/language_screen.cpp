/*
 * Shows the language choice screen: five raised boxes, each with a flag and the language's name,
 * laid out from kChoices, and an Abort button. Each box has a hotspot widget whose callback
 * records the language and sets AcceptFlag. RunLanguageScreen polls the widgets until AcceptFlag
 * or DeclineFlag is set. The box positions in kChoices and the hand-written widget centres must be
 * changed together.
 */
#include "app/language_screen.h"

#include "app/exits.h"
#include "app/messages.h"
#include "app/screen_cycle.h"
#include "app/widgets.h"
#include "app/wizard_state.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/surface.h"
#include "platform/services.h"

namespace {

// Where each language's box, flag and name go.
struct LanguageChoice {
    LanguageId language;
    int sprite;
    // The hotspot centre is the box's left + 32 and top + 17; for example, English at 74,30 gives
    // 106,47.
    uint32_t boxLeft, boxTop;  // 64 x 34, exactly the hotspot's rectangle
    // nameY is boxTop + 34 + 6, so English gets 30 + 40 = 70, and nameX is the box's horizontal
    // centre.
    uint32_t nameX, nameY;     // centre of the name, 6 pixels below the box
    Widget* spot;
};

// clang-format off
const LanguageChoice kChoices[] = {
    {kEnglish, kSpriteFlagEnglish,  74,  30, 106,  70, &LangEnglishSpot},
    {kFrench,  kSpriteFlagFrench,  181,  30, 213,  70, &LangFrenchSpot},
    {kGerman,  kSpriteFlagGerman,   48, 100,  80, 140, &LangGermanSpot},
    {kSpanish, kSpriteFlagSpanish, 128, 100, 160, 140, &LangSpanishSpot},
    {kItalian, kSpriteFlagItalian, 208, 100, 240, 140, &LangItalianSpot},
};
// clang-format on

constexpr uint32_t kBoxWidth = 64, kBoxHeight = 34;

// Setting AcceptFlag is what ends RunLanguageScreen's polling loop.
void PickLanguage(LanguageId language) {
    CurrentLanguage = language;
    AcceptFlag = 1;
}

}  // namespace

void OnPickEnglish(uintptr_t) {
    PickLanguage(kEnglish);
}
void OnPickFrench(uintptr_t) {
    PickLanguage(kFrench);
}
void OnPickGerman(uintptr_t) {
    PickLanguage(kGerman);
}
void OnPickSpanish(uintptr_t) {
    PickLanguage(kSpanish);
}
void OnPickItalian(uintptr_t) {
    PickLanguage(kItalian);
}

// clang-format off
//                                      cx   cy   width height label    tint hover callback         hov kind arg
Widget LangAbortButton    {nullptr, nullptr, 160, 170,  70,  16, "Abort",  29, 28, AbortInstall,     0,  kWidgetFace,    0};
// These centres must stay in line with kChoices; a box moved without its hotspot would catch
// clicks in the wrong place.
Widget LangEnglishSpot    {nullptr, nullptr, 106,  47,  64,  34, nullptr,  29, 28, OnPickEnglish,    0,  kWidgetHotspot, 0};
Widget LangFrenchSpot     {nullptr, nullptr, 213,  47,  64,  34, nullptr,  29, 28, OnPickFrench,     0,  kWidgetHotspot, 0};
Widget LangGermanSpot     {nullptr, nullptr,  80, 117,  64,  34, nullptr,  29, 28, OnPickGerman,     0,  kWidgetHotspot, 0};
Widget LangSpanishSpot    {nullptr, nullptr, 160, 117,  64,  34, nullptr,  29, 28, OnPickSpanish,    0,  kWidgetHotspot, 0};
Widget LangItalianSpot    {nullptr, nullptr, 240, 117,  64,  34, nullptr,  29, 28, OnPickItalian,    0,  kWidgetHotspot, 0};
// clang-format on

void RunLanguageScreen() {
    // Replaces the static "Abort" with the text for the current language before the button is
    // drawn.
    LangAbortButton.label = Message(kMsgAbort);
    // No fade first: start-up has just faded to the backdrop.
    DrawScreenBackdrop();
    for (const LanguageChoice& choice : kChoices) {
        DrawRaisedBox(choice.boxLeft, choice.boxTop, kBoxWidth, kBoxHeight);
        // The 2-pixel offset keeps the flag inside the raised edge of the box.
        DrawSpriteTinted(SpriteTable[choice.sprite], choice.boxLeft + 2, choice.boxTop + 2);
        // Each name in its own language, whatever the current one is.
        DrawTextCentredTinted(choice.nameX, choice.nameY,
                              MessageIn(choice.language, choice.language), kTintWhite);
    }
    // Cleared before polling so that a flag left over from an earlier screen cannot end the loop
    // at once.
    AcceptFlag = 0;
    DeclineFlag = 0;
    AddWidget(&LangAbortButton);
    for (const LanguageChoice& choice : kChoices) AddWidget(choice.spot);
    SelectScreen();
    PresentAll();
    FadeInPanels();
    MachineTrace("screen language");
    while (!DeclineFlag && !AcceptFlag) PollWidgets();
    // Any language other than the first four, including one left unchanged when Abort ends the
    // loop, is traced as "picked italian".
    MachineTrace(CurrentLanguage == kEnglish   ? "picked english"
                 : CurrentLanguage == kFrench  ? "picked french"
                 : CurrentLanguage == kGerman  ? "picked german"
                 : CurrentLanguage == kSpanish ? "picked spanish"
                                               : "picked italian");
}

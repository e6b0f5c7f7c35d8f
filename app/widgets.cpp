#include "app/widgets.h"

#include "app/wizard_state.h"

void OnAccept(uintptr_t) {
    AcceptFlag = 1;
}
void OnDecline(uintptr_t) {
    DeclineFlag = 1;
}

namespace {

constexpr uint32_t W = 29;  // white
constexpr uint32_t R = 28;  // red
constexpr uint8_t F = kWidgetFace;

}  // namespace

// Labels are attached from the current language before each record is first drawn; the
// English initial labels are never shown.
// clang-format off
//                                      cx   cy   width height label    tint hover callback         hov kind arg
Widget ErrorPanel         {nullptr, nullptr, 160, 100, 300,  60, nullptr,  W, W, nullptr,          0,  F,   0};
Widget OverwritePanel     {nullptr, nullptr, 160, 100, 300,  60, nullptr,  W, W, nullptr,          0,  F,   0};
Widget ErrorOkButton      {nullptr, nullptr, 160, 170,  80,  16, "OK",     W, R, OnAccept,         0,  F,   0};
Widget OverwriteYesButton {nullptr, nullptr, 106, 170,  80,  16, "YES",    W, R, OnAccept,         0,  F,   0};
Widget OverwriteNoButton  {nullptr, nullptr, 212, 170,  80,  16, "NO",     W, R, OnDecline,        0,  F,   0};
// clang-format on

#include "gui/list_box.h"

#include <new>

#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/pointer.h"
#include "platform/services.h"
#include "sys/pool.h"
#include "sys/timer.h"

namespace {

constexpr int32_t kRowPitch = 9;
constexpr int32_t kRowHeight = 10;
constexpr int32_t kScrollColumn = 10;  // the scroll column's share of the width
constexpr uint32_t kLineBytes = 256;
constexpr uint32_t kLeftButton = 1;

// Auto-repeat of a held arrow, in ticks: TickCount must pass these, so the steps come 81 and
// then every 16 ticks apart.
constexpr uint32_t kFirstRepeat = 80;
constexpr uint32_t kNextRepeat = 15;

constexpr float kMinimumThumb = 6.0f;

ListBox* BoxOf(uintptr_t argument) {
    return reinterpret_cast<ListBox*>(argument);
}

bool LeftButtonDown() {
    return (GetMouseButtons() & kLeftButton) != 0;
}

uint32_t U(int32_t value) {
    return static_cast<uint32_t>(value);
}

int32_t Rows(const ListBox* box) {
    return static_cast<int32_t>(box->rows);
}

bool CanScrollUp(const ListBox* box) {
    return box->first > 0;
}

bool CanScrollDown(const ListBox* box) {
    return box->count > Rows(box) && box->count - Rows(box) > box->first;
}

void DrawUpArrow(const ListBox* box, int sprite) {
    DrawSpriteTinted(SpriteTable[sprite], U(box->left + box->width - 10), U(box->top + 1));
}

void DrawDownArrow(const ListBox* box, int sprite) {
    DrawSpriteTinted(SpriteTable[sprite], U(box->left + box->width - 10),
                     U(box->top + box->height - 10));
}

// Boxes under 24 pixels high (fewer than three rows) have no room for a track or a thumb; their
// negative sizes must not reach the primitives, which take them as huge unsigned ones.
void DrawTrack(const ListBox* box) {
    if (box->height <= 20) return;
    DrawSunkenBox(U(box->left + box->width - 11), U(box->top + 10), 11, U(box->height - 20));
}

// The pixels the thumb moves in, and the thumb's length there: rows / count of the track, at
// least kMinimumThumb and at most the track. An empty list (no fixed drive at all) gets a thumb
// that fills the track rather than a division by zero. Single precision throughout: the
// truncated pixel positions depend on it.
float TrackLength(const ListBox* box) {
    return static_cast<float>(box->height - 24);
}

float ThumbLength(const ListBox* box, float track) {
    float thumb = track;
    if (box->count > 0)
        thumb = static_cast<float>(box->rows) * track / static_cast<float>(box->count);
    if (thumb < kMinimumThumb) thumb = kMinimumThumb;
    if (thumb > track) thumb = track;
    return thumb;
}

// A hotspot of the box, from the pool; null when the pool has no room.
Widget* NewHotspot(ListBox* box, int32_t cx, int32_t cy, int32_t width, int32_t height,
                   WidgetCallback callback) {
    void* memory = PoolAlloc(sizeof(Widget));
    if (memory == nullptr) return nullptr;
    return ::new (memory) Widget{.prev = nullptr,
                                 .next = nullptr,
                                 .cx = cx,
                                 .cy = cy,
                                 .width = width,
                                 .height = height,
                                 .label = nullptr,
                                 .tint = kTintWhite,
                                 .hoverTint = kTintRed,
                                 .callback = callback,
                                 .hovered = 0,
                                 .kind = kWidgetHotspot,
                                 .callbackArg = reinterpret_cast<uintptr_t>(box)};
}

// All four or none: a box with only some of its hotspots would half work. Without them the box
// is still drawn; it just never reacts.
void MakeHotspots(ListBox* box) {
    const int32_t l = box->left, t = box->top, w = box->width, h = box->height;
    const int32_t scrollX = l + w - 5;
    box->areaSpot =
        NewHotspot(box, l + (w - kScrollColumn) / 2, t + h / 2, w - kScrollColumn, h, ListClick);
    box->upSpot = NewHotspot(box, scrollX, t + 5, 10, 10, ListScrollUp);
    box->downSpot = NewHotspot(box, scrollX, t + h - 5, 10, 10, ListScrollDown);
    box->trackSpot = NewHotspot(box, scrollX, t + h / 2, 10, h - 20, ListTrackDrag);
    Widget** spots[] = {&box->areaSpot, &box->upSpot, &box->downSpot, &box->trackSpot};
    bool complete = true;
    for (Widget** spot : spots) complete = complete && *spot != nullptr;
    if (complete) return;
    for (Widget** spot : spots) {
        PoolFree(*spot);
        *spot = nullptr;
    }
}

void AddIfMade(Widget* spot) {
    if (spot != nullptr) AddWidget(spot);
}

// One step of the list (-1 up, +1 down), redrawn; nothing when it cannot move that way.
void StepList(ListBox* box, int32_t step) {
    if (!(step < 0 ? CanScrollUp(box) : CanScrollDown(box))) return;
    box->first += step;
    HidePointer();
    DrawListRows(box);
    DrawListThumb(box);
    ShowPointer();
}

// Both arrows: one step at once, then the auto-repeat while the button is held, then the arrow
// drawn up again and the pointer put back where the press was. Unlike a face button the pointer
// keeps following the mouse meanwhile.
void ScrollWhileHeld(ListBox* box, int32_t step) {
    const bool up = step < 0;
    uint32_t delay = kFirstRepeat;
    TickCount = 0;
    int32_t px = 0, py = 0;
    GetPointerPosition(&px, &py);
    // No release is waited for here: while the button stays down, every poll comes back.
    if (!(up ? CanScrollUp(box) : CanScrollDown(box))) return;

    box->first += step;
    HidePointer();
    if (up)
        DrawUpArrow(box, kSpriteScrollUpPressed);
    else
        DrawDownArrow(box, kSpriteScrollDownPressed);
    DrawListRows(box);
    DrawListThumb(box);
    ShowPointer();

    // Button state and ticks change only at a service point, so every turn of a busy loop lets
    // one in; in a window it also sleeps there instead of spinning.
    while (LeftButtonDown()) {
        if (TickCount > delay) {
            delay = kNextRepeat;
            TickCount = 0;
            StepList(box, step);
        }
        MachineWaitForInput();
    }

    HidePointer();
    if (up)
        DrawUpArrow(box, kSpriteScrollUp);
    else
        DrawDownArrow(box, kSpriteScrollDown);
    SetPointerPosition(U(px), U(py));
    ShowPointer();
}

}  // namespace

void CreateListBox(ListBox* box) {
    int32_t rows = (box->height - 5) / kRowPitch;
    if (rows < 0) rows = 0;
    box->rows = U(rows);
    box->height = kRowPitch * rows + 5;
    // Compared as signed: a negative `selected` leaves the list at its top.
    box->first = 0;
    while (box->selected - box->first >= rows) ++box->first;

    MakeHotspots(box);

    const int32_t l = box->left, t = box->top, w = box->width, h = box->height;
    DrawTintFrame(U(l), U(t), U(w), U(h), kTintBlack);
    AddIfMade(box->areaSpot);
    DrawSunkenBox(U(l), U(t), U(w - kScrollColumn), U(h));
    AddIfMade(box->upSpot);
    DrawUpArrow(box, kSpriteScrollUp);
    AddIfMade(box->downSpot);
    DrawDownArrow(box, kSpriteScrollDown);
    AddIfMade(box->trackSpot);
    DrawTrack(box);
    DrawListThumb(box);
    DrawListRows(box);
}

void DrawListRows(const ListBox* box) {
    char line[kLineBytes];
    const char* next = box->items;
    for (int32_t skipped = 0; skipped < box->first && next != nullptr; ++skipped)
        next = CopyLine(next, line);
    for (int32_t r = 0; r < Rows(box); ++r) {
        // Past the end of the text CopyLine copies nothing: the row is empty.
        line[0] = 0;
        next = CopyLine(next, line);
        const int32_t rowTop = box->top + 2 + kRowPitch * r;
        DrawRaisedBox(U(box->left + 2), U(rowTop), U(box->width - 14), kRowHeight);
        const uint8_t tint = box->first + r == box->selected ? kTintRed : kTintWhite;
        DrawTextTinted(U(box->left + 5), U(rowTop + 2), line, tint);
    }
}

void DrawListThumb(const ListBox* box) {
    DrawTrack(box);
    const float track = TrackLength(box);
    if (track <= 0.0f) return;
    const float thumb = ThumbLength(box, track);
    float span = static_cast<float>(box->count - Rows(box));
    if (span < 1.0f) span = 1.0f;
    const float offset = (track - thumb) / span * static_cast<float>(box->first);
    const auto top = static_cast<int32_t>(offset + static_cast<float>(box->top) + 12.0f);
    DrawRaisedBox(U(box->left + box->width - 9), U(top), 7, U(static_cast<int32_t>(thumb)));
}

void ListClick(uintptr_t argument) {
    ListBox* box = BoxOf(argument);
    int32_t px = 0, py = 0;
    GetPointerPosition(&px, &py);
    // Truncation toward zero: the two pixel rows above row 0 belong to it.
    const int32_t row = (py - (box->top + 2)) / kRowPitch;
    if (row < 0 || row >= Rows(box)) return;
    const int32_t index = row + box->first;
    if (index >= box->count) return;

    box->selected = index;
    if (box->callback != nullptr) box->callback(box);
    HidePointer();
    DrawListRows(box);
    ShowPointer();

    // Swallow the rest of the press as a face button does: the pointer image stays put until
    // the release, then comes back where the press was.
    SetPointerVisibleFlag(0);
    while (LeftButtonDown()) MachineWaitForInput();
    SetPointerVisibleFlag(1);
    HidePointer();
    SetPointerPosition(U(px), U(py));
    ShowPointer();
}

void ListScrollUp(uintptr_t argument) {
    ScrollWhileHeld(BoxOf(argument), -1);
}

void ListScrollDown(uintptr_t argument) {
    ScrollWhileHeld(BoxOf(argument), +1);
}

void ListTrackDrag(uintptr_t argument) {
    ListBox* box = BoxOf(argument);
    const float track = TrackLength(box);
    // A box too low for a track has nothing to drag in. A list that fits its rows cannot move:
    // the clamping below keeps it at its top, whatever the thumb, and an empty list counts as
    // one item in the scale, so nothing divides by zero.
    if (!LeftButtonDown() || track <= 0.0f) return;
    const float count = box->count > 1 ? static_cast<float>(box->count) : 1.0f;
    const float thumb = ThumbLength(box, track);
    int32_t maxFirst = box->count - Rows(box);
    if (maxFirst < 0) maxFirst = 0;
    const float scale = count / track;
    const float half = thumb * 0.5f;

    int32_t lastY = -1;
    const Widget* spot = box->trackSpot;
    const int32_t trackTop = spot != nullptr ? spot->cy - spot->height / 2 : box->top + 10;
    // The pointer is read once more after the release is seen, so a motion that arrived together
    // with the release still counts.
    for (;;) {
        int32_t x = 0, y = 0;
        GetPointerPosition(&x, &y);
        if (y != lastY) {
            float v = (static_cast<float>(y - trackTop) - half) * scale;
            if (v < 0.0f) v = 0.0f;
            if (v > static_cast<float>(maxFirst)) v = static_cast<float>(maxFirst);
            const auto first = static_cast<int32_t>(v);
            if (first != box->first) {
                box->first = first;
                HidePointer();
                DrawListRows(box);
                DrawListThumb(box);
                ShowPointer();
            }
            lastY = y;
        }
        if (!LeftButtonDown()) return;
        MachineWaitForInput();
    }
}

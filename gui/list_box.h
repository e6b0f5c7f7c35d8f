// The list box: a sunken area with one raised row per visible item, the selected item in red,
// and a scroll column on its right (up arrow, track with a thumb, down arrow).
//
// It lives on the Widget machinery: CreateListBox draws the box and adds four invisible
// hotspots (item area, up arrow, down arrow, track) whose callbacks do the work. The callbacks
// run inside PollWidgets while the left button is down over them; they deal with the held
// button themselves (waiting for the release, auto-repeating, dragging) and redraw straight on
// the current DrawTarget, always between HidePointer and ShowPointer.
//
// Layout, for left L, top T, width W and height H:
//   item area  sunken box (L, T), W - 10 wide, H high
//   row r      raised box (L + 2, T + 2 + 9r), W - 14 wide, 10 high (neighbours share a pixel
//              row); its text at (L + 5, T + 4 + 9r)
//   up arrow   9 x 9 sprite at (L + W - 10, T + 1); down arrow at (L + W - 10, T + H - 10)
//   track      sunken box (L + W - 11, T + 10), 11 wide, H - 20 high; the thumb inside it is a
//              raised box 7 wide at x = L + W - 9
#pragma once

#include <cstdint>

#include "gui/widget.h"

struct ListBox {
    int32_t left;
    int32_t top;
    int32_t width;   // scroll column included
    int32_t height;  // rounded by CreateListBox to 9 x rows + 5
    int32_t count;
    int32_t first;     // the item shown in the top row
    int32_t selected;  // the item drawn in red
    // The items as one text in glyph codes, each ended by a line feed, the whole ended by 0.
    // Not owned. An item must be shorter than 256 bytes.
    const char* items;
    uint32_t rows;                   // visible rows, computed by CreateListBox
    void (*callback)(ListBox* box);  // run after a click has set `selected`; null for none
    // The four hotspots, taken from the memory pool by CreateListBox and never given back. All
    // null when the pool could not supply them: the box is then drawn but never reacts.
    Widget* areaSpot;
    Widget* upSpot;
    Widget* downSpot;
    Widget* trackSpot;
};

// Given left, top, width, height, count, selected, items and callback: computes rows (rounding
// height), makes `first` the smallest value that shows `selected`, draws the whole box into the
// current DrawTarget and adds its four hotspots to the WidgetList. It does not hide the pointer:
// it is meant for composing a screen in the BackBuffer. Each call takes four new hotspots.
void CreateListBox(ListBox* box);

// The visible rows, from item `first` on; rows past the last item are empty boxes.
void DrawListRows(const ListBox* box);
// The track and its thumb. The thumb's length shows rows / count of the track, its position
// first / (count - rows) of the rest.
void DrawListThumb(const ListBox* box);

// The hotspot callbacks; `argument` is the ListBox's address.
// Selects the item under the pointer, runs the box's callback, redraws and waits for the release.
void ListClick(uintptr_t argument);
// One item up or down at once, then, while the button is held, another after 81 ticks and one
// every 16 ticks after that. Return at once, drawing nothing, when the list cannot move.
void ListScrollUp(uintptr_t argument);
void ListScrollDown(uintptr_t argument);
// While the button is held, maps the pointer's y in the track to `first`.
void ListTrackDrag(uintptr_t argument);

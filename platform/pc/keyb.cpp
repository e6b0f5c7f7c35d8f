/*
 * Emulates KEYB's presence: KeybLoad records the layout, writes its two letters into a fixed
 * real-mode data segment and hooks INT 2Fh, whose handler answers the AD80h installation check
 * only for non-US layouts. KeybReset returns to US and removes the hook.
 */
#include "platform/pc/keyb.h"

#include <cstring>

#include "platform/pc/real_mode.h"

namespace {

constexpr uint16_t kKeybDataSegment = 0x0C00;
constexpr uint16_t kMultiplexKeyb = 0xAD80;

KeyboardLayout loaded = KeyboardLayout::kUs;

void MultiplexService(RealModeRegisters& regs) {
    // Only AX is compared, so the upper bits of EAX are ignored; a US layout leaves the registers
    // as they were, as if no driver answered.
    if ((regs.eax & 0xFFFF) != kMultiplexKeyb || loaded == KeyboardLayout::kUs) return;
    regs.eax = (regs.eax & 0xFFFFFF00u) | 0xFF;
    regs.es = kKeybDataSegment;
    regs.edi = 0;
}

const char* LetterPair(KeyboardLayout layout) {
    switch (layout) {
        case KeyboardLayout::kGb:
            return "UK";
        case KeyboardLayout::kFr:
            return "FR";
        case KeyboardLayout::kDe:
            return "GR";
        case KeyboardLayout::kEs:
            return "SP";
        case KeyboardLayout::kIt:
            return "IT";
        case KeyboardLayout::kUs:
            break;
    }
    return "US";
}

}  // namespace

void KeybLoad(KeyboardLayout layout) {
    loaded = layout;
    const char* letters = LetterPair(layout);
    // Bytes 16h and 17h of segment 0C00h, where ES:DI points in the reply; for kDe this writes 'G'
    // then 'R'.
    uint8_t* data = RealModePointer(kKeybDataSegment, 0);
    data[0x16] = static_cast<uint8_t>(letters[0]);
    data[0x17] = static_cast<uint8_t>(letters[1]);
    RealModeInstallService(0x2F, MultiplexService);
}

KeyboardLayout KeybLayout() {
    return loaded;
}

bool KeybParseLayout(const char* name, KeyboardLayout* layout) {
    static const struct {
        const char* name;
        KeyboardLayout layout;
    } kNames[] = {{"us", KeyboardLayout::kUs}, {"gb", KeyboardLayout::kGb},
                  {"uk", KeyboardLayout::kGb}, {"fr", KeyboardLayout::kFr},
                  {"de", KeyboardLayout::kDe}, {"es", KeyboardLayout::kEs},
                  {"it", KeyboardLayout::kIt}};
    for (const auto& entry : kNames) {
        // Exact, case-sensitive match, so "US" or "Gb" is refused.
        if (std::strcmp(entry.name, name) == 0) {
            *layout = entry.layout;
            return true;
        }
    }
    return false;
}

void KeybReset() {
    loaded = KeyboardLayout::kUs;
    RealModeRemoveService(0x2F);
}

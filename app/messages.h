// The installer's texts in five languages, fetched by message number.
#pragma once

#include <cstdint>

#include "app/wizard_state.h"

// Index 0..29 into a MessageTable.
using MessageId = int32_t;

constexpr MessageId kMsgNameEnglish = 0;  // Each language's name, as the language screen
constexpr MessageId kMsgNameFrench = 1;   // shows it: message n of language n.
constexpr MessageId kMsgNameGerman = 2;
constexpr MessageId kMsgNameSpanish = 3;
constexpr MessageId kMsgNameItalian = 4;
constexpr MessageId kMsgOk = 5;
constexpr MessageId kMsgAbort = 6;
constexpr MessageId kMsgNoMouse = 7;       // Printed from the English table only.
constexpr MessageId kMsgFileNotFound = 8;  // Kept in every table; no screen shows it.
constexpr MessageId kMsgDrive = 9;
constexpr MessageId kMsgFree = 10;
constexpr MessageId kMsgTitle = 11;
constexpr MessageId kMsgCopyright = 12;
constexpr MessageId kMsgRightsReserved = 13;
constexpr MessageId kMsgAborted = 14;
constexpr MessageId kMsgSelectDrive = 15;
constexpr MessageId kMsgSpaceRequired = 16;
constexpr MessageId kMsgWillBeInstalled = 17;
constexpr MessageId kMsgToDirectory = 18;
constexpr MessageId kMsgInstallComplete = 19;
constexpr MessageId kMsgClickOk = 20;
constexpr MessageId kMsgProceedToSetup = 21;
constexpr MessageId kMsgInstalling = 22;
constexpr MessageId kMsgPleaseWait = 23;
constexpr MessageId kMsgDirectoryError = 24;
constexpr MessageId kMsgReenterPath = 25;
constexpr MessageId kMsgReselectDrive = 26;
constexpr MessageId kMsgInstall = 27;
constexpr MessageId kMsgOverwrite = 28;
constexpr MessageId kMsgCancel = 29;
constexpr int kMessageCount = 30;

// Slots 0..29 hold one language's messages; slot 30 is null and ends the table. The texts
// are writable because TranslateMessages rewrites them in place. A text may be shared by
// two slots or two tables.
using MessageTable = char * [kMessageCount + 1];

// Indexed by LanguageId.
extern MessageTable* const MessageTables[kLanguageCount];

// Stored code -> font code (code page 437 shapes, glyphs 32..191). Every result is below
// C0h and maps to itself, so translating a text twice is harmless.
extern const uint8_t GlyphTranslation[256];

// The message in CurrentLanguage. No range check: callers pass one of the constants above.
const char* Message(MessageId id);

// The message in `language`, whatever CurrentLanguage is.
const char* MessageIn(MessageId id, LanguageId language);

// Turns every stored text into font codes. Run once at start-up, before any text is drawn
// or printed.
void TranslateMessages();

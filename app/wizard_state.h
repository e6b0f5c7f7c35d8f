// State the wizard's screens share. One instance each, for the whole run.
#pragma once

#include <cstdint>

// 0 English, 1 French, 2 German, 3 Spanish, 4 Italian.
using LanguageId = int32_t;
constexpr LanguageId kEnglish = 0;
constexpr LanguageId kFrench = 1;
constexpr LanguageId kGerman = 2;
constexpr LanguageId kSpanish = 3;
constexpr LanguageId kItalian = 4;
constexpr int kLanguageCount = 5;

extern LanguageId CurrentLanguage;
extern char InstallPath[256];
extern uint32_t SelectedDrive;
extern uint8_t AcceptFlag;
extern uint8_t DeclineFlag;
extern uint8_t ReselectFlag;

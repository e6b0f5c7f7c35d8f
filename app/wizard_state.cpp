#include "app/wizard_state.h"

LanguageId CurrentLanguage = kEnglish;
char InstallPath[256] = {};
uint32_t SelectedDrive = 0;
uint8_t AcceptFlag = 0;
uint8_t DeclineFlag = 0;
uint8_t ReselectFlag = 0;

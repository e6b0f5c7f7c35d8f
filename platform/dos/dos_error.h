// The error codes of the DOS services (AX with carry set); kDosOk stands for carry clear.
#pragma once

#include <cstdint>

enum DosError : uint16_t {
    kDosOk = 0x00,
    kDosInvalidFunction = 0x01,
    kDosFileNotFound = 0x02,
    kDosPathNotFound = 0x03,
    kDosTooManyOpenFiles = 0x04,
    kDosAccessDenied = 0x05,
    kDosInvalidHandle = 0x06,
    kDosInvalidAccess = 0x0C,
    kDosInvalidDrive = 0x0F,
    kDosNotSameDevice = 0x11,
    kDosNoMoreFiles = 0x12,
    kDosSeekError = 0x19,
    kDosGeneralFailure = 0x1F,
};

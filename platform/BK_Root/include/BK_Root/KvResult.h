// Result codes of the platform. Any 32-bit value may travel as a KvResult; the named ones are
// those the platform itself raises.
#pragma once

#include <cstdint>

enum KvResult : int32_t {
    eOk = 0,
    eMakeMeProxy = 1,
    eNotImplementedYet = 3,
    eNotApplicable = 4,
    eInvalidInput = 5,
    eOutOfMemory = 9,
    eNoInterface = 10,
    eBufferTooSmall = 11,
    eInvalidOpenState = 12,
    eNullObjectPointer = 20,
    eKeyNotFound = 26,
    eDuplicateKey = 27,
    eInvalidIndex = 28,
    eInvalidKey = 38,
    eWrongObjectType = 39,
    eUnexpectedEof = 46,
    eFileExists = 47,
    eCantOpenFile = 48,
    eFileWriteError = 50,
    eNoFileName = 51,
    eFileAccessErr = 53,
    eFileInternalErr = 55,
    eFileNotFound = 57,
    eNotThatKindOfClass = 63,
    eNotInitializedYet = 255,
    eAlreadyRegistered = 313,
    eSharingViolation = 336,
    eBadEnumText = 464,
    eCantSetEnvVar = 466,
    /// A KvError made from a text carries this code.
    eExtendedError = 900,
};

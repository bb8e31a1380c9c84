// The library's last-error integer: one process-wide value that a failing
// library operation leaves behind for its caller to read.
#pragma once

#include "platform/basetypes.h"

// Codes the library and the game leave in the last error.
enum GSErrorCode : i32 {
    GSERR_NONE = 0,
    GSERR_NO_PATH = 1,              // a resource has no file path
    GSERR_BAD_FILE = 2,             // not a file of the expected kind, or a missing chunk
    GSERR_WRITE = 4,                // a write failed
    GSERR_NAME_TABLE_FULL = 5,      // every name-table domain is in use
    GSERR_ID_TAKEN = 6,             // the id holds another text
    GSERR_NO_SECOND_READER = 8,     // no second bitmap reader is tried
    GSERR_BITMAP_INDEX = 10,        // bitmap index out of range
    GSERR_BAD_BUTTON_TYPE = 11,     // a button type that does not exist
    GSERR_INTERFACE_VERSION = 12,   // interface file version too new
    GSERR_SOUND_RANGE = 13,         // sound id range already served
    GSERR_NO_SOUND_DEVICE = 15,     // no sound device
};

void SetLastErr(i32 code);
i32 GetLastErr();

// The string interface of the Media Control Interface (winmm), as far as the
// program uses it: the MIDI sequencer. Commands are words separated by
// blanks; a word may be enclosed in double quotes (to hold blanks). The
// device type understood is "sequencer", opened alone or with a Standard
// MIDI File as "sequencer!<file>":
//   open sequencer[!file] [alias name]
//   play name [from ms]      starts the file (from its start, or ms into it)
//   stop name                stops it (the position is kept)
//   status name mode         "playing" or "stopped"
//   close name | close all
// Keywords and names are compared without regard to case. Files are read by
// platform/mm/smf.h and rendered by FluidSynth with a General MIDI SoundFont
// into the software mix (platform/audio/mixer.h); without a SoundFont the
// sequencer still keeps time on timeGetTime and says so once on stderr.
// Window thread only.
#pragma once

#include "platform/mm/mmresult.h"
#include "platform/win/types.h"

namespace win {

using MCIERROR = DWORD;

inline constexpr MCIERROR MCIERR_BASE = 256;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = MCIERR_BASE + 3;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
inline constexpr MCIERROR MCIERR_DEVICE_OPEN = MCIERR_BASE + 9;
inline constexpr MCIERROR MCIERR_MISSING_COMMAND_STRING = MCIERR_BASE + 11;
inline constexpr MCIERROR MCIERR_PARAM_OVERFLOW = MCIERR_BASE + 12;
inline constexpr MCIERROR MCIERR_MISSING_STRING_ARGUMENT = MCIERR_BASE + 13;
inline constexpr MCIERROR MCIERR_BAD_INTEGER = MCIERR_BASE + 14;
inline constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 17;
inline constexpr MCIERROR MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
inline constexpr MCIERROR MCIERR_OUTOFRANGE = MCIERR_BASE + 26;
inline constexpr MCIERROR MCIERR_DUPLICATE_ALIAS = MCIERR_BASE + 33;
inline constexpr MCIERROR MCIERR_MISSING_DEVICE_NAME = MCIERR_BASE + 36;
inline constexpr MCIERROR MCIERR_NO_CLOSING_QUOTE = MCIERR_BASE + 38;
inline constexpr MCIERROR MCIERR_INVALID_FILE = MCIERR_BASE + 40;
inline constexpr MCIERROR MCIERR_NONAPPLICABLE_FUNCTION = MCIERR_BASE + 46;
inline constexpr MCIERROR MCIERR_FILENAME_REQUIRED = MCIERR_BASE + 48;
inline constexpr MCIERROR MCIERR_SEQ_PORT_INUSE = MCIERR_BASE + 81;

// Carries out one command; 0 on success, else an MCIERR_ code. The answer
// (status only; an empty string for the others) goes to returnString when it
// is not null: MCIERR_PARAM_OVERFLOW when it does not fit returnLength
// characters with its NUL. No callback window is supported (it is ignored).
// A second file cannot be open while one is (MCIERR_SEQ_PORT_INUSE).
MCIERROR mciSendStringA(LPCSTR command, LPSTR returnString, UINT returnLength, HWND callback);
inline MCIERROR mciSendString(LPCSTR command, LPSTR returnString, UINT returnLength, HWND callback) {
    return mciSendStringA(command, returnString, returnLength, callback);
}

}  // namespace win

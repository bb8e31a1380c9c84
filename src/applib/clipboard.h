// The clipboard as a file. GSClipboard is a chunk file over the temporary
// file "Gearset.cbd" in the user's private temporary directory (GetTempPathA):
// opening it for reading first copies the clipboard's data of a named format
// into that file; closing it after writing puts the file's contents on the
// clipboard. The drawn text-entry widget cuts, copies and pastes through it.
//
// The format "Text" (any letter case) is the standard text format, held on
// the clipboard as plain NUL-terminated text; any other name is registered as
// a clipboard format of its own, whose data is a block of a u32 length
// followed by that many bytes.
#pragma once

#include <cstdio>

#include "base/gsbfile.h"
#include "platform/win/types.h"

inline constexpr char CLIPBOARD_FILE_NAME[] = "Gearset.cbd";
inline constexpr char CLIPBOARD_TEXT_EXTENSION[] = ".cbt";  // the text side file's
inline constexpr char CLIPBOARD_TEXT_FORMAT[] = "Text";
inline constexpr u32 CLIPBOARD_FORMAT_SIZE = 80;     // the format name's field, NUL included
inline constexpr u32 CLIPBOARD_TEMP_PATH_SIZE = 300;  // the temporary directory, NUL included

class GSClipboard : public GSBFile {
public:
    GSClipboard() = default;
    ~GSClipboard() override;  // closes a text side file still open, then the file

    // Opens the clipboard file with the mode. A mode without 'r' (either
    // case) writes; otherwise the clipboard's data of the format is copied
    // into the file first. False for a null mode, when the clipboard cannot
    // be opened, holds no data of the format or the file cannot be made, and
    // when the file cannot be opened with the mode.
    bool Open(const char* mode, const char* formatName);
    // Closes the file; after writing, puts its contents on the clipboard as
    // the format (and, with a text side file, the contents of the ".cbt" file
    // beside it as text). 0 when the data was placed, -1 when it was not (the
    // clipboard could not be opened, the file was missing, no block could be
    // had); after reading, the file's close result. The clipboard file is
    // deleted either way.
    i32 Close();

    // The clipboard file's program path ("<temporary directory>Gearset.cbd")
    // into out (CLIPBOARD_TEMP_PATH_SIZE + the name's length); false when
    // the temporary directory cannot be had.
    static bool GetFilePath(char* out);

    bool writing = false;                       // the open mode holds no 'r'
    char format[CLIPBOARD_FORMAT_SIZE] = {};    // zero-filled at each open
    // An additional text file whose path is the clipboard file's with the
    // extension ".cbt"; owned once set (closed by Close, Open and the
    // destructor). Cleared at open.
    std::FILE* textSideFile = nullptr;

private:
    // The clipboard format of the format name: CF_TEXT for "Text", else the
    // registered format (0 when it cannot be registered).
    win::UINT FormatId() const;
    bool IsText() const;
    void CloseTextSideFile();
};

// The longest path GetFilePath writes, NUL included.
inline constexpr u32 CLIPBOARD_FILE_PATH_SIZE = CLIPBOARD_TEMP_PATH_SIZE + sizeof CLIPBOARD_FILE_NAME;

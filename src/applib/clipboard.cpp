/*
 * Carries clipboard data through a file in the temporary directory, so that callers can use
 * ordinary file calls on it. Opening for reading copies the clipboard into the file and then opens
 * that copy; opening for writing just opens the file, and Close moves its contents to the
 * clipboard. Open stores the direction and the format name, and Close relies on both. If a text
 * side file is open when writing ends, its contents are added as plain text beside the main
 * format.
 */
#include "applib/clipboard.h"

#include <cstring>

#include "applib/app.h"
#include "base/paths.h"
#include "base/strings.h"
#include "platform/win/user_clipboard.h"
#include "platform/win/global.h"
#include "platform/win/kernel.h"

namespace {

// The whole of a file into a new clipboard block: a text block holds the
// bytes (and a NUL after them, as blocks come zero-filled), a block of a
// registered format the u32 count of the bytes first. Null when the file
// cannot be opened or no block can be had.
win::HGLOBAL ReadIntoBlock(const char* path, bool text) {
    GSFile file;
    if (!file.Open(path, "rb")) return nullptr;
    const i32 length = file.Seek(0, 2);
    file.Seek(0, 0);
    if (length < 0) return nullptr;
    const u32 bytes = static_cast<u32>(length);
    // The 4 extra bytes hold the count in a registered format, and in a text block they are the
    // zeros that end the string.
    win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_DDESHARE, win::SIZE_T{bytes} + 4);
    auto* p = block ? static_cast<u8*>(win::GlobalLock(block)) : nullptr;
    if (!p) {
        if (block) win::GlobalFree(block);
        return nullptr;
    }
    if (text) {
        file.Read(p, bytes);
    } else {
        // The count is what was really read, not the file length, stored low byte first: 300 bytes
        // give 44, 1, 0, 0.
        const u32 got = file.Read(p + 4, bytes);
        p[0] = static_cast<u8>(got);
        p[1] = static_cast<u8>(got >> 8);
        p[2] = static_cast<u8>(got >> 16);
        p[3] = static_cast<u8>(got >> 24);
    }
    file.Close();
    win::GlobalUnlock(block);
    return block;
}

// Puts a block on the open clipboard; the block is freed when it is not taken.
bool Place(win::UINT format, win::HGLOBAL block) {
    // Once taken, the block belongs to the system and must not be freed or used here.
    if (win::SetClipboardData(format, block)) return true;
    win::GlobalFree(block);
    return false;
}

}  // namespace

GSClipboard::~GSClipboard() { CloseTextSideFile(); }

bool GSClipboard::GetFilePath(char* out) {
    if (!out) return false;
    char dir[CLIPBOARD_TEMP_PATH_SIZE];
    const win::DWORD n = win::GetTempPathA(CLIPBOARD_TEMP_PATH_SIZE, dir);
    // When the buffer is too small, GetTempPathA returns the size it needs, so a result that large
    // means dir holds no path.
    if (n == 0 || n >= CLIPBOARD_TEMP_PATH_SIZE) return false;
    StrCopy(StrCopy(out, dir), CLIPBOARD_FILE_NAME);
    return true;
}

bool GSClipboard::IsText() const { return StrICompare(format, CLIPBOARD_TEXT_FORMAT) == 0; }

win::UINT GSClipboard::FormatId() const {
    // Registering a name again yields the same id, so Open and Close can each ask for it.
    return IsText() ? win::CF_TEXT : win::RegisterClipboardFormatA(format);
}

void GSClipboard::CloseTextSideFile() {
    if (textSideFile) std::fclose(textSideFile);
    textSideFile = nullptr;
}

bool GSClipboard::Open(const char* mode, const char* formatName) {
    if (!mode) return false;
    char path[CLIPBOARD_FILE_PATH_SIZE];
    if (!GetFilePath(path)) return false;

    // A mode without an r in either case counts as writing; r+ counts as reading, so Close then
    // leaves the clipboard alone.
    writing = !StrIFindChar(mode, 'r');
    CloseTextSideFile();
    std::memset(format, 0, sizeof format);
    StrNCopy(format, formatName, CLIPBOARD_FORMAT_SIZE - 1);

    if (!writing) {
        if (!win::OpenClipboard(gApp.mainWindow)) return false;
        const win::UINT id = FormatId();
        win::HANDLE data = id ? win::GetClipboardData(id) : nullptr;
        const auto* p = data ? static_cast<const u8*>(win::GlobalLock(data)) : nullptr;
        if (!p) {
            win::CloseClipboard();
            return false;
        }
        GSFile file;
        if (!file.Open(path, "wb")) {
            win::GlobalUnlock(data);
            win::CloseClipboard();
            return false;
        }
        if (id == win::CF_TEXT) {
            file.WriteString(reinterpret_cast<const char*>(p), 0);
        } else {
            // The stored length counts only the bytes the block really holds.
            const win::SIZE_T size = win::GlobalSize(data);
            // GlobalSize may be more than was asked for, so the smaller number wins: a 12-byte
            // block has 8 data bytes, of which a stored 5 writes 5 and a stored 20 writes 8.
            const u32 present = size >= 4 ? static_cast<u32>(size - 4) : 0;
            if (present > 0) {
                const u32 stored = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
                file.Write(p + 4, stored < present ? stored : present);
            }
        }
        file.Close();
        win::GlobalUnlock(data);
        win::CloseClipboard();
    }
    return GSFile::Open(path, mode);
}

i32 GSClipboard::Close() {
    // The file has to be closed first, as ReadIntoBlock opens it again by its path.
    i32 result = GSFile::Close();
    char path[CLIPBOARD_FILE_PATH_SIZE];
    const bool havePath = GetFilePath(path);
    bool clipboardOpen = false;

    if (writing) {
        result = -1;
        if (havePath && win::OpenClipboard(gApp.mainWindow)) {
            clipboardOpen = true;
            const win::UINT id = FormatId();
            if (win::HGLOBAL block = id ? ReadIntoBlock(path, id == win::CF_TEXT) : nullptr) {
                // Emptied only once the new block is ready, so a failed read leaves the old
                // contents in place.
                win::EmptyClipboard();
                if (Place(id, block)) result = 0;
            }
        }
    }

    if (textSideFile) {
        CloseTextSideFile();
        if (clipboardOpen && havePath) {
            char sidePath[CLIPBOARD_FILE_PATH_SIZE];
            StrCopy(sidePath, path);
            StrCopy(GetExtensionPart(sidePath), CLIPBOARD_TEXT_EXTENSION);
            // The clipboard is not emptied again, so the text joins the block placed above.
            if (win::HGLOBAL block = ReadIntoBlock(sidePath, true)) Place(win::CF_TEXT, block);
        }
    }

    if (clipboardOpen) win::CloseClipboard();
    if (havePath) RemoveFile(path);
    return result;
}

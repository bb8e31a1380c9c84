/*
 * Keeps clipboard data as global memory blocks, one per format, and shares text with the host as
 * UTF-8. Opening the clipboard gates the calls that empty, set and get data; registering a format
 * needs no opening. Text set by the program is converted and passed to the host, and reading text
 * starts from the host's current text, so a copy made elsewhere replaces the program's block. The
 * clipboard owns the blocks it holds and frees them when they are replaced, emptied or reset.
 */
#include "platform/win/user_clipboard.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/host/host_headless.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"

namespace win {

namespace {

constexpr std::size_t kLongestFormatName = 255;
constexpr UINT kLastRegistered = 0xFFFF;

struct Clipboard {
    bool open = false;
    // May be null while open is true, since a caller can open without a window; hence the separate
    // flag.
    HWND opener = nullptr;
    std::map<UINT, HGLOBAL> blocks;  // every format but CF_TEXT
    // The CF_TEXT block of the moment (handed over by the program or made
    // from the host's text), the host text it stands for, and whether it
    // holds a NUL (only such a block is handed out).
    HGLOBAL text = nullptr;
    // Compared with the host's text on each read to tell whether the block is still current.
    std::string textSource;
    bool textTerminated = false;
    // The index is the format's number, so entries must keep their places.
    std::vector<std::string> registered;  // format CF_REGISTERED_FIRST + index
};

Clipboard& TheClipboard() {
    static Clipboard* clipboard = new Clipboard;  // never destroyed, like the heap it refers to
    return *clipboard;
}

bool NeedOpen(const Clipboard& clipboard) {
    if (clipboard.open) return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

// The three text fields change together; a leftover source or flag would describe a block that is
// gone.
void FreeText(Clipboard& clipboard) {
    if (clipboard.text) GlobalFree(clipboard.text);
    clipboard.text = nullptr;
    clipboard.textSource.clear();
    clipboard.textTerminated = false;
}

void FreeAll(Clipboard& clipboard) {
    for (auto& [format, block] : clipboard.blocks) GlobalFree(block);
    clipboard.blocks.clear();
    FreeText(clipboard);
}

// ---- Windows-1252 and UTF-8 ------------------------------------------------------
// Code points of the bytes 0x80..0x9F; the five bytes Windows-1252 leaves
// undefined stand for the control characters of the same number.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t FromWindows1252(unsigned char c) {
    return (c >= 0x80 && c < 0xA0) ? kHighControls[c - 0x80] : c;
}

// Reverse of FromWindows1252: U+20AC is found at index 0 and gives 0x80. Characters without a byte
// become '?'.
char ToWindows1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (unsigned i = 0; i < 32; ++i)
        if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

// Three bytes are enough, as the input comes from FromWindows1252 and stays below 0x10000. U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The program's text (up to a NUL or the end of the bytes) as UTF-8.
std::string Utf8FromProgram(const unsigned char* bytes, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size && bytes[i] != 0; ++i) AppendUtf8(out, FromWindows1252(bytes[i]));
    return out;
}

// UTF-8 (up to its first NUL) as the program's text; a malformed sequence
// counts as one character without a Windows-1252 form.
std::string ProgramFromUtf8(const std::string& utf8) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n && s[i] != 0) {
        const unsigned char lead = s[i];
        // Number of continuation bytes the lead calls for; -1 marks a byte that cannot start a
        // sequence.
        int extra = 0;
        char32_t cp = lead;
        if (lead >= 0xF0 && lead < 0xF8) {
            extra = 3;
            cp = lead & 0x07;
        } else if (lead >= 0xE0) {
            extra = lead < 0xF0 ? 2 : -1;
            cp = lead & 0x0F;
        } else if (lead >= 0xC2) {
            extra = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0x80) {
            extra = -1;
        }
        bool good = extra >= 0;
        std::size_t used = 1;
        for (int k = 0; good && k < extra; ++k) {
            // On a bad or missing continuation byte, used counts only the bytes accepted so far,
            // so reading resumes at the offending byte: E2 82 41 gives '?' and then 'A'.
            if (i + used >= n || (s[i + used] & 0xC0) != 0x80) {
                good = false;
                break;
            }
            cp = (cp << 6) | (s[i + used] & 0x3F);
            ++used;
        }
        // E2 82 AC decodes to 0x20AC and comes out as the byte 0x80; an emoji of four bytes comes
        // out as a single '?'.
        out += good ? ToWindows1252(cp) : '?';
        i += used;
    }
    return out;
}

// A new moveable block holding the text and its NUL.
HGLOBAL TextBlock(const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (!block) return nullptr;
    if (auto* p = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(p, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
    }
    return block;
}

// Ignores case for A to Z only; other bytes must match exactly.
bool SameName(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        const auto lx = (x >= 'A' && x <= 'Z') ? x + 32 : x;
        const auto ly = (y >= 'A' && y <= 'Z') ? y + 32 : y;
        if (lx != ly) return false;
    }
    return true;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
    Clipboard& clipboard = TheClipboard();
    if (owner != nullptr && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The same owner may open again, but openings are not counted: one CloseClipboard ends them.
    if (clipboard.open && clipboard.opener != owner) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    clipboard.open = true;
    clipboard.opener = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& clipboard = TheClipboard();
    if (!NeedOpen(clipboard)) return FALSE;
    clipboard.open = false;
    clipboard.opener = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& clipboard = TheClipboard();
    if (!NeedOpen(clipboard)) return FALSE;
    FreeAll(clipboard);
    // The host's text must go too, or the next GetClipboardData would build a text block from it
    // again.
    host::Current().SetClipboardText(std::string());
    return TRUE;
}

// On success the block belongs to the clipboard and the caller must not free it; on failure it
// stays with the caller.
HANDLE SetClipboardData(UINT format, HANDLE data) {
    Clipboard& clipboard = TheClipboard();
    if (!NeedOpen(clipboard)) return nullptr;
    if (format == 0 || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // GlobalSize answers 0 for an empty block too; the last error tells.
    SetLastError(ERROR_SUCCESS);
    const SIZE_T size = GlobalSize(data);
    if (size == 0 && GetLastError() == ERROR_INVALID_HANDLE) return nullptr;
    if (format != CF_TEXT) {
        auto found = clipboard.blocks.find(format);
        if (found != clipboard.blocks.end()) {
            // Setting the same handle again must not free the block that is about to be stored.
            if (found->second != data) GlobalFree(found->second);
            found->second = data;
        } else {
            clipboard.blocks.emplace(format, data);
        }
        return data;
    }
    std::string utf8;
    bool terminated = false;
    if (size > 0) {
        const auto* bytes = static_cast<const unsigned char*>(GlobalLock(data));
        if (bytes) {
            // The search is bounded by the block's size, as the program may hand over text without
            // a NUL. Such text still reaches the host, and a later read gets a new, terminated
            // block.
            terminated = std::memchr(bytes, 0, size) != nullptr;
            utf8 = Utf8FromProgram(bytes, size);
            GlobalUnlock(data);
        }
    }
    if (clipboard.text != data) FreeText(clipboard);
    clipboard.text = data;
    clipboard.textSource = utf8;
    clipboard.textTerminated = terminated;
    host::Current().SetClipboardText(utf8);
    return data;
}

// The handle returned stays the clipboard's property. A text handle can be freed by a later call,
// once the host's text has changed.
HANDLE GetClipboardData(UINT format) {
    Clipboard& clipboard = TheClipboard();
    if (!NeedOpen(clipboard)) return nullptr;
    if (format != CF_TEXT) {
        auto found = clipboard.blocks.find(format);
        return found != clipboard.blocks.end() ? found->second : nullptr;
    }
    std::string utf8 = host::Current().ClipboardText();
    // textSource ends before the first NUL, so the host's text is cut the same way for the
    // comparison below.
    if (const std::size_t nul = utf8.find('\0'); nul != std::string::npos) utf8.resize(nul);
    if (utf8.empty()) {
        FreeText(clipboard);
        return nullptr;
    }
    // While the host's text is unchanged, repeated reads give the same handle.
    if (clipboard.text && clipboard.textTerminated && clipboard.textSource == utf8) return clipboard.text;
    FreeText(clipboard);
    clipboard.text = TextBlock(ProgramFromUtf8(utf8));
    if (!clipboard.text) return nullptr;
    clipboard.textSource = utf8;
    clipboard.textTerminated = true;
    return clipboard.text;
}

// A name already registered, in whatever case, gives its earlier number; a new one takes the next
// number after the last.
UINT RegisterClipboardFormatA(LPCSTR name) {
    if (name == nullptr || name[0] == 0 || std::strlen(name) > kLongestFormatName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Clipboard& clipboard = TheClipboard();
    for (std::size_t i = 0; i < clipboard.registered.size(); ++i)
        if (SameName(clipboard.registered[i], name)) return CF_REGISTERED_FIRST + static_cast<UINT>(i);
    const UINT format = CF_REGISTERED_FIRST + static_cast<UINT>(clipboard.registered.size());
    if (format > kLastRegistered) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    clipboard.registered.emplace_back(name);
    return format;
}

}  // namespace win

namespace win::layer {

// Unlike EmptyClipboard this works without opening, and it also forgets the registered names, so
// format numbers start again from CF_REGISTERED_FIRST.
void ResetClipboard() {
    Clipboard& clipboard = TheClipboard();
    FreeAll(clipboard);
    clipboard.open = false;
    clipboard.opener = nullptr;
    clipboard.registered.clear();
    host::Headless().SetClipboardText(std::string());
}

}  // namespace win::layer

#include "applib/gstext.h"

#include <cstring>
#include <new>

#include "base/gsfile.h"
#include "base/memory.h"
#include "base/paths.h"
#include "base/strings.h"
#include "platform/win/modules.h"

namespace {

GSText* textList = nullptr;              // newest first
char moduleText[TEXT_MODULE_BUFFER];     // the last module string handed out

bool IsModuleName(const char* name) {
    const char* extension = GetExtensionPart(name);
    return StrICompare(extension, ".dll") == 0 || StrICompare(extension, ".exe") == 0;
}

// Turns the file's bytes into strings in place: CR ends a string, LF is
// dropped; unless raw, a backslash escapes the next byte (backslash CR joins
// the next line on, backslash 'r' or 'n' is a line feed, anything else stands
// for itself). The bytes freed at the end are zeroed. Returns the length of
// the converted data.
u32 ConvertText(char* bytes, u32 length, bool raw) {
    u32 out = 0;
    for (u32 i = 0; i < length; ++i) {
        char c = bytes[i];
        if (c == '\r') {
            bytes[out++] = '\0';
            continue;
        }
        if (c == '\n') continue;
        if (c == '\\' && !raw) {
            if (i + 1 >= length) break;  // nothing left to escape
            c = bytes[++i];
            if (c == '\r') {
                if (i + 1 < length && bytes[i + 1] == '\n') ++i;
                continue;
            }
            if (c == 'r' || c == 'n') c = '\n';
        }
        bytes[out++] = c;
    }
    std::memset(bytes + out, 0, length - out);
    return out;
}

// Reads the whole file into the table and builds the index. False when
// memory runs out.
bool ReadTable(GSText* table, GSFile& file) {
    const i32 size = file.Seek(0, 2);
    if (size < 0 || file.Seek(0, 0) != 0) return false;
    const u32 length = static_cast<u32>(size);
    // One byte more than the file, so that even an unterminated last line
    // ends in a NUL.
    table->data = static_cast<char*>(MemAlloc(length + 1u, MEM_ZERO));
    if (!table->data) return false;
    const u32 got = file.Read(table->data, length);
    const u32 converted = ConvertText(table->data, got, (table->flags & TEXT_RAW) != 0);

    u32 count = 0;
    for (u32 i = 0; i < converted; ++i)
        if (table->data[i] == '\0') ++count;
    table->index = static_cast<u32*>(MemAlloc((static_cast<std::size_t>(count) + 1) * sizeof(u32), MEM_ZERO));
    if (!table->index) return false;
    table->count = count;
    u32 n = 0;
    table->index[n++] = 0;
    for (u32 i = 0; i < converted; ++i)
        if (table->data[i] == '\0') table->index[n++] = i + 1;
    return true;
}

// The string of an id of a file table (the id must be in its range).
const char* FileString(const GSText* table, u32 id) { return table->data + table->index[id - table->firstId]; }

}  // namespace

bool GSText::Remove() {
    if (!GSResource::Remove()) return false;
    MemFree(data);
    MemFree(index);
    data = nullptr;
    index = nullptr;
    if (module) win::FreeLibrary(module);
    module = nullptr;
    GSText** link = &textList;
    while (*link && *link != this) link = &(*link)->nextText;
    if (*link) *link = nextText;
    delete this;
    return true;
}

GSText* LoadText(u32 firstId, const char* name, u32 flags) {
    if (!name || !*name) return nullptr;
    if (GSText* loaded = dynamic_cast<GSText*>(FindResource(name))) {
        loaded->AddRef(1);
        return loaded;
    }

    win::HMODULE module = nullptr;
    if (IsModuleName(name)) module = win::LoadLibraryA(name);
    GSFile file;
    if (!module && !file.Open(name, "rb")) return nullptr;

    GSText* table = new (std::nothrow) GSText;
    if (!table) {
        if (module) win::FreeLibrary(module);
        return nullptr;
    }
    table->Register(name);
    table->firstId = firstId;
    table->flags = flags;
    table->nextText = textList;
    textList = table;
    if (module) {
        table->module = module;
        return table;
    }
    if (!ReadTable(table, file)) {
        table->Remove();  // its only reference: the table goes
        return nullptr;
    }
    return table;
}

bool UnloadText(u32 id) {
    GSText* table = FindTextTable(id);
    return table && table->Remove();
}

GSText* FindTextTable(u32 id) {
    for (GSText* table = textList; table; table = table->nextText)
        if (table->Holds(id)) return table;
    return nullptr;
}

u32 GetTextCount(u32 id) {
    const GSText* table = FindTextTable(id);
    return table ? table->Range() : 0;
}

const char* GetText(u32 id) {
    const GSText* table = FindTextTable(id);
    if (!table) return nullptr;
    if (!table->IsModule()) return FileString(table, id);

    if (win::LoadStringA(table->module, id, moduleText, sizeof moduleText) == 0) return nullptr;
    char* out = moduleText;
    for (const char* p = moduleText; *p; ++p) {
        char c = *p;
        if (c == '\\') {
            c = *++p;
            if (c == '\0') break;  // a backslash at the end is dropped
            if (c == 'r' || c == 'n') c = '\n';
        }
        *out++ = c;
    }
    *out = '\0';
    return moduleText;
}

u32 FindTextGroup(u32 id, char marker, i32 n) {
    const GSText* table = FindTextTable(id);
    if (!table || table->IsModule()) return 0;
    if (n < 1) n = 1;
    u32 i = id - table->firstId;
    if (i > 0) --i;
    for (; i < table->count; ++i) {
        if (table->data[table->index[i]] != marker) continue;
        if (--n > 0) continue;
        return i + 1 < table->count ? table->firstId + i + 1 : 0;
    }
    return 0;
}

u32 GetTextGroupSize(u32 id) {
    const GSText* table = FindTextTable(id);
    if (!table || table->IsModule()) return 0;
    if (id == table->firstId) return table->count;
    const u32 start = id - table->firstId;
    const char marker = table->data[table->index[start - 1]];
    u32 size = 0;
    for (u32 i = start; i < table->count && table->data[table->index[i]] != marker; ++i) ++size;
    return size;
}

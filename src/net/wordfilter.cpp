// The chat word filter.
#include "net/wordfilter.h"

#include <cstring>

#include "applib/gstext.h"
#include "base/gsfile.h"
#include "base/random.h"
#include "base/strings.h"

namespace {
bool gWordListLoaded = false;
}  // namespace

bool LoadChatWordList() {
    if (gWordListLoaded) return true;
    // The list is packed with the chat window's large form; a copy whose
    // window has not opened yet filters the lines it receives all the same.
    OpenVolume("Chat.gsv", 1);
    gWordListLoaded = LoadText(kChatWordListId, "BadWords.txt", 0) != nullptr;
    return gWordListLoaded;
}

void UnloadChatWordList() {
    if (gWordListLoaded) UnloadText(kChatWordListId);
    gWordListLoaded = false;
}

void FilterChatText(char* text) {
    if (!text) return;
    static const char kSymbols[] = "!@#$%&*+?";
    const size_t len = std::strlen(text);
    for (u32 id = kChatWordListId;; ++id) {
        const char* entry = GetText(id);
        if (!entry) break;
        const bool whole = entry[0] == '^';
        const char* word = whole ? entry + 1 : entry;
        const size_t n = std::strlen(word);
        // An empty line of the list matches nothing (a zero-length match
        // would never move the scan forward).
        if (n == 0 || n > len) continue;
        for (size_t i = 0; i + n <= len; ++i) {
            if (whole) {
                while (i < len && text[i] == ' ') ++i;
                if (i + n > len) break;
            }
            if (StrNICompare(text + i, word, static_cast<u32>(n)) == 0 &&
                (!whole || text[i + n] == ' ' || text[i + n] == 0)) {
                for (size_t k = 0; k < n; ++k) text[i + k] = kSymbols[static_cast<u32>(GetRandom()) % 9];
                i += n - 1;
            }
            if (whole)
                while (i < len && text[i] != ' ') ++i;
        }
    }
}

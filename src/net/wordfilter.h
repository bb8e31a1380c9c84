// The chat word filter: the entries of "BadWords.txt" (text ids 27300 on, one
// word or phrase each; a leading '^' marks a whole-word entry) are overwritten
// in received chat texts by random symbols.
#pragma once

#include "platform/basetypes.h"

inline constexpr u32 kChatWordListId = 27300;

// Loads "BadWords.txt" (from the chat's volume "Chat.gsv", opened here, or
// any volume open) as the text table at kChatWordListId unless it is loaded;
// false when it cannot be read.
bool LoadChatWordList();
// Unloads the list when it is loaded.
void UnloadChatWordList();

// Filters the text in place: plain entries match anywhere (ignoring case),
// whole-word entries only as a word of their own followed by a blank or the
// end. Each matched character becomes one of "!@#$%&*+?".
void FilterChatText(char* text);

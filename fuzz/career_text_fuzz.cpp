// Fuzz target: the escape expansion of the rules, status, qualifier and
// notice texts, which come from the screens' text tables. Whatever the
// bytes, no expansion reads past the text's end and each result stays
// within a bound of the text's length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "career/careerscreen_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text alone in its own allocation, so that a read past its NUL shows.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* s = text.c_str();
    career::RulesContext rules;
    rules.network = size % 2 == 1;
    rules.format = static_cast<i32>(size % 3);
    rules.speciesGroup = static_cast<i32>(size % 7);
    rules.days = 3;
    rules.speciesNames = [](i32) { return std::vector<std::string>{"One", "Two"}; };
    career::CareerTextContext ctx;
    ctx.place = static_cast<i32>(size % 120);
    ctx.nextEventName = "Lake";
    ctx.rowName = [](i32 row) { return std::to_string(row); };
    // Each escape of two bytes expands to at most 64 bytes, a "%M" sentence
    // to its text and the note.
    const std::size_t bound = 64 * (text.size() + 1);
    if (career::ExpandRulesString(s, rules).size() > bound) __builtin_trap();
    if (career::ExpandStatusString(s, ctx).size() > bound) __builtin_trap();
    if (career::ExpandQualifierString(s, ctx).size() > bound) __builtin_trap();
    if (career::LatenessNotice(s, 20, 30).size() > text.size() + 32) __builtin_trap();
    if (career::EliminationNotice(s, 500).size() > text.size() + 32) __builtin_trap();
    return 0;
}

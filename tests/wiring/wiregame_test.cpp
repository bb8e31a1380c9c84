// The program's wiring: after WireGame every entry of every hook table holds
// an answer the program installed, but for the entries listed below, each with
// the reason it stays at the value it starts with (and marked optional where
// its table is defined). Every other entry is required: it starts as a default
// that reports itself, and exactly one step of the wiring writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "applib/textentry.h"
#include "base/hooktable.h"
#include "core/assertlog.h"
#include "gfx/device.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "platform/win/win_layer.h"
#include "wiredgame_run.h"
#include "wiring/wiregame.h"
#include "world/gamecursor.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/view3d.h"

namespace {

// The entries the game leaves at their start-up values, as "Type.entry", each
// group with the reason.
struct LeftAtStart {
    const char* reason;
    std::vector<const char*> entries;
};
// A table's entry whose answer lies in the caller's own layer or below it is
// a plain call instead; these entries have no answer in the game at all.
const std::vector<LeftAtStart> kLeftAtStart = {
    {"the game shows none of the library's failure reports (tests and debugging tools take them)",
     {"GSFailureReportHooks.report"}},
};

// Tables written only from their own layer, on their way to plain calls:
// their entries are neither marked optional nor given reporting defaults.
const std::set<std::string> kPlainCallsPending = {};

// Calls of a lower layer into a higher one whose entries start null: the
// caller tests each for null and skips an unset one, so they need no
// reporting default. Every entry is still installed by the wiring.
const std::map<std::string, std::string> kNullUntilInstalled = {
    {"GSGameHooks", "the library's calls into the program built on it (its main, shutdown, fatal error box, "
                    "commands, movies): the shell above installs them"},
    {"GSMenuGameHooks", "the library's pop-ups ask the program above (dialog depth, the angler, sounds, the full "
                        "screen, the 3D view, the joystick, the menu buffer): the shell installs them"},
    {"FileOpenHooks", "the files and resources opened are shown to the data disc's handler above, when there is "
                      "one: the shell installs it"},
    {"TerrainWaterHooks", "the terrain renderer hands the water near its edge to the lake's water above it, "
                          "when there is one: the lake world installs its ripple layer's collectors"},
    {"Buffer3DHooks", "the 3D lines take their fog from the scene above them, when there is one: the lake world "
                      "installs its fog curve"},
    {"GSSoundHooks", "the library's buttons, list boxes, animations and message pump play through the sound "
                     "library above it: the media layer installs the sound manager's answers"},
};

// Required entries whose start value is not a reporting default, with the reason.
const std::vector<LeftAtStart> kNotReporting = {
    {"a table of data, not a function", {"MeshDrawHooks.normalTable"}},
};

// The list by entry; an entry named twice fails.
std::map<std::string, std::string> ByEntry(const std::vector<LeftAtStart>& groups) {
    std::map<std::string, std::string> left;
    for (const LeftAtStart& group : groups)
        for (const char* entry : group.entries)
            EXPECT_TRUE(left.emplace(entry, group.reason).second) << entry << " is listed twice";
    return left;
}
std::map<std::string, std::string> LeftByEntry() { return ByEntry(kLeftAtStart); }

std::string Key(const hooktable::Table& table, const hooktable::Entry& entry) {
    return std::string(table.type) + "." + std::string(entry.name);
}

// The hook tables the tree defines: every struct named ...Hooks or ...Env.
std::set<std::string> DefinedTables() {
    std::set<std::string> found;
    const std::regex definition(R"(^\s*struct (\w+(Hooks|Env))\s*\{)");
    for (const auto& file : std::filesystem::recursive_directory_iterator(KV_SOURCE_DIR)) {
        const std::string ext = file.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(file.path());
        std::string line;
        while (std::getline(in, line))
            if (std::smatch m; std::regex_search(line, m, definition)) found.insert(m[1]);
    }
    return found;
}

// The entry's bytes were all zero when its table registered.
bool StartsNull(const hooktable::Table& table, const hooktable::Entry& entry) {
    const auto first = table.startBytes.begin() + static_cast<std::ptrdiff_t>(entry.offset);
    return std::all_of(first, first + static_cast<std::ptrdiff_t>(entry.size), [](unsigned char b) { return b == 0; });
}

class WireGameTest : public testing::Test {
protected:
    // The wiring runs once in this process, as in the game (a repeated
    // suite sees the answer of that one first call).
    static void SetUpTestSuite() {
        static const bool first = wiring::WireGame();
        firstCall = first;
    }
    static bool firstCall;
};
bool WireGameTest::firstCall = false;

TEST_F(WireGameTest, RunsOnceOnly) {
    EXPECT_TRUE(firstCall);
    EXPECT_FALSE(wiring::WireGame()) << "a second call must be refused";
}

TEST_F(WireGameTest, EveryEntryIsInstalledOrListedWithItsReason) {
    const std::map<std::string, std::string> left = LeftByEntry();
    std::set<std::string> seen;
    std::size_t entries = 0, installed = 0;
    for (const hooktable::Table& table : hooktable::Tables()) {
        for (const hooktable::Entry& entry : table.entries) {
            const std::string key = Key(table, entry);
            seen.insert(key);
            ++entries;
            const bool listed = left.count(key) != 0;
            if (listed && !kPlainCallsPending.count(std::string(table.type))) {
                EXPECT_FALSE(hooktable::OptionalReason(table, entry).empty())
                    << key << " is left as it starts but not marked optional: KV_HOOK_OPTIONAL beside its table";
            }
            if (table.AtStart(entry)) {
                EXPECT_TRUE(listed) << key << " is never installed: install it in WireGame, or list it here with "
                                       "the reason it stays as it starts";
            } else {
                ++installed;
                EXPECT_FALSE(listed) << key << " is installed: take it off the list";
            }
        }
    }
    for (const auto& [key, reason] : left) {
        EXPECT_TRUE(seen.count(key)) << key << " is listed but is no entry of a registered table";
        EXPECT_FALSE(reason.empty()) << key << " is listed without a reason";
    }
    std::printf("%zu tables, %zu entries, %zu installed, %zu left as they start\n", hooktable::Tables().size(),
                entries, installed, entries - installed);
}

TEST_F(WireGameTest, EveryTableOfTheTreeIsRegisteredOnce) {
    std::map<std::string, int> registered;
    for (const hooktable::Table& table : hooktable::Tables()) {
        ++registered[std::string(table.type)];
        // Each entry names its own member: no two at one place, none past the end.
        std::set<std::size_t> offsets;
        for (const hooktable::Entry& entry : table.entries) {
            EXPECT_TRUE(offsets.insert(entry.offset).second) << table.type << "." << entry.name << " repeats a member";
            EXPECT_LE(entry.offset + entry.size, table.size) << table.type << "." << entry.name;
        }
    }
    const std::set<std::string> defined = DefinedTables();
    EXPECT_GE(defined.size(), 30u) << "the scan of " << KV_SOURCE_DIR << " found too few tables";
    for (const std::string& type : defined)
        EXPECT_EQ(registered[type], 1) << type << " is defined under src/ but registered " << registered[type]
                                       << " times: add KV_HOOK_TABLE after its global (once)";
}

// A required entry that was never installed names itself in the assertion
// log on its first call, and answers neutrally (or as its table says).
struct ProbeHooks {
    void (*Notify)(int) = KV_HOOK_REQUIRED(ProbeHooks, Notify);
    int (*Count)() = KV_HOOK_REQUIRED(ProbeHooks, Count);
    unsigned (*IdleMs)() = KV_HOOK_REQUIRED(ProbeHooks, IdleMs, [] { return 0xFFFFFFFFu; });
    void (*Axes)(int* x, int* y) = KV_HOOK_REQUIRED(ProbeHooks, Axes, [](int* x, int* y) { *x = *y = 0; });
};

TEST(ReportingDefault, ReportsOnceByNameAndAnswersNeutrally) {
    const ProbeHooks probe;
    const u32 warningsBefore = assertLog.warnings;
    probe.Notify(1);
    probe.Notify(2);
    EXPECT_EQ(probe.Count(), 0);
    EXPECT_EQ(probe.IdleMs(), 0xFFFFFFFFu);
    int x = 5, y = 6;
    probe.Axes(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(probe.Count(), 0);
    const std::vector<std::string> reports = hooktable::NeverInstalledReports();
    for (const char* name : {"ProbeHooks.Notify", "ProbeHooks.Count", "ProbeHooks.IdleMs", "ProbeHooks.Axes"})
        EXPECT_EQ(std::count(reports.begin(), reports.end(), name), 1) << name << " is reported once";
    // The reports are once a process: a repeated run of this test adds none.
    static bool firstRun = true;
    if ((assertLog.flags & (AssertLog::NO_LOG_FILE | AssertLog::DROP_WARNINGS)) == 0) {
        EXPECT_EQ(assertLog.warnings, warningsBefore + (firstRun ? 4 : 0))
            << "one warning for each entry, on its first call in the process only";
    }
    firstRun = false;
    // Another table object of the same type holds the same defaults.
    const ProbeHooks other;
    EXPECT_EQ(other.Notify, probe.Notify);
    EXPECT_NE(reinterpret_cast<const void*>(probe.Count), reinterpret_cast<const void*>(probe.IdleMs));
}

TEST_F(WireGameTest, EveryRequiredEntryStartsAsAReportingDefault) {
    const std::map<std::string, std::string> notReporting = ByEntry(kNotReporting);
    std::size_t required = 0, optional = 0, silent = 0;
    for (const hooktable::Table& table : hooktable::Tables()) {
        const bool pending = kPlainCallsPending.count(std::string(table.type)) != 0;
        const bool nullUntilInstalled = kNullUntilInstalled.count(std::string(table.type)) != 0;
        for (const hooktable::Entry& entry : table.entries) {
            const std::string key = Key(table, entry);
            const bool isOptional = !hooktable::OptionalReason(table, entry).empty();
            const bool reports = hooktable::StartsAsReportingDefault(table, entry);
            optional += isOptional;
            required += !isOptional;
            silent += !isOptional && !reports;
            EXPECT_FALSE(isOptional && reports) << key << " is marked optional but starts as a reporting default";
            if (pending) continue;
            if (nullUntilInstalled) {
                EXPECT_TRUE(StartsNull(table, entry)) << key << " starts as a function: its callers skip only null";
                continue;
            }
            if (notReporting.count(key)) {
                EXPECT_FALSE(reports || isOptional) << key << " reports itself or is optional: take it off the list";
                continue;
            }
            EXPECT_TRUE(isOptional || reports)
                << key << " is required but starts silently: give it KV_HOOK_REQUIRED, or mark it optional";
        }
    }
    for (const auto& [key, reason] : notReporting) EXPECT_FALSE(reason.empty()) << key;
    std::set<std::string> registered;
    for (const hooktable::Table& table : hooktable::Tables()) registered.insert(std::string(table.type));
    for (const auto& [type, reason] : kNullUntilInstalled) {
        EXPECT_FALSE(reason.empty()) << type;
        EXPECT_EQ(kPlainCallsPending.count(type), 0u) << type << " is listed as pending and as an inversion";
        EXPECT_EQ(registered.count(type), 1u) << type << " is listed but is no registered table";
    }
    for (const std::string& type : kPlainCallsPending)
        EXPECT_EQ(registered.count(type), 1u) << type << " is listed as pending but is no registered table";
    std::printf("%zu required entries, %zu optional, %zu with a silent default\n", required, optional, silent);
}

TEST_F(WireGameTest, EachEntryIsWrittenByOneStepOfTheWiring) {
    std::map<std::string, std::vector<std::string>> writers;
    std::size_t steps = 0;
    for (const wiring::WiringStep& step : wiring::WiringSteps()) {
        ++steps;
        for (const std::string& entry : step.entries) writers[entry].push_back(step.name);
    }
    EXPECT_GE(steps, 10u) << "the wiring's steps were not recorded";
    EXPECT_GE(writers.size(), 150u) << "the entries the steps wrote were not recorded";
    for (const auto& [entry, names] : writers) {
        std::string all;
        for (const std::string& n : names) all += "\n  " + n;
        EXPECT_EQ(names.size(), 1u) << entry << " is written by " << names.size() << " steps:" << all;
    }
}

// A line of a source file that writes an entry of a hook table.
struct EntryWrite {
    std::string entry;  // "Type.Entry"
    std::string place;  // "file:line", the file relative to src/
    std::string form;   // how the line writes it
    std::string code;   // the line, its blanks trimmed
    bool operator==(const EntryWrite&) const = default;
};
std::ostream& operator<<(std::ostream& out, const EntryWrite& w) {
    return out << w.entry << " at " << w.place << " (" << w.form << "): " << w.code;
}

// What the scan knows of a registered table.
struct ScannedTable {
    std::string type, global;
    std::vector<std::string> entries;
};

// A source file: its name relative to src/, its lines with the // comments cut.
struct SourceLines {
    std::string name;
    std::vector<std::string> lines;
};

// The identifiers of a line of code, each with where it starts and ends.
struct Word {
    std::string text;
    std::size_t begin, end;
};
std::vector<Word> Words(const std::string& code) {
    std::vector<Word> words;
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t i = 0; i < code.size();) {
        if (!isWord(code[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < code.size() && isWord(code[j])) ++j;
        if (!std::isdigit(static_cast<unsigned char>(code[i]))) words.push_back({code.substr(i, j - i), i, j});
        i = j;
    }
    return words;
}

// The first character at or after `at` that is not a blank.
std::size_t SkipBlanks(const std::string& code, std::size_t at) {
    while (at < code.size() && (code[at] == ' ' || code[at] == '\t')) ++at;
    return at;
}

// The last character before `at` that is not a blank, or npos.
std::size_t BlankBefore(const std::string& code, std::size_t at) {
    while (at > 0 && (code[at - 1] == ' ' || code[at - 1] == '\t')) --at;
    return at == 0 ? std::string::npos : at - 1;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The character at `at`, or a blank past the end.
char At(const std::string& code, std::size_t at) { return at < code.size() ? code[at] : ' '; }

// Every line of the files that writes an entry of one of the tables, found
// through a name of the table: its global ("world::gLakeHooks", in the file
// that registers it even when another table's global has its name), or a
// variable or parameter of the table's type declared in the same file
// ("RenderContextHooks context;", "LakeHooks& h = gLakeHooks;",
// "LakeHooks* p = &gLakeHooks;"). A table object (not a reference) in the
// file that registers the table makes its start values, and is not counted.
// An entry is written by "name.Entry =", "pointer->Entry =",
// "(*pointer).Entry =" or "(&name)->Entry ="; every entry of a table by
// "name = ...", "*pointer = ...", std::exchange, std::swap, memset, memcpy or
// memmove of it. A library's setter that stores the table it is handed (the
// line names its parameter of the table's type) writes nothing itself: each
// call of it outside src/wiring writes every entry (the wiring's calls hand in
// a copy whose entries its own lines wrote).
std::vector<EntryWrite> EntryWrites(const std::vector<SourceLines>& files, const std::vector<ScannedTable>& tables) {
    std::map<std::string, const ScannedTable*> byType, byGlobal;  // unique global names only
    std::set<std::string> ambiguous;
    for (const ScannedTable& table : tables) {
        byType[table.type] = &table;
        if (!byGlobal.emplace(table.global, &table).second) ambiguous.insert(table.global);
    }
    for (const std::string& global : ambiguous) byGlobal.erase(global);
    std::vector<EntryWrite> writes;
    auto everyEntry = [&writes](const ScannedTable& table, const std::string& place, const char* form,
                                const std::string& code) {
        for (const std::string& entry : table.entries) writes.push_back({table.type + "." + entry, place, form, code});
    };
    auto trimmed = [](const std::string& code) {
        const std::size_t first = code.find_first_not_of(" \t");
        return first == std::string::npos ? std::string() : code.substr(first, code.find_last_not_of(" \t") - first + 1);
    };
    struct Setter {
        const ScannedTable* table;
        std::string file;
    };
    std::map<std::string, Setter> setters;  // by the setter's name
    for (const SourceLines& file : files) {
        std::map<std::string, const ScannedTable*> objects = byGlobal, pointers;
        std::map<std::string, std::pair<std::string, const ScannedTable*>> parameters;  // -> its function, its table
        std::set<std::string> registeredHere;
        for (const std::string& line : file.lines) {
            const std::size_t at = line.find("KV_HOOK_TABLE(");
            if (at == std::string::npos) continue;
            const std::vector<Word> words = Words(line.substr(at + 14));
            if (words.size() < 2 || !byType.count(words[0].text)) continue;
            registeredHere.insert(words[0].text);
            objects[words[1].text] = byType[words[0].text];
        }
        for (std::size_t i = 0; i < file.lines.size(); ++i) {
            const std::string& code = file.lines[i];
            const std::string place = file.name + ":" + std::to_string(i + 1);
            const std::vector<Word> words = Words(code);
            for (std::size_t w = 0; w + 1 < words.size(); ++w) {
                // "Type name;", "Type name{", "Type name =", "Type& name =", "Type* name =", and the
                // parameters "Type& name," and "const Type* name)".
                const auto type = byType.find(words[w].text);
                if (type == byType.end()) continue;
                const std::string between = code.substr(words[w].end, words[w + 1].begin - words[w].end);
                if (between.find_first_not_of(" \t&*") != std::string::npos) continue;
                const char after = At(code, SkipBlanks(code, words[w + 1].end));
                if (std::string(";{=,)").find(after) == std::string::npos) continue;
                const std::string& name = words[w + 1].text;
                if (between.find('*') != std::string::npos)
                    pointers[name] = type->second;
                else if (between.find('&') != std::string::npos || !registeredHere.count(type->first))
                    objects[name] = type->second;
                if (after == ',' || after == ')') {
                    const std::size_t open = code.rfind('(', words[w].begin);
                    const std::vector<Word> before = Words(code.substr(0, open == std::string::npos ? 0 : open));
                    if (!before.empty()) parameters[name] = {before.back().text, type->second};
                }
            }
            auto nameOf = [](const std::map<std::string, const ScannedTable*>& names, const std::string& name) {
                const auto found = names.find(name);
                return found == names.end() ? nullptr : found->second;
            };
            for (std::size_t w = 0; w + 1 < words.size(); ++w) {
                // An entry: "name.Entry", "pointer->Entry", "(*pointer).Entry", "(&name)->Entry"; the name not
                // itself a member ("a.name.Entry", "p->name.Entry").
                const Word& variable = words[w];
                const Word& entry = words[w + 1];
                const std::size_t prev = BlankBefore(code, variable.begin);
                const char left = At(code, prev);
                if (left == '.' || (left == '>' && prev >= 1 && code[prev - 1] == '-')) continue;
                const std::string link = code.substr(variable.end, entry.begin - variable.end);
                const ScannedTable* table = nullptr;
                const char* form = "entry";
                if (link == ".") {
                    table = nameOf(objects, variable.text);
                } else if (link == "->") {
                    table = nameOf(pointers, variable.text), form = "entry through a pointer";
                } else if (link == ").") {
                    if (left == '*') table = nameOf(pointers, variable.text), form = "entry through a pointer";
                } else if (link == ")->") {
                    if (left == '&') table = nameOf(objects, variable.text), form = "entry through a pointer";
                }
                if (table == nullptr) continue;
                const std::size_t op = SkipBlanks(code, entry.end);
                if (At(code, op) != '=' || At(code, op + 1) == '=') continue;
                writes.push_back({table->type + "." + entry.text, place, form, trimmed(code)});
            }
            for (std::size_t w = 0; w < words.size(); ++w) {
                // The whole table: "name = ...", "*pointer = ...", "exchange(name, ...)", "swap(name, ...)",
                // "memset(&name, ...)", "memcpy(pointer, ...)".
                const Word& word = words[w];
                const ScannedTable* table = nullptr;
                std::size_t rest = std::string::npos;
                const std::string call = word.text;
                if ((call == "exchange" || call == "swap" || call.rfind("mem", 0) == 0) && w + 1 < words.size() &&
                    At(code, SkipBlanks(code, word.end)) == '(') {
                    const std::string lead = code.substr(word.end, words[w + 1].begin - word.end);
                    std::size_t t = w + 1;  // past any "ns::"
                    while (t + 1 < words.size() && code.compare(words[t].end, 2, "::") == 0 &&
                           words[t + 1].begin == words[t].end + 2)
                        ++t;
                    const Word& target = words[t];
                    const bool bytes = call == "memset" || call == "memcpy" || call == "memmove";
                    if (lead.find('&') != std::string::npos || (!bytes && lead.find('*') == std::string::npos))
                        table = nameOf(objects, target.text);
                    else
                        table = nameOf(pointers, target.text);
                    if (!bytes && lead.find_first_not_of(" \t(&*") != std::string::npos) table = nullptr;
                    rest = target.end;
                } else {
                    const std::size_t op = SkipBlanks(code, word.end);
                    if (At(code, op) != '=' || At(code, op + 1) == '=') continue;
                    std::size_t start = word.begin;  // before any "ns::"
                    for (std::size_t k = w; k > 0 && start >= 2 && code.compare(start - 2, 2, "::") == 0 &&
                                            words[k - 1].end == start - 2;
                         --k)
                        start = words[k - 1].begin;
                    const std::size_t prev = BlankBefore(code, start);
                    const char left = At(code, prev);
                    // The word before the name, when the name follows one ("Type name =", "return name =").
                    const auto before = std::find_if(words.begin(), words.end(),
                                                     [prev](const Word& v) { return v.end == prev + 1; });
                    const bool keyword = before != words.end() &&
                                         (before->text == "return" || before->text == "else" || before->text == "do");
                    if (left == '*') {
                        const char further = At(code, BlankBefore(code, prev));
                        if (!IsWordChar(further) && further != ')' && further != ']') table = nameOf(pointers, word.text);
                    } else if (std::string(".>&:*").find(left) == std::string::npos && (!IsWordChar(left) || keyword)) {
                        table = nameOf(objects, word.text);  // not a declaration ("Type name =", "Type& name =")
                    }
                    rest = op + 1;
                }
                if (table == nullptr) continue;
                bool handedIn = false;
                for (const Word& used : Words(code.substr(rest))) {
                    const auto parameter = parameters.find(used.text);
                    if (parameter != parameters.end() && parameter->second.second == table) {
                        setters[parameter->second.first] = {table, file.name};
                        handedIn = true;
                    }
                }
                if (!handedIn) everyEntry(*table, place, "whole table", trimmed(code));
            }
        }
    }
    for (const SourceLines& file : files) {
        if (file.name.rfind("wiring/", 0) == 0) continue;
        for (std::size_t i = 0; i < file.lines.size(); ++i) {
            const std::string& code = file.lines[i];
            const std::vector<Word> words = Words(code);
            for (std::size_t w = 0; w < words.size(); ++w) {
                // A call of a setter ("SetLakeHooks(h);", "= SetLakeHooks(h)", "return SetLakeHooks(h)"),
                // not its declaration ("void SetLakeHooks(...)").
                const auto setter = setters.find(words[w].text);
                if (setter == setters.end() || At(code, SkipBlanks(code, words[w].end)) != '(') continue;
                const char left = At(code, BlankBefore(code, words[w].begin));
                if (left == '.' || left == '>' || (IsWordChar(left) && (w == 0 || words[w - 1].text != "return")))
                    continue;
                everyEntry(*setter->second.table, file.name + ":" + std::to_string(i + 1), "whole table by its setter",
                           trimmed(code));
            }
        }
    }
    return writes;
}

// Every line under src/ that writes an entry of a registered table.
std::vector<EntryWrite> EntryWritesUnderSrc() {
    std::vector<ScannedTable> tables;
    for (const hooktable::Table& table : hooktable::Tables()) {
        ScannedTable scanned{std::string(table.type), std::string(table.global), {}};
        for (const hooktable::Entry& entry : table.entries) scanned.entries.emplace_back(entry.name);
        tables.push_back(std::move(scanned));
    }
    std::vector<SourceLines> files;
    const std::filesystem::path root(KV_SOURCE_DIR);
    for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = file.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        SourceLines source{std::filesystem::relative(file.path(), root).generic_string(), {}};
        std::ifstream in(file.path());
        for (std::string line; std::getline(in, line);) source.lines.push_back(line.substr(0, line.find("//")));
        files.push_back(std::move(source));
    }
    return EntryWrites(files, tables);
}

// Each way a line writes a table, in a small tree of one table beside the
// file that registers it (whose start values and setter write nothing): the
// scan finds the line, with each entry it writes, or finds nothing.
TEST(EntryWriteScan, FindsEveryFormOfWrite) {
    const std::vector<ScannedTable> tables = {{"LakeHooks", "gLakeHooks", {"Load", "Close"}}};
    const SourceLines registering{"world/lake.cpp",
                                  {"LakeHooks gLakeHooks = MakeLakeHooks();",
                                   "KV_HOOK_TABLE(LakeHooks, gLakeHooks, Load, Close);",
                                   "void SetLakeHooks(const LakeHooks& hooks) {", "    gLakeHooks = hooks;", "}"}};
    const std::vector<std::string> both = {"LakeHooks.Load", "LakeHooks.Close"};
    struct Case {
        const char* what;
        const char* file;
        std::vector<std::string> lines;
        std::vector<std::string> entries;  // written by the line below
        std::size_t line;
        const char* form;
    };
    const Case cases[] = {
        {"an entry through the global", "wiring/wire.cpp", {"world::gLakeHooks.Close = Close;"},
         {"LakeHooks.Close"}, 1, "entry"},
        {"an entry through a reference", "world/a.cpp", {"LakeHooks& hooks = gLakeHooks;", "hooks.Close = Close;"},
         {"LakeHooks.Close"}, 2, "entry"},
        {"an entry through a pointer", "world/a.cpp", {"LakeHooks* hooks = &gLakeHooks;", "hooks->Close = Close;"},
         {"LakeHooks.Close"}, 2, "entry through a pointer"},
        {"an entry through a dereferenced pointer parameter", "world/a.cpp",
         {"void Fill(LakeHooks* hooks) {", "    if (hooks) (*hooks).Load = Load;", "}"}, {"LakeHooks.Load"}, 2,
         "entry through a pointer"},
        {"an entry through the table's address", "world/a.cpp", {"(&gLakeHooks)->Load = Load;"}, {"LakeHooks.Load"}, 1,
         "entry through a pointer"},
        {"the whole table assigned", "world/a.cpp", {"void Reset() { gLakeHooks = LakeHooks{}; }"}, both, 1,
         "whole table"},
        {"the whole table through a reference", "world/a.cpp", {"LakeHooks& hooks = gLakeHooks;", "hooks = {};"}, both,
         2, "whole table"},
        {"the whole table through a pointer", "wiring/wire.cpp",
         {"void Reset(LakeHooks* hooks) {", "    *hooks = LakeHooks{};", "}"}, both, 2, "whole table"},
        {"the whole table exchanged", "world/a.cpp", {"const LakeHooks old = std::exchange(world::gLakeHooks, {});"},
         both, 1, "whole table"},
        {"the whole table cleared", "world/a.cpp", {"std::memset(&gLakeHooks, 0, sizeof gLakeHooks);"}, both, 1,
         "whole table"},
        {"the setter called outside the wiring", "world/a.cpp",
         {"void Restore(const LakeHooks& saved) { SetLakeHooks(saved); }"}, both, 1, "whole table by its setter"},
        {"the setter called by the wiring, handing in the copy its lines filled", "wiring/wire.cpp",
         {"LakeHooks hooks = gLakeHooks;", "SetLakeHooks(hooks);"}, {}, 0, ""},
        {"a copy, a call and a comparison", "world/a.cpp",
         {"LakeHooks copy = gLakeHooks;", "gLakeHooks.Close();", "if (gLakeHooks.Load == nullptr) return;"}, {}, 0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EntryWrite> expected;
        for (const std::string& entry : c.entries) {
            const std::string& code = c.lines[c.line - 1];
            expected.push_back({entry, std::string(c.file) + ":" + std::to_string(c.line), c.form,
                                code.substr(code.find_first_not_of(' '))});
        }
        EXPECT_EQ(EntryWrites({registering, {c.file, c.lines}}, tables), expected);
    }
}

// The source shows who answers what: every entry the wiring installs is
// written by exactly one line, in src/wiring, and by no line anywhere else
// under src/ (through a pointer, or with its whole table, as well); an entry
// left as it starts is written by no line. The test lists each entry with the
// line that fills it.
TEST_F(WireGameTest, EachInstalledEntryIsFilledByOneLineOfTheWiring) {
    std::map<std::string, std::vector<std::string>> inWiring;
    std::size_t outside = 0;
    for (const EntryWrite& w : EntryWritesUnderSrc()) {
        if (w.place.rfind("wiring/", 0) == 0) {
            inWiring[w.entry].push_back(w.place);
            continue;
        }
        ++outside;
        ADD_FAILURE() << w.entry << " is written at " << w.place << " (" << w.form << ": " << w.code
                      << "): only src/wiring fills hook tables";
    }
    std::size_t listed = 0;
    for (const hooktable::Table& table : hooktable::Tables()) {
        for (const hooktable::Entry& entry : table.entries) {
            const std::string key = Key(table, entry);
            const std::vector<std::string>& places = inWiring[key];
            std::string all;
            for (const std::string& place : places) all += " " + place;
            if (table.AtStart(entry)) {
                EXPECT_TRUE(places.empty()) << key << " stays as it starts but is written at" << all;
                continue;
            }
            EXPECT_EQ(places.size(), 1u) << key << " is installed by " << places.size() << " lines of src/wiring:"
                                         << all;
            if (places.size() == 1) {
                std::printf("%-48s src/%s\n", key.c_str(), places.front().c_str());
                ++listed;
            }
        }
    }
    std::set<std::string> known;
    for (const hooktable::Table& table : hooktable::Tables())
        for (const hooktable::Entry& entry : table.entries) known.insert(Key(table, entry));
    for (const auto& written : inWiring)
        EXPECT_TRUE(known.count(written.first) || written.second.empty())
            << written.first << " is written in src/wiring but is no entry of a registered table";
    EXPECT_GE(listed, 150u) << "the scan of " << KV_SOURCE_DIR << " found too few lines of the wiring";
    std::printf("%zu entries, each filled by one line of src/wiring; %zu written elsewhere\n", listed, outside);
}

// Calls up the layers that stay hooks: the shell, the screens and the career
// ask about the angler, the world's camera follows the boat and the angler,
// the main menu and the shutdown read and write the game's preferences.
// Each starts as a reporting default and is written by the one step named.
TEST_F(WireGameTest, TheUpwardCallsAreRequiredAndWrittenByTheirStep) {
    struct Upward {
        const char* entry;
        const char* step;
    };
    const Upward upward[] = {
        {"AppFishingHooks.CasterExists", "WireApp()"},
        {"AppFishingHooks.CasterGender", "WireApp()"},
        {"AppGameHooks.LoadPreferences", "WireApp()"},
        {"AppGameHooks.SavePreferences", "WireApp()"},
        {"CameraHooks.Angler", "WireWorld()"},
        {"CameraHooks.Boat", "WireWorld()"},
    };
    std::map<std::string, std::vector<std::string>> writers;
    for (const wiring::WiringStep& step : wiring::WiringSteps())
        for (const std::string& entry : step.entries) writers[entry].push_back(step.name);
    std::map<std::string, std::pair<const hooktable::Table*, const hooktable::Entry*>> entries;
    for (const hooktable::Table& table : hooktable::Tables())
        for (const hooktable::Entry& entry : table.entries) entries[Key(table, entry)] = {&table, &entry};
    for (const Upward& u : upward) {
        SCOPED_TRACE(u.entry);
        const auto found = entries.find(u.entry);
        ASSERT_NE(found, entries.end()) << "no registered table has this entry";
        const auto& [table, entry] = found->second;
        EXPECT_TRUE(hooktable::StartsAsReportingDefault(*table, *entry));
        EXPECT_TRUE(hooktable::OptionalReason(*table, *entry).empty());
        EXPECT_FALSE(table->AtStart(*entry));
        EXPECT_EQ(writers[u.entry], std::vector<std::string>{u.step});
    }
}

// The library's controls ask for the game's cursor through the hook the
// wiring installs: a request with the resetting priority makes the cursor.
TEST_F(WireGameTest, ControlCursorRequestsMakeTheGameCursor) {
    const i32 before = world::GameCursorKind();
    for (const i32 kind : {-4, 1}) {
        ::SetGameCursor(kind, 0xFFFFFFFFu);
        EXPECT_EQ(world::GameCursorKind(), kind);
    }
    ::SetGameCursor(before, 0xFFFFFFFFu);
}

TEST_F(WireGameTest, NoEntryIsCalledBeforeTheWiringInstallsIt) {
    // An install that calls through a table the wiring fills later would
    // reach a reporting default; the run of the executable checks the same
    // over a game's play, and that nothing writes a table after the wiring.
    for (const std::string& name : hooktable::NeverInstalledReports())
        EXPECT_EQ(name.rfind("ProbeHooks.", 0), 0u) << name << " was called before it was installed";
}

// The game as wired, played headless: Alt, "&Go To", "&Quick Fish" enter the
// sample lake; the "Performance" menu's 3D Hardware Acceleration selects the
// Glide board (Yes to its question) and "Off" the software device again.
// Nothing on the way writes a hook table entry, and nothing calls an entry
// the wiring left out. The game runs once a process (a repeated suite checks
// that run again).
TEST_F(WireGameTest, EnteringALakeAndSelectingADeviceChangeNoTable) {
    using wiredrun::Note;
    using wiredrun::Step;
    static std::vector<std::vector<unsigned char>> wired;
    static std::string error;
    static const wiredrun::Outcome outcome = [] {
        wired = hooktable::Snapshot();
        std::vector<Step> steps;
        auto key = [&steps](unsigned at, win::UINT vk) {
            steps.push_back({at, [vk] {
                                 win::layer::InjectKey(vk, true);
                                 win::layer::InjectKey(vk, false);
                             }});
        };
        auto click = [&steps](unsigned at, int x, int y) {
            steps.push_back({at, [x, y] { win::layer::InjectMouseButton(win::layer::MouseButton::Left, true, x, y); }});
            steps.push_back(
                {at + 100, [x, y] { win::layer::InjectMouseButton(win::layer::MouseButton::Left, false, x, y); }});
        };
        auto device = [](const char* when) {
            return [when] {
                Note(std::string("device ") + when + " " + std::to_string(gMainWindow.windowDevice.type) + " " +
                     std::to_string(gMainWindow.fullScreenDevice.type));
            };
        };
        key(15000, win::VK_MENU);
        key(15200, 'G');
        key(15400, 'Q');
        steps.push_back({19000, [] {
                             Note(std::string("lake ") + (world::gLake ? world::gLake->name : "none"));
                             GS3DCamera* camera = world::ViewCamera();
                             const bool game = camera != nullptr && camera == world::gKovraCamera;
                             Note(std::string("camera ") + (game ? "game" : "other"));
                         }});
        click(19500, 247, 12);
        click(20000, 300, 32);
        click(20500, 330, 80);
        click(21500, 243, 282);
        steps.push_back({23000, device("glide")});
        click(23500, 247, 12);
        click(24000, 300, 32);
        click(24500, 330, 53);
        steps.push_back({27000, device("off")});
        steps.push_back({27500, [] {
                             win::layer::RequestEnd();
                             win::PostQuitMessage(0);
                         }});
        key(27700, 'N');
        key(27900, 'Y');
        return wiredrun::RunWiredGame(steps, [] {
            for (const std::string& entry : hooktable::ChangedSince(wired)) Note("written " + entry);
            for (const std::string& entry : hooktable::NeverInstalledReports())
                if (entry.rfind("ProbeHooks.", 0) != 0) Note("uninstalled " + entry);
        }, &error);
    }();
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(outcome.status, 0);
    std::string all;
    for (const std::string& line : outcome.lines) all += "\n  " + line;
    auto has = [](const std::string& line) {
        return std::find(outcome.lines.begin(), outcome.lines.end(), line) != outcome.lines.end();
    };
    // The default lake is none of the sample lakes: Quick Fish enters the
    // first one listed. The Glide board takes the full screen (the window
    // keeps the software device); Off gives both back to it.
    EXPECT_TRUE(has("lake Sample")) << "Quick Fish entered no lake:" << all;
    EXPECT_TRUE(has("camera game")) << "the lake is not seen through the game camera:" << all;
    EXPECT_TRUE(has("device glide " + std::to_string(GFXDevice::kTypeSoftware) + " " +
                    std::to_string(GFXDevice::kTypeGlide)))
        << "the Glide board was not selected:" << all;
    EXPECT_TRUE(has("device off " + std::to_string(GFXDevice::kTypeSoftware) + " " +
                    std::to_string(GFXDevice::kTypeSoftware)))
        << "the software device was not selected again:" << all;
    EXPECT_FALSE(has("the game did not end")) << all;
    for (const std::string& line : outcome.lines) {
        EXPECT_NE(line.rfind("written ", 0), 0u) << line;
        EXPECT_NE(line.rfind("uninstalled ", 0), 0u) << line;
    }
}

}  // namespace

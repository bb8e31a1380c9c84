/*
 * Checks the string helpers, mostly against tables of inputs and results, and the allocator's
 * zeroing and null handling. The cases concentrate on the edges where such helpers differ from the
 * C library: null arguments, a limit reached before the terminator, and bytes above 127. Buffers
 * are filled with 'x' first where a test must tell which bytes a call wrote.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/memory.h"
#include "base/strings.h"

namespace {

// The comparison table fixes only the sign of a result; exact differences are checked apart from
// it.
int Sign(i32 v) { return (v > 0) - (v < 0); }

TEST(Strings, CopyAndAppendHandleNullsAndReturnTheEnd) {
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(StrCopy(buf, "abc"), buf + 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(StrCopy(buf, nullptr), buf);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(StrCopy(nullptr, "abc"), nullptr);

    StrCopy(buf, "ab");
    EXPECT_EQ(StrAppend(buf, "cd"), buf + 4);
    EXPECT_STREQ(buf, "abcd");
    // A null source makes StrAppend return null and leave the text alone, whereas StrCopy takes it
    // as empty and returns the start.
    EXPECT_EQ(StrAppend(buf, nullptr), nullptr);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(StrAppend(nullptr, "x"), nullptr);

    EXPECT_EQ(StrLen(nullptr), 0u);
    EXPECT_EQ(StrLen("abcd"), 4u);
}

TEST(Strings, NCopyTerminatesOnlyWhenTheSourceEndsFirst) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(StrNCopy(buf, "abcdef", 3), buf + 3);
    EXPECT_EQ(0, std::memcmp(buf, "abcx", 4));  // no NUL written

    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(StrNCopy(buf, "ab", 5), buf + 2);
    // The copy stops after the terminator: byte 3 is still 'x', so the rest of the limit is not
    // zero-filled as strncpy would do. memcmp is needed to look past the NUL.
    EXPECT_EQ(0, std::memcmp(buf, "ab\0x", 4));

    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(StrNCopy(buf, nullptr, 5), buf);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(StrNCopy(nullptr, "ab", 5), nullptr);
    EXPECT_EQ(StrNCopy(buf, "ab", 0), buf);
    EXPECT_EQ(buf[0], 'x');
}

struct CompareCase {
    const char* a;
    const char* b;
    u32 n;
    int exact;     // sign of StrNCompare / StrCompare (n = ~0u: unbounded)
    int noCase;    // sign of StrNICompare / StrICompare
};

TEST(Strings, ComparisonsTable) {
    // A limit longer than every text makes the bounded comparisons act like the unbounded ones, so
    // such rows can run through all four functions.
    const u32 all = ~0u;
    const CompareCase cases[] = {
        {nullptr, nullptr, all, 0, 0},
        {nullptr, "", all, -1, -1},  // null sorts before the empty string
        {"", nullptr, all, 1, 1},
        {nullptr, "a", all, -1, -1},
        {"abc", "abc", all, 0, 0},
        {"abc", "ABC", all, 1, 0},
        {"abc", "abd", all, -1, -1},
        {"ab", "abc", all, -1, -1},
        {"a\xE9", "a\x41", all, 1, 1},  // unsigned bytes: 0xE9 > 'A'
        {"abcX", "abcY", 3, 0, 0},
        {"abcX", "ABCY", 3, 1, 0},
        {"x", "y", 0, 0, 0},  // n = 0 compares nothing
        {"Hello", "hELLO", 5, -1, 0},  // 'H' < 'h'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)") << " n="
                                        << c.n);
        if (c.n == all) {
            EXPECT_EQ(Sign(StrCompare(c.a, c.b)), c.exact);
            EXPECT_EQ(Sign(StrICompare(c.a, c.b)), c.noCase);
        }
        EXPECT_EQ(Sign(StrNCompare(c.a, c.b, c.n)), c.exact);
        EXPECT_EQ(Sign(StrNICompare(c.a, c.b, c.n)), c.noCase);
    }
    // The result is the difference of the first differing (lowered) characters.
    EXPECT_EQ(StrCompare("abc", "abz"), 'c' - 'z');
    EXPECT_EQ(StrICompare("abC", "ABZ"), 'c' - 'z');
    // The shorter text ends where the other has 'c', so the result is 0 - 99.
    EXPECT_EQ(StrCompare("ab", "abc"), -'c');
}

TEST(Strings, CharacterSearches) {
    const char* s = "aXbXc";
    EXPECT_EQ(StrFindChar(s, 'X'), s + 1);
    EXPECT_EQ(StrFindChar(s, 'x'), nullptr);
    // A search for NUL finds nothing from the front, though StrFindLastChar below returns the
    // terminator.
    EXPECT_EQ(StrFindChar(s, 0), nullptr);
    EXPECT_EQ(StrFindChar(static_cast<const char*>(nullptr), 'a'), nullptr);

    EXPECT_EQ(StrIFindChar(s, 'x'), s + 1);
    EXPECT_EQ(StrIFindChar(s, 'B'), s + 2);
    EXPECT_EQ(StrIFindChar(s, 'q'), nullptr);
    EXPECT_EQ(StrIFindChar(static_cast<const char*>(nullptr), 'a'), nullptr);

    EXPECT_EQ(StrFindLastChar(s, 'X'), s + 3);
    EXPECT_EQ(StrFindLastChar(s, 'a'), s);
    EXPECT_EQ(StrFindLastChar(s, 0), s + 5);  // NUL finds the terminator
    EXPECT_EQ(StrFindLastChar(s, 'q'), nullptr);
    EXPECT_EQ(StrFindLastChar(static_cast<const char*>(nullptr), 'a'), nullptr);

    char buf[] = "a.b.c";
    *StrFindLastChar(buf, '.') = 0;  // the writable overload points into buf
    EXPECT_STREQ(buf, "a.b");
}

// Blanks are skipped, one '-' is taken, then digits until the first other character: "  -42x"
// gives -42. The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an
// i32.
TEST(Strings, StrToIntTable) {
    const struct {
        const char* text;
        i32 value;
    } cases[] = {
        {nullptr, 0},
        {"", 0},
        {"  -42x", -42},
        {"+42", 0},  // a plus sign is not a digit
        {"\t\r\n17", 17},
        {"\x80\xFF 5", 5},  // bytes 128-255 count as blanks
        {"-", 0},
        {"   ", 0},
        {"007", 7},
        {"12 34", 12},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(StrToInt(c.text), c.value);
    }
}

TEST(Memory, ZeroFlagAndNull) {
    auto* p = static_cast<u8*>(MemAlloc(64, MEM_ZERO));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0) << i;
    MemFree(p);
    MemFree(nullptr);  // ignored
    // A size of 0 still yields a pointer, which is freed like any other.
    void* q = MemAlloc(0);
    EXPECT_NE(q, nullptr);
    MemFree(q);
}

}  // namespace

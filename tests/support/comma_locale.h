// A C locale whose decimal point is a comma, built with localedef into a
// temporary directory, for tests of text that must not follow the locale.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/tempdir.h"

// Switches LC_NUMERIC to the comma locale for its lifetime; Active() is
// false when no such locale could be made (the test then skips).
class CommaLocale {
public:
    CommaLocale() {
        dir_.MakeFile("comma.src",
                      "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\nLC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                      "grouping 3;3\nEND LC_NUMERIC\n");
        const std::string command = "localedef -c -i '" + dir_.Host("comma.src") + "' -f ANSI_X3.4-1968 '" +
                                    dir_.Host("xx_COMMA") + "' >/dev/null 2>&1";
        // localedef answers 1 for the categories the source leaves out; the
        // locale is there all the same.
        (void)std::system(command.c_str());
        const char* old = std::getenv("LOCPATH");
        hadLocPath_ = old != nullptr;
        if (hadLocPath_) oldLocPath_ = old;
        setenv("LOCPATH", dir_.Host().c_str(), 1);
        const bool made = std::setlocale(LC_NUMERIC, "xx_COMMA") != nullptr;
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        active_ = made && std::string(probe) == "1,5";
        if (!active_) Restore();
    }
    ~CommaLocale() { Restore(); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return active_; }
    // Back to the "C" locale before the object ends.
    void Restore() {
        std::setlocale(LC_NUMERIC, "C");
        if (hadLocPath_) setenv("LOCPATH", oldLocPath_.c_str(), 1);
        else unsetenv("LOCPATH");
    }

private:
    TempDir dir_;
    bool active_ = false;
    bool hadLocPath_ = false;
    std::string oldLocPath_;
};

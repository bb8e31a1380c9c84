// Temporary directories for tests, and the same directory in a death test's
// child. A death test's child is a fresh run of the same test (GoogleTest's
// "threadsafe" style) that goes through the test's first lines again: each
// directory it makes there is the one its parent made at the same point, so
// that what the child writes is where the parent looks, and the parent's
// removal leaves nothing behind.
#pragma once

#include <string>

namespace testdirs {

// Counts the directories afresh: called as each test starts.
void StartTest();

// This process is a death test's child.
bool InDeathTestChild();

// A fresh directory from a mkdtemp pattern ("/tmp/name_XXXXXX"): its path,
// or "" when it could not be made. In a death test's child, the directory its
// parent made at the same point of the test, with *borrowed set (the parent
// removes it).
std::string Make(const std::string& pattern, bool* borrowed = nullptr);

}  // namespace testdirs

// fork() for tests whose child goes on in the test's own code (a game, a peer,
// a killed host) rather than starting a program: only from a process that has
// no thread but the caller. A forked copy of a process with threads holds
// whatever locks those threads held at the fork (the allocator's, stdio's, a
// sanitizer's) and may hang or crash on them, in its exit handlers at the
// latest; a test binary stops the threads it started before such a test.
#pragma once

#include <sys/types.h>

namespace testsupport {

// The threads of this process (from /proc/self/task; 0 when unknown).
int ThreadCount();

// fork() when this process has one thread; otherwise no child: -1, with a
// test failure that names the threads found.
pid_t ForkAlone();

}  // namespace testsupport

#pragma once

// Cases that need what a build without threads or child processes lacks (the
// browser's build, run under Node.js) skip there, each saying why. Use as the
// first statement of a GoogleTest case.

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define NARABIO_NEEDS_THREADS(why) \
    GTEST_SKIP() << "needs real threads (" why "); this build has one"
#else
#define NARABIO_NEEDS_THREADS(why) static_cast<void>(0)
#endif

#if defined(__EMSCRIPTEN__)
#define NARABIO_NEEDS_PROCESSES(why) \
    GTEST_SKIP() << "needs a child process (" why "); this build cannot start one"
#else
#define NARABIO_NEEDS_PROCESSES(why) static_cast<void>(0)
#endif

# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#       -DNARABIO_BUILD_UI=OFF -DNARABIO_BUILD_BENCH=OFF \
#       -DNARABIO_GTEST_SOURCE_DIR=/usr/src/googletest
# The programs are linked statically, so they run without copying any DLL;
# CTest runs them through wine64 (scripts/windows-test does all of this).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NARABIO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NARABIO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NARABIO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NARABIO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NARABIO_MINGW_TRIPLE})
# Libraries built for Windows outside the system, such as the Qt of
# scripts/windows-qt, are given in CMAKE_PREFIX_PATH and searched there too.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++, winpthread and libgomp go into each program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian keeps the 64-bit loader out of PATH.
find_program(NARABIO_WINE NAMES wine64 wine HINTS /usr/lib/wine)
if(NARABIO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NARABIO_WINE})
endif()
# The test programs list their tests when CTest runs them, not when they are
# built, so that building needs no wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# OpenMP's runtime goes into each program as well: FindOpenMP would take the
# import library of libgomp-1.dll.
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgomp.a
  OUTPUT_VARIABLE NARABIO_MINGW_LIBGOMP
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(EXISTS "${NARABIO_MINGW_LIBGOMP}")
  set(OpenMP_gomp_LIBRARY "${NARABIO_MINGW_LIBGOMP}" CACHE FILEPATH "libgomp, linked statically")
endif()

# Builds that hunt memory and undefined-behaviour faults. Qt itself stays
# uninstrumented: only this program's code is checked, Qt's faults are not ours
# to fix, and an instrumented Qt is not in Debian's archive.
#
#   -DRGBSEP_SANITIZE=ON  AddressSanitizer (with LeakSanitizer) and
#                         UndefinedBehaviorSanitizer for every target; any
#                         undefined behaviour stops the program. Run the
#                         tests as scripts/ci.d/20-sanitizers.sh does, with
#                         its ASAN_OPTIONS/LSAN_OPTIONS.
#   -DRGBSEP_THREADS=ON   ThreadSanitizer for every target, for the tests that
#                         open, move and close while a worker reads; run them
#                         as scripts/ci.d/22-threads.sh does.
#   -DRGBSEP_FUZZ=ON      also builds the libFuzzer targets in fuzz/; needs clang
#                         and implies RGBSEP_SANITIZE.

option(RGBSEP_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(RGBSEP_THREADS "Build with ThreadSanitizer" OFF)
option(RGBSEP_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(RGBSEP_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "RGBSEP_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    set(RGBSEP_SANITIZE ON CACHE BOOL "" FORCE)
endif()

if(RGBSEP_SANITIZE)
    # vptr checks need RTTI of every class a pointer may point at; Qt's
    # classes come from uninstrumented libraries, where it gives false reports.
    set(_rgbsep_sanitizers -fsanitize=address,undefined -fno-sanitize=vptr)
    add_compile_options(${_rgbsep_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(${_rgbsep_sanitizers})
endif()

if(RGBSEP_THREADS)
    if(RGBSEP_SANITIZE)
        message(FATAL_ERROR "ThreadSanitizer cannot be built with AddressSanitizer: choose one")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(RGBSEP_FUZZ)
    # Coverage feedback for the program's own code; the fuzz targets themselves
    # link the libFuzzer driver. The libraries they link are defined later,
    # which is fine: CMake resolves target names when it generates.
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()

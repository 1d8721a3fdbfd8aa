# Shared build helpers of the suite.

# Code includes headers by their path from the repository root: "platform/kernel/Names.h".
set(VELTRANE_INCLUDE_ROOT ${CMAKE_SOURCE_DIR})

include(GoogleTest)

# veltrane_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [RESOURCE_LOCK <name>]
# [TIMEOUT <seconds>]) A GoogleTest program in build/tests, registered with CTest test by
# test, run on Qt's offscreen platform. Each test gives itself a private shared-memory
# namespace and settings folder (platform/kernel/testing/TestEnvironment.h), so tests run
# in parallel; tests that need something of the machine that cannot be made private (a
# fixed port) name it as their RESOURCE_LOCK, and CTest runs them one at a time. A test
# may take 300 seconds, or the TIMEOUT of a program whose tests wait out a program's own
# longer limit.
function(veltrane_add_test name)
  cmake_parse_arguments(T "" "RESOURCE_LOCK;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  _veltrane_test_executable(${name} "${T_SOURCES}" "${T_LIBS}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(_props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${T_TIMEOUT})
  # End-to-end tests run whole programs beside the main program for tens of seconds: CTest
  # starts them first, so that none of them is left to run alone at the end.
  if(T_TIMEOUT GREATER 300)
    # A program that waits out a limit of minutes starts before everything else, or the run
    # would end waiting for it alone.
    list(APPEND _props COST ${T_TIMEOUT})
  elseif(name MATCHES "_program_tests$")
    list(APPEND _props COST 30)
  endif()
  if(T_LABELS)
    list(APPEND _props LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND _props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    TEST_PREFIX "${name}."
    PROPERTIES ${_props})
endfunction()

function(_veltrane_test_executable name sources libs)
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest_main)
  _veltrane_test_compile_options(${name})
  # Test files are compiled eight to a unit: what they instantiate alike (the test framework's
  # templates, containers, the window layer's inline code) is compiled once, not in each file,
  # which halves the time the tests take to build. A file whose helpers clash with another
  # file's of the same test program keeps them in a namespace named after the file, so that
  # files can be added or moved whatever unit they fall into (every program compiles as one
  # unit with UNITY_BUILD_BATCH_SIZE 0).
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set_property(GLOBAL APPEND PROPERTY VELTRANE_TEST_TARGETS ${name})
endfunction()

# Options every test file compiles with; the shared precompiled header is only taken by a
# file compiled as it was (Precompiled.cmake).
function(_veltrane_test_compile_options target)
  target_include_directories(${target} PRIVATE ${VELTRANE_INCLUDE_ROOT})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  target_compile_definitions(${target} PRIVATE VELTRANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                                               VELTRANE_TEST_DIR="${CMAKE_BINARY_DIR}/tests")
  # A test's own code is checked, never timed (the code under test keeps its optimisation,
  # and benchmarks time it): optimised for debugging, the tests build in a fifth less time.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og>)
  # Position-independent as Qt's users must be, and threaded as some libraries ask, whether
  # a test uses them or not.
  target_compile_options(${target} PRIVATE -fPIC -pthread)
endfunction()

# veltrane_xvfb_test(<name> [X11] [OPENGL] [WINDOW_MANAGER] [SCREEN <width>x<height>]
# SOURCES ... [LIBS ...]): a GoogleTest program run whole on a virtual X display of its own
# (scripts/with-xvfb.sh; 1280x1024 unless SCREEN gives another size). X11 puts Qt on the X
# platform (whatever QT_QPA_PLATFORM the run has), for tests that read pixels back at the X
# server's own font metrics; OPENGL does the same, so windows get OpenGL contexts drawn by
# Mesa. WINDOW_MANAGER runs it on the X platform under openbox, for what only a desktop has:
# frames and title bars, placement, sizes, focus and typed keys
# (platform/ui/testing/Desktop.h).
function(veltrane_xvfb_test name)
  cmake_parse_arguments(T "X11;OPENGL;WINDOW_MANAGER" "SCREEN" "SOURCES;LIBS;LABELS" ${ARGN})
  _veltrane_test_executable(${name} "${T_SOURCES}" "${T_LIBS}")
  set(_wm)
  if(T_SCREEN)
    list(APPEND _wm --screen=${T_SCREEN})
  endif()
  set(_labels "xvfb;${T_LABELS}")
  if(T_WINDOW_MANAGER)
    list(APPEND _wm --window-manager)
    target_link_libraries(${name} PRIVATE platform_ui_desktop_testing)
    list(APPEND _labels window-manager)
  endif()
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh ${_wm} $<TARGET_FILE:${name}>)
  # The whole program is one entry: a desktop table starts the real programs dozens of times
  # over, and its time grows with the machine's load (five minutes idle, ten on two loaded
  # processors); the bound is for a program that hangs, never for one that goes on.
  set_tests_properties(${name} PROPERTIES LABELS "${_labels}" TIMEOUT 1500 COST 60)
  if(T_X11 OR T_OPENGL OR T_WINDOW_MANAGER)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  endif()
endfunction()

# veltrane_library(<name> [STATIC|SHARED] SOURCES ... [LIBS ...]): a library of the suite.
function(veltrane_library name kind)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} ${kind} ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${VELTRANE_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# veltrane_program(<Name> SOURCES <window sources...> [MAIN <file>] [LIBS <libraries...>])
# veltrane_program(<Name> [MAIN <file>] LIBS <libraries...>)
# veltrane_program(<Name> WINDOWLESS [MAIN <file>] [LIBS <libraries...>])
# A program of the suite, every one written the same way (instlib/client/README.md):
# its window code becomes the static library <name>_window (lower case), which the
# program and the program's window tests link; the program <Name> in build/bin is MAIN
# (default main.cpp) over that library. LIBS are what the window code uses beyond the
# client pieces every program gets (attach box, data thread, ring reader, application
# base, window layer): its window-free core first. A program without SOURCES is MAIN over
# a window library it shares with another program (the two input watches). A WINDOWLESS
# program (the processor emulator) is MAIN over LIBS alone, with nothing of the window layer.
function(veltrane_program name)
  cmake_parse_arguments(P "WINDOWLESS" "MAIN" "SOURCES;LIBS" ${ARGN})
  if(NOT P_MAIN)
    set(P_MAIN main.cpp)
  endif()
  add_executable(${name} ${P_MAIN})
  target_include_directories(${name} PRIVATE ${VELTRANE_INCLUDE_ROOT})
  if(P_WINDOWLESS)
    target_link_libraries(${name} PRIVATE ${P_LIBS})
    return()
  endif()
  if(NOT P_SOURCES)
    # All of its window code is in a library it shares with another program.
    target_link_libraries(${name} PRIVATE ${P_LIBS} instlib_app instlib_client instlib platform_ui Qt5::Widgets)
    return()
  endif()
  string(TOLOWER ${name} lower)
  veltrane_library(${lower}_window STATIC
    SOURCES ${P_SOURCES}
    LIBS ${P_LIBS} instlib_app instlib_client instlib platform_ui Qt5::Widgets)
  target_link_libraries(${name} PRIVATE ${lower}_window)
endfunction()

# veltrane_sanitizer_test(<name> SANITIZER thread|address [XVFB] SOURCES ... [LIBS ...])
# A test that also runs in the sanitizer builds of scripts/test.sh: in a build configured
# with a matching VELTRANE_SANITIZE it is labelled "sanitize" and built by the target
# "sanitizer_tests"; in the plain build it is an ordinary test. XVFB runs it as
# veltrane_xvfb_test with OPENGL does. Under a sanitizer the program runs whole, as one
# test: a sanitized process is slow to start (shadow memory, interceptors, instrumented
# static set-up), which cost more than the tests themselves when each ran in a process of
# its own; and a program run whole shows its tests leave no process-wide state behind.
if(NOT TARGET sanitizer_tests)
  add_custom_target(sanitizer_tests)
endif()
function(veltrane_sanitizer_test name)
  cmake_parse_arguments(T "XVFB" "SANITIZER" "SOURCES;LIBS;LABELS" ${ARGN})
  set(_labels ${T_LABELS})
  if(VELTRANE_SANITIZE)
    if(NOT VELTRANE_SANITIZE MATCHES "${T_SANITIZER}")
      return()
    endif()
    list(APPEND _labels sanitize)
  endif()
  if(T_XVFB)
    veltrane_xvfb_test(${name} OPENGL SOURCES ${T_SOURCES} LIBS ${T_LIBS} LABELS ${_labels})
    # Mesa's software renderer draws on the calling thread: no threads of its own for the
    # sanitizer to watch. The longest access history keeps the stacks of a busy render
    # thread's posts, which the suppressions are matched against.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "LP_NUM_THREADS=0"
                 "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan-qt-gl.supp:history_size=7"
                 "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan-qt-gl.supp")
  elseif(VELTRANE_SANITIZE)
    _veltrane_test_executable(${name} "${T_SOURCES}" "${T_LIBS}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${_labels}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
  else()
    veltrane_add_test(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS} LABELS ${_labels})
  endif()
  if(VELTRANE_SANITIZE)
    add_dependencies(sanitizer_tests ${name})
  endif()
endfunction()

# veltrane_fuzz_target(<name> SOURCES ... LIBS ... [CORPUS <dir>] [MAX_LEN <bytes>])
# A libFuzzer target of a reader of outside input, built only with -DVELTRANE_FUZZ=ON and
# clang (scripts/fuzz.sh configures that build). Each target is listed in
# build/fuzz/targets.txt with its seed corpus and input size limit, so scripts/fuzz.sh
# runs every one of them for a bounded time.
if(VELTRANE_FUZZ AND NOT TARGET fuzz_targets)
  add_custom_target(fuzz_targets)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "")
endif()
function(veltrane_fuzz_target name)
  if(NOT VELTRANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_include_directories(${name} PRIVATE ${VELTRANE_INCLUDE_ROOT})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(fuzz_targets ${name})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${name} ${F_MAX_LEN} ${F_CORPUS}\n")
endfunction()

# Libraries that read outside input carry the fuzzer's coverage in a fuzzing build.
function(veltrane_fuzz_coverage target)
  if(VELTRANE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Precompiled.cmake)

# Libraries that must never link the window layer (veltrane_window_free).
include(${CMAKE_CURRENT_LIST_DIR}/WindowFree.cmake)

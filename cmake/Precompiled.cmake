# Shared precompiled headers. Parsing headers is most of a file's compile time: the test
# framework's in every test, Qt's and the window layer's in all window code. Each set is
# parsed once, into a header that every target compiled with the same definitions takes.

option(VELTRANE_PCH "Targets share precompiled headers of the test framework, Qt and the window layer" ON)

# Called once every folder is added, so every target and its links are known.
function(veltrane_precompile_headers)
  if(NOT VELTRANE_PCH)
    return()
  endif()
  _veltrane_precompile_window_headers()
  if(VELTRANE_BUILD_TESTS)
    _veltrane_precompile_test_headers()
  endif()
endfunction()

# Window code: the libraries and programs that use the window layer, compiled as it is.
function(_veltrane_precompile_window_headers)
  add_library(veltrane_window_pch OBJECT ${VELTRANE_INCLUDE_ROOT}/cmake/Precompiled.cpp)
  # Compiled as the window layer's own files are (it takes the header too, so it cannot be linked).
  get_target_property(uiLinks platform_ui LINK_LIBRARIES)
  target_link_libraries(veltrane_window_pch PRIVATE ${uiLinks})
  target_include_directories(veltrane_window_pch PRIVATE $<TARGET_PROPERTY:platform_ui,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(veltrane_window_pch PRIVATE $<TARGET_PROPERTY:platform_ui,INTERFACE_COMPILE_DEFINITIONS>)
  target_precompile_headers(veltrane_window_pch PRIVATE platform/ui/Ui.h)
  get_property(tests GLOBAL PROPERTY VELTRANE_TEST_TARGETS)
  _veltrane_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target IN_LIST tests OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    # clang refuses a header precompiled with another symbol visibility than the file's (the
    # shared dialogs library hides its symbols): such a target parses its headers itself there.
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND visibility STREQUAL "hidden")
      continue()
    endif()
    _veltrane_usage_closure(${target} closure)
    if("Qt5::Widgets" IN_LIST closure)
      target_precompile_headers(${target} REUSE_FROM veltrane_window_pch)
    endif()
  endforeach()
endfunction()

# Tests: one header of the test framework, one of it with Qt's test and widget headers and
# the window layer, taken by the tests whose files are compiled with the widget definitions.
function(_veltrane_precompile_test_headers)
  _veltrane_test_pch(veltrane_test_pch "" <gtest/gtest.h> <gmock/gmock.h>)
  _veltrane_test_pch(veltrane_widget_test_pch "platform_ui_testing" <gtest/gtest.h> <gmock/gmock.h> <QTest>
                     platform/ui/Ui.h platform/ui/testing/UiTest.h)
  get_property(tests GLOBAL PROPERTY VELTRANE_TEST_TARGETS)
  foreach(test IN LISTS tests)
    _veltrane_usage_closure(${test} closure)
    if("Qt5::Widgets" IN_LIST closure AND "Qt5::Test" IN_LIST closure)
      target_precompile_headers(${test} REUSE_FROM veltrane_widget_test_pch)
    else()
      target_precompile_headers(${test} REUSE_FROM veltrane_test_pch)
    endif()
  endforeach()
endfunction()

function(_veltrane_test_pch name libs)
  add_library(${name} OBJECT ${VELTRANE_INCLUDE_ROOT}/cmake/Precompiled.cpp)
  _veltrane_test_compile_options(${name})
  target_link_libraries(${name} PRIVATE ${libs})
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

# The targets defined in a folder and every folder below it.
function(_veltrane_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _veltrane_targets_below(${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The targets whose compile definitions and include folders a target takes (its own links
# and, transitively, the public ones of each).
function(_veltrane_usage_closure target out)
  set(seen "")
  get_target_property(pending ${target} LINK_LIBRARIES)
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST seen OR NOT TARGET "${lib}")
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(aliased ${lib} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
    endif()
    get_target_property(public ${lib} INTERFACE_LINK_LIBRARIES)
    if(public)
      list(APPEND pending ${public})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

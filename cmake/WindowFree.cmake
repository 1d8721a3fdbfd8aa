# Window-free libraries: the work that needs no window (instrument library, engine,
# configuration files, services, writers, the core of each program) must never link the
# window layer or Qt's GUI modules, so it runs and is tested without a display and other
# programs can take it without a window.
#
# veltrane_window_free(<target>...) marks targets as window-free. Once every folder is
# read, the link closure of each marked target is written to
# build/window_free/layers.txt, and the test "window_free_layers" fails, naming the
# path, when one of them reaches the window layer.

# What a window-free library must not reach: target names and raw library names.
set(VELTRANE_WINDOW_LAYER platform_ui platform_ui_testing platform_gl Qt5::Widgets Qt5::Gui Qt5::OpenGL
  Qt5::Test)
set(VELTRANE_WINDOW_LAYER_FILES "Qt5(Widgets|Gui|OpenGL|Test)")

function(veltrane_window_free)
  set_property(GLOBAL APPEND PROPERTY VELTRANE_WINDOW_FREE_TARGETS ${ARGN})
endfunction()

# The libraries `item` links directly, as target or library names.
function(_veltrane_direct_links item out)
  set(links "")
  if(TARGET ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(${out} ${aliased} PARENT_SCOPE)
      return()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${item} ${property})
      if(value)
        list(APPEND links ${value})
      endif()
    endforeach()
  endif()
  set(names "")
  foreach(link IN LISTS links)
    # A static library's private links arrive as $<LINK_ONLY:name>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(NOT link STREQUAL "" AND NOT link MATCHES "^-")
      list(APPEND names ${link})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# The report lines of `target`: one "leak: <target> -> ... -> <window layer>" per window
# piece its closure reaches, then "ok: <target> links <closure>".
function(_veltrane_window_free_lines target out)
  set(lines "")
  set(seen ${target})
  set(queue ${target})
  string(MAKE_C_IDENTIFIER "${target}" id)
  set(path_${id} ${target})
  while(queue)
    list(POP_FRONT queue item)
    _veltrane_direct_links(${item} links)
    foreach(link IN LISTS links)
      if(link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      string(MAKE_C_IDENTIFIER "${link}" id)
      string(MAKE_C_IDENTIFIER "${item}" parent)
      set(path_${id} "${path_${parent}} -> ${link}")
      if(link IN_LIST VELTRANE_WINDOW_LAYER OR link MATCHES "${VELTRANE_WINDOW_LAYER_FILES}")
        list(APPEND lines "leak: ${path_${id}}")
      else()
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  list(JOIN seen " " closure)
  list(APPEND lines "ok: ${target} links ${closure}")
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

function(_veltrane_window_free_report file)
  set(text "")
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      string(APPEND text "leak: ${target} is marked window-free but no such target exists\n")
      continue()
    endif()
    _veltrane_window_free_lines(${target} lines)
    list(JOIN lines "\n" joined)
    string(APPEND text "${joined}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

function(_veltrane_window_free_check)
  get_property(targets GLOBAL PROPERTY VELTRANE_WINDOW_FREE_TARGETS)
  list(REMOVE_DUPLICATES targets)
  set(dir ${CMAKE_BINARY_DIR}/window_free)
  _veltrane_window_free_report(${dir}/layers.txt ${targets})
  if(NOT VELTRANE_BUILD_TESTS)
    return()
  endif()
  add_test(NAME window_free_layers
    COMMAND ${CMAKE_COMMAND} -DREPORT=${dir}/layers.txt -P ${VELTRANE_CMAKE_DIR}/CheckWindowFree.cmake)
  # The check itself is checked: a window-free library made to link the window layer
  # through an ordinary library must be caught, with the path that leads there.
  add_library(window_free_probe INTERFACE)
  target_link_libraries(window_free_probe INTERFACE instlib_profile instlib_app)
  _veltrane_window_free_report(${dir}/probe.txt window_free_probe)
  add_test(NAME window_free_layers_catch_a_leak
    COMMAND ${CMAKE_COMMAND} -DREPORT=${dir}/probe.txt -P ${VELTRANE_CMAKE_DIR}/CheckWindowFree.cmake)
  set_tests_properties(window_free_layers_catch_a_leak PROPERTIES
    PASS_REGULAR_EXPRESSION "leak: window_free_probe -> instlib_app -> platform_ui")
endfunction()

set(VELTRANE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _veltrane_window_free_check)

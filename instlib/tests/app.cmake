# The application base: COvoApp, registry-backed values, the about box, the progress
# window, the attach box (widget tests, offscreen) and the launcher (real processes).
if(TARGET instlib_app)
  veltrane_add_test(instlib_app_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/app/OvoAppTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/app/RegistryValuesTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/app/DlgAboutTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/app/ProgressWndTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/app/AttachBoxTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/app/InstanceCheckerTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/app/InstanceCheckerWindowTest.cpp
    LIBS instlib_app instlib_testing platform_ui_testing platform_testing)
  # The second start of a program, for the single-instance window test.
  add_executable(instance_checker_peer ${CMAKE_CURRENT_LIST_DIR}/app/InstanceCheckerPeer.cpp)
  target_link_libraries(instance_checker_peer PRIVATE instlib_app)
  set_target_properties(instance_checker_peer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(instlib_app_tests instance_checker_peer)
endif()

veltrane_add_test(instlib_launcher_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/LauncherTest.cpp
  LIBS instlib platform_testing)
add_dependencies(instlib_launcher_tests argv_recorder)

# The version every program file of the suite carries.
if(TARGET instlib_app)
  veltrane_add_test(program_version_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/ProgramVersionTest.cpp
    LIBS instlib_app)
  target_compile_definitions(program_version_tests PRIVATE VELTRANE_TEST_PROJECT_VERSION="${PROJECT_VERSION}")
  add_dependencies(program_version_tests Nexora File Single NTrode Oscilloscope Raster Panel Heatgrid Ohmsweep Crosstalk
                   Clarimeter Modulation Rigtree Levelgate Pinwriter Linewarden Pinwarden TavrelGUI Plugrunner)
endif()

# Every program beside the real main program, ended by SIGTERM or SIGINT.
if(TARGET instlib_app)
  veltrane_add_test(program_end_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/ProgramEndTest.cpp
    LIBS utility_testing instlib platform_testing platform_registry)
  add_dependencies(program_end_tests Nexora Raster Panel Heatgrid Clarimeter Modulation Rigtree Oscilloscope Crosstalk
                   Plugrunner)
endif()

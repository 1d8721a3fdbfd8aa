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
    LIBS instlib_app instlib_testing platform_ui_testing platform_testing)
endif()

veltrane_add_test(instlib_launcher_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/LauncherTest.cpp
  LIBS instlib platform_testing)
add_dependencies(instlib_launcher_tests argv_recorder)

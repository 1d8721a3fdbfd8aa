veltrane_add_test(instlib_instance_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstanceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FullShmTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HoldingsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/KeptSettingsTest.cpp
  LIBS instlib instlib_testing)

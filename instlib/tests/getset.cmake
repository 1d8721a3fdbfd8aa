veltrane_add_test(instlib_getset_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChannelsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GettersTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SettersTest.cpp
  LIBS instlib instlib_testing)

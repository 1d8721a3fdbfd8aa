veltrane_add_test(instlib_ring_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmtRingTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RecRingTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TransferTest.cpp
  LIBS instlib instlib_testing)

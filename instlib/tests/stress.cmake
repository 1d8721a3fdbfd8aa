veltrane_add_test(instlib_ring_stress_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmtStressProcessTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RecStressProcessTest.cpp
  LIBS instlib instlib_testing)

veltrane_sanitizer_test(instlib_ring_thread_tests SANITIZER thread
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmtStressThreadTest.cpp
  LIBS instlib instlib_testing)

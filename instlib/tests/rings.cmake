# Ring algorithms on small rings; they also run under AddressSanitizer, since the
# consumer and the readers take lengths and indices from memory any program can write.
veltrane_sanitizer_test(instlib_ring_tests SANITIZER address
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XmtRingTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RecRingTest.cpp
  LIBS instlib instlib_testing)

veltrane_add_test(instlib_transfer_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransferTest.cpp
  LIBS instlib instlib_testing)

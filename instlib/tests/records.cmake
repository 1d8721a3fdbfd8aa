# The record layouts and the rules of their texts; under the address and undefined-behaviour
# sanitizers too, as the readers and writers of bounded fields they are.
veltrane_sanitizer_test(instlib_records_tests SANITIZER address
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordLayoutTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RecordRulesTest.cpp
  LIBS instlib)

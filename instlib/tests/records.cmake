veltrane_add_test(instlib_records_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordLayoutTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RecordRulesTest.cpp
  LIBS instlib)

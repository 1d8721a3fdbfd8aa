# Index and length checks against crafted records: also run under AddressSanitizer and
# UndefinedBehaviorSanitizer.
veltrane_sanitizer_test(instlib_getset_tests SANITIZER address
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChannelsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GettersTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SettersTest.cpp
  LIBS instlib instlib_testing)

veltrane_add_test(instlib_packet_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PacketTest.cpp
  LIBS instlib)

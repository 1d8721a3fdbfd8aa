veltrane_add_test(instlib_image_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageLayoutTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ImageStoreTest.cpp
  LIBS instlib)
veltrane_sanitizer_test(instlib_status_tests SANITIZER thread
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StatusBufferTest.cpp
  LIBS instlib)
veltrane_add_test(instlib_instance_buffers_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstanceBuffersTest.cpp
  LIBS instlib instlib_testing)

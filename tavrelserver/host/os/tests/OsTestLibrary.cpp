// A run-time library for the loading tests.
#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) uint32_t tavrelTestWord = 0xC0FFEE11u;
__attribute__((visibility("default"))) uint16_t tavrelTestHalf = 0xBEEF;
__attribute__((visibility("default"))) int tavrelTestAdd(int a, int b) { return a + b; }
}

// The ring operations on one block: empty and full, wrapping, the string elements' skip
// rule, and every way a damaged block is refused before anything is copied.

#include "tavrelserver/host/plugins/tests/PluginRingTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ringtest::LocalRing;

TEST(PluginRing, EmptyRingReadsAsEmptyAndElementOfFreeSizeIsFull) {
  LocalRing ring(64);
  uint8_t element[64] = {};
  EXPECT_EQ(GetElementFromBuffer(element, 8, ring.block(), ring.size()), 1);
  uint32_t free = 0;
  ASSERT_EQ(GetFreeBufferSize(ring.block(), ring.size(), &free), 0);
  EXPECT_EQ(free, 64u);
  EXPECT_EQ(AddElementToBuffer(element, 64, ring.block(), ring.size()), 1);  // one byte always stays free
  EXPECT_EQ(AddElementToBuffer(element, 63, ring.block(), ring.size()), 0);
  EXPECT_EQ(AddElementToBuffer(element, 1, ring.block(), ring.size()), 1);
  ASSERT_EQ(GetFreeBufferSize(ring.block(), ring.size(), &free), 0);
  EXPECT_EQ(free, 1u);
}

TEST(PluginRing, ElementEndingAtTheCapacityLeavesBothIndicesAtZero) {
  LocalRing ring(64);
  ring.Place(48);
  const uint8_t element[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_EQ(AddElementToBuffer(element, 16, ring.block(), ring.size()), 0);
  EXPECT_EQ(ring.control().head, 0u);
  uint8_t read[16] = {};
  ASSERT_EQ(GetElementFromBuffer(read, 16, ring.block(), ring.size()), 0);
  EXPECT_EQ(ring.control().tail, 0u);
  EXPECT_EQ(memcmp(read, element, 16), 0);
}

TEST(PluginRing, ElementWrapsAroundTheEnd) {
  LocalRing ring(64);
  ring.Place(56);
  uint8_t element[20];
  for (int k = 0; k < 20; ++k) element[k] = uint8_t(100 + k);
  ASSERT_EQ(AddElementToBuffer(element, 20, ring.block(), ring.size()), 0);
  EXPECT_EQ(ring.control().head, 12u);
  EXPECT_EQ(ring.data()[0], 108);
  uint8_t read[20] = {};
  ASSERT_EQ(GetElementFromBuffer(read, 20, ring.block(), ring.size()), 0);
  EXPECT_EQ(memcmp(read, element, 20), 0);
  EXPECT_EQ(ring.control().tail, 12u);
}

TEST(PluginRing, PartialElementIsAnErrorNotEmpty) {
  LocalRing ring(64);
  const uint8_t six[6] = {};
  ASSERT_EQ(AddElementToBuffer(six, 6, ring.block(), ring.size()), 0);
  uint8_t read[16];
  EXPECT_EQ(GetElementFromBuffer(read, 16, ring.block(), ring.size()), -1);
}

// A head or tail outside the data area (at it, past it, or near 2^32 where an addition
// would wrap) is refused by every operation, and nothing is copied in or out.
TEST(PluginRing, IndexOutsideTheDataAreaIsCorruptionBeforeAnyCopy) {
  const uint32_t bad[] = {64, 65, 0xFFFFFFF0u, 0xFFFFFFFFu};
  for (const uint32_t index : bad) {
    for (const bool head : {true, false}) {
      SCOPED_TRACE(std::to_string(index) + (head ? " head" : " tail"));
      LocalRing ring(64);
      (head ? ring.control().head : ring.control().tail) = index;
      uint8_t element[8] = {9, 9, 9, 9, 9, 9, 9, 9};
      EXPECT_EQ(AddElementToBuffer(element, 8, ring.block(), ring.size()), -1);
      EXPECT_EQ(GetElementFromBuffer(element, 8, ring.block(), ring.size()), -1);
      uint32_t free = 0;
      EXPECT_EQ(GetFreeBufferSize(ring.block(), ring.size(), &free), -1);
      PluginStringElement header{};
      char text[PLUGIN_TEXT_BYTES];
      EXPECT_EQ(AddStringElementToBuffer(&header, "x", ring.block(), ring.size()), -1);
      EXPECT_EQ(GetStringElementFromBuffer(&header, text, ring.block(), ring.size()), -1);
      EXPECT_EQ(element[0], 9);
      for (uint32_t k = 0; k < ring.capacity(); ++k) ASSERT_EQ(ring.data()[k], 0);
    }
  }
}

TEST(PluginRing, TooSmallBlockIsRefused) {
  LocalRing ring(64);
  uint8_t element[4] = {};
  EXPECT_EQ(AddElementToBuffer(element, 4, ring.block(), PLUGIN_RING_HEADER), -1);
  EXPECT_EQ(AddElementToBuffer(element, 4, nullptr, 84), -1);
  EXPECT_EQ(AddElementToBuffer(element, 0, ring.block(), ring.size()), -1);
}

TEST(PluginStringRing, TextOf127IsAcceptedAnd128IsRefused) {
  LocalRing ring(1000);
  PluginStringElement header{};
  EXPECT_EQ(AddStringElementToBuffer(&header, std::string(128, 'a').c_str(), ring.block(), ring.size()), -2);
  ASSERT_EQ(AddStringElementToBuffer(&header, std::string(127, 'b').c_str(), ring.block(), ring.size()), 0);
  EXPECT_EQ(header.length, 142u);
  PluginStringElement read{};
  char text[PLUGIN_TEXT_BYTES];
  ASSERT_EQ(GetStringElementFromBuffer(&read, text, ring.block(), ring.size()), 0);
  EXPECT_EQ(std::string(text), std::string(127, 'b'));
  EXPECT_EQ(read.length, 142u);
}

// Where the header would not fit before the end, the writer zeroes those bytes and starts
// at 0; the reader skips them by the same rule. A header that ends exactly at the end
// continues with its text at 0.
TEST(PluginStringRing, HeaderNeverStraddlesTheEnd) {
  const struct {
    uint32_t at;
    uint32_t headAfter;
  } cases[] = {{90, 19}, {86, 5}, {85, 4}};  // capacity 100: 10, 14 and 15 bytes left
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    LocalRing ring(100);
    memset(ring.data(), 0x55, 100);
    ring.Place(c.at);
    PluginStringElement header{};
    header.value = 77;
    header.charset = 3;
    ASSERT_EQ(AddStringElementToBuffer(&header, "abcd", ring.block(), ring.size()), 0);
    EXPECT_EQ(ring.control().head, c.headAfter % 100);
    if (c.at == 90) {
      for (uint32_t k = 90; k < 100; ++k) EXPECT_EQ(ring.data()[k], 0) << k;
    }
    PluginStringElement read{};
    char text[PLUGIN_TEXT_BYTES];
    ASSERT_EQ(GetStringElementFromBuffer(&read, text, ring.block(), ring.size()), 0);
    EXPECT_STREQ(text, "abcd");
    EXPECT_EQ(read.value, 77u);
    EXPECT_EQ(read.charset, 3);
    EXPECT_EQ(ring.control().tail, ring.control().head);
    EXPECT_EQ(GetStringElementFromBuffer(&read, text, ring.block(), ring.size()), 1);
  }
}

TEST(PluginStringRing, SkippingNeedsRoomBeforeTheTail) {
  LocalRing ring(100);
  ring.control().head = 90;
  ring.control().tail = 10;  // 10 bytes free at the end, 10 at the start: too few for 19
  PluginStringElement header{};
  EXPECT_EQ(AddStringElementToBuffer(&header, "abcd", ring.block(), ring.size()), 1);
}

// Elements the reader refuses: no text byte at all, longer than any element, longer than
// what is there, a text without its zero, bytes written into the skipped end.
TEST(PluginStringRing, MalformedElementsAreRefused) {
  const struct {
    const char* what;
    uint32_t length;
    uint32_t head;
    bool terminated;
  } cases[] = {
      {"no text byte", 14, 40, true},
      {"longer than 142", 143, 160, true},
      {"longer than written", 30, 20, true},
      {"unterminated", 20, 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LocalRing ring(200);
    PluginStringElement header{};
    header.length = c.length;
    memcpy(ring.data(), &header, sizeof header);
    memset(ring.data() + sizeof header, 'q', 150);
    if (c.terminated) ring.data()[c.length - 1] = 0;
    ring.control().head = c.head;
    PluginStringElement read{};
    char text[PLUGIN_TEXT_BYTES] = "untouched";
    EXPECT_EQ(GetStringElementFromBuffer(&read, text, ring.block(), ring.size()), -1);
    EXPECT_EQ(ring.control().tail, 0u);
    EXPECT_EQ(text[0], '\0');
  }
  LocalRing skipped(100);
  skipped.control().tail = 90;
  skipped.control().head = 95;  // a writer never puts anything into the last 13 bytes
  PluginStringElement read{};
  char text[PLUGIN_TEXT_BYTES];
  EXPECT_EQ(GetStringElementFromBuffer(&read, text, skipped.block(), skipped.size()), -1);
}

TEST(PluginStringRing, ManyElementsAroundTheRingKeepOrderAndText) {
  LocalRing ring(301);  // an odd capacity, so the skip rule meets every remainder
  for (uint32_t n = 0; n < 2000; ++n) {
    const std::string text(n % 40, char('a' + n % 26));
    PluginStringElement header{};
    header.value = n;
    ASSERT_EQ(AddStringElementToBuffer(&header, text.c_str(), ring.block(), ring.size()), 0) << n;
    PluginStringElement read{};
    char got[PLUGIN_TEXT_BYTES];
    ASSERT_EQ(GetStringElementFromBuffer(&read, got, ring.block(), ring.size()), 0) << n;
    ASSERT_EQ(read.value, n);
    ASSERT_EQ(text, got);
  }
}

}  // namespace

#pragma once
// Field-by-field little-endian serialisation into a byte vector.
//
// Every file layout is written through this, one field at a time, so the bytes on disk
// never depend on a compiler's struct padding.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "instlib/qzRecordText.h"

namespace filewriters {

// Bounded view of a fixed text field that may lack its NUL.
inline std::string_view FixedText(const char* field, size_t size) {
  return std::string_view(field, strnlen(field, size));
}

class FieldWriter {
 public:
  explicit FieldWriter(std::vector<uint8_t>& out) : out_(out) {}

  FieldWriter& U8(uint8_t v) { return Bytes(&v, 1); }
  FieldWriter& U16(uint16_t v) { return Little(v, 2); }
  FieldWriter& I16(int16_t v) { return Little(static_cast<uint16_t>(v), 2); }
  FieldWriter& U32(uint32_t v) { return Little(v, 4); }
  FieldWriter& U64(uint64_t v) { return Little(v, 8); }
  FieldWriter& F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  FieldWriter& Zeros(size_t n) {
    out_.insert(out_.end(), n, 0);
    return *this;
  }
  FieldWriter& Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
    return *this;
  }
  // Magic tags and other texts that fill their field exactly, with no terminator.
  FieldWriter& Tag(std::string_view tag) { return Bytes(tag.data(), tag.size()); }
  // A text in a field of `size` bytes: cut at a character boundary to at most `room` bytes
  // (size for a field that may be full, size - 1 for one that keeps its NUL), NUL-padded.
  FieldWriter& Text(std::string_view text, size_t size, size_t room) {
    size_t n = qzUtf8PrefixLength(text, room < size ? room : size);
    Bytes(text.data(), n);
    return Zeros(size - n);
  }
  // A label field: at most size - 1 characters and a NUL.
  FieldWriter& Label(std::string_view text, size_t size) { return Text(text, size, size - 1); }
  // Pads with zeros up to `length` bytes from `start`.
  FieldWriter& PadTo(size_t start, size_t length) {
    size_t used = out_.size() - start;
    if (used < length) Zeros(length - used);
    return *this;
  }
  size_t Size() const { return out_.size(); }

 private:
  FieldWriter& Little(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::vector<uint8_t>& out_;
};

}  // namespace filewriters

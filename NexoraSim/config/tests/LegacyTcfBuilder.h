#pragma once
// Writes binary configuration files of the older versions for tests: magic, version
// text, 160 channel records of one layout (zero unless a test puts values in) and a
// stream of old-header packets.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class LegacyTcfBuilder {
public:
  // Version "1.0" files carry a 9-byte header; every other version 16 bytes.
  LegacyTcfBuilder(const std::string& magic, const std::string& versionText, size_t recordSize)
      : records_(160, std::vector<uint8_t>(recordSize, 0)) {
    header_ = magic.substr(0, 6);
    header_.resize(6, '\0');
    if (magic == "qz2003") {
      header_ += versionText.substr(0, 3);
    } else {
      std::string text = versionText.substr(0, 10);
      text.resize(10, '\0');
      header_ += text;
    }
  }

  template <typename T>
  void Put(unsigned record, size_t offset, T value) {
    std::memcpy(records_.at(record).data() + offset, &value, sizeof value);
  }
  void PutText(unsigned record, size_t offset, const std::string& text) {
    std::memcpy(records_.at(record).data() + offset, text.data(), text.size());
  }

  // An old-header packet: u32 time, u16 channel id, u8 type, u8 length, payload words.
  void Packet(uint8_t type, const std::vector<uint32_t>& payload, int dlen = -1) {
    const auto length = static_cast<uint8_t>(dlen < 0 ? static_cast<int>(payload.size()) : dlen);
    std::string p(8, '\0');
    const uint16_t chid = 0x8000;
    std::memcpy(p.data() + 4, &chid, 2);
    p[6] = static_cast<char>(type);
    p[7] = static_cast<char>(length);
    for (uint32_t word : payload) p.append(reinterpret_cast<const char*>(&word), 4);
    stream_ += p;
  }
  void RawStream(const std::string& bytes) { stream_ += bytes; }

  std::string Bytes() const {
    std::string bytes = header_;
    for (const auto& r : records_) bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
    return bytes + stream_;
  }

private:
  std::string header_;
  std::vector<std::vector<uint8_t>> records_;
  std::string stream_;
};

inline uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

/*
 * Drops whole characters from a label's end until its measured width fits.
 */
#include "ChannelGrid/core/CellLabel.h"

namespace grid {

std::string ShortenedLabel(std::string label, int width, const std::function<int(const std::string&)>& measure) {
  while (!label.empty() && measure(label) >= width) {
    // Bytes 10xxxxxx continue a character, so "aé" (3 bytes) is cut from index 2 back to 1.
    size_t cut = label.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
    label.erase(cut);
  }
  return label;
}

}  // namespace grid

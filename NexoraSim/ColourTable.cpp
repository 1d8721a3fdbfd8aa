/*
 * Lists the shared display colours with their profile keys, default texts and colour numbers. The
 * numbers skip values (entry 0 is 48, entry 1 is 50), so an index cannot replace one.
 */
#include "NexoraSim/ColourTable.h"

namespace nexora {

const ColourTableEntry kColourTableEntries[14] = {
    {"Background", "0x000000", 48},
    {"Grid Lines", "0x303030", 50},
    {"Continuous Wave", "0xA0A0A0", 52},
    {"Threshold Level", "0xC00000", 55},
    {"Unclassified Unit", "0xc0c0c0", 57},
    {"Unit 1", "0xFF3399", 58},
    {"Unit 2", "0x00FFFF", 59},
    {"Unit 3", "0xFFFF00", 60},
    {"Unit 4", "0x9900CC", 61},
    {"Unit 5", "0x00FF00", 62},
    {"Noise Unit", "0x4E311F", 73},
    {"Unselected Channel Text", "0x000000", 74},
    {"Selected Channel Text", "0xC0C0C0", 75},
    {"Selected Channel Background", "0xFFFF00", 76},
};

}  // namespace nexora

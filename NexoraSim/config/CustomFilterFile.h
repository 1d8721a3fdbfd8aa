#pragma once
// Custom digital filters from XML parameter files: one filter of two cascaded
// second-order sections per file, checked field by field and sent as a filter
// definition to every running instrument of instance 0.

#include "NexoraSim/config/ConfigMessages.h"

// Loads the file and sends it as filter 13 + filterIndex. True when the filter was sent
// (also when no instrument runs); false after the notice to `messages` that names the
// first problem. The caller advances the index only after a success, so failed files
// leave no gap.
bool LoadCustomFilterXml(const char* path, unsigned filterIndex, ConfigMessages& messages);

// Highest corner frequency a filter may have: half the 30 kHz sample clock.
constexpr double kMaxFilterCornerHz = 15000.0;

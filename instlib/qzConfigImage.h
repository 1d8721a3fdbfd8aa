#pragma once
// Layouts and initial contents of the configuration image, status buffer and spike cache.
// The creator of an instance calls the initialisers on fresh (already zero) mappings.

#include <cstdint>

// Writes the configuration image's initial values (running marker, default colours).
void qzInitConfigImage(uint8_t* cfg);

// Writes the spike cache's header words and each channel cache's header.
void qzInitSpikeCache(uint8_t* spk);

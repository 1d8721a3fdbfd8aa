#pragma once
// What the device layer uses of the two live links (data-source kinds 2 and 4). Each link
// connects at DeviceInit, runs an acquisition thread that fills the record ring, and ends
// that thread with a result the device layer turns back into an error code:
// code = 0x80000000 - result (modulo 2^32).

#include <cstdint>

// Halvix Direct headstage.
int ConnectHalvixDirect();  // 0 connected, else an error code for PrintHalvixErrorString
void PrintHalvixErrorString(int code);
void ShutdownHalvix();
uint32_t HalvixDirectProcessingLoop(void* unused);
void HalvixAsynchOps();  // main thread, on every sample-clock event of the link
void HalvixReset();
void CloseHalvixAcquisition();

// Skyvo instrument.
int ConnectSkyvo();
void PrintSkyvoErrorString(int code);
void ShutdownSkyvo();
uint32_t SkyvoProcessingLoop(void* unused);
void SkyvoAsynchOps();  // main thread, on every sample-clock event of the link
void SkyvoReset();
void CloseSkyvoAcquisition();

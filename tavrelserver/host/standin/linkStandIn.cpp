// Stand-in of the live links: their channel counts before a device reports its own, and a
// connection that always fails, since no link is built yet.

#include "tavrelserver/host/links.h"
#include "tavrelserver/host/nspHost.h"

#include <cstdio>

int32_t g_nHalvixDirectChans = 96;
int32_t g_nSkyvoChans = 256;

namespace {

constexpr int kNotAvailable = 2;  // the code of a device not found

void PrintNotAvailable() { printf("The live link of this device is not available in this build\n"); }

}  // namespace

int ConnectHalvixDirect() { return kNotAvailable; }
void PrintHalvixErrorString(int) { PrintNotAvailable(); }
void ShutdownHalvix() {}
uint32_t HalvixDirectProcessingLoop(void*) { return 0; }
void HalvixAsynchOps() {}
void HalvixReset() {}
void CloseHalvixAcquisition() {}

int ConnectSkyvo() { return kNotAvailable; }
void PrintSkyvoErrorString(int) { PrintNotAvailable(); }
void ShutdownSkyvo() {}
uint32_t SkyvoProcessingLoop(void*) { return 0; }
void SkyvoReset() {}
void CloseSkyvoAcquisition() {}

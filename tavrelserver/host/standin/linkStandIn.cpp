// Stand-in of the live links: their channel counts, before a device reports its own.

#include "tavrelserver/host/nspHost.h"

int32_t g_nHalvixDirectChans = 96;
int32_t g_nSkyvoChans = 256;

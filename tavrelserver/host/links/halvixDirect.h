#pragma once
// The headstage link's module state shared by its USB FIFO path (halvixDirect.cpp) and its
// SPI adapter path (halvixCheetah.cpp). The device layer uses only links.h.

#include "tavrelserver/host/links/cheetahLibrary.h"
#include "tavrelserver/host/links/linkCommon.h"

#include <atomic>
#include <cstdint>

extern std::atomic<bool> m_bQuitAcquisition;
extern LinkPark m_bHardReset;
extern LinkRing m_halvixRing;
extern LinkTexts m_halvixTexts;
extern int m_hCheetah;
extern CheetahLibrary m_cheetah;
// Written by the acquisition thread, read by the main thread.
extern std::atomic<uint32_t> g_nVideoSynchTime;
extern std::atomic<uint32_t> m_nDiscrepancies;
// The main thread's sample clock, published every tick for the acquisition thread.
extern std::atomic<uint64_t> m_nClockCopy;

// The folder the adapter library is loaded from (null: the program's folder).
void HalvixSetLibraryFolder(const char* folder);
const char* HalvixLibraryFolder();
// Forgets the 256-channel format and the headstage's count (a new server run, for tests).
void HalvixForgetHeadstage();
bool HalvixFtdi256();

int ConnectToFtdi();
int ConnectToCheetah();
uint32_t CheetahProcessingLoop();
// Powers the adapter's target off, closes it and unloads the library.
void ShutdownCheetah();
void InitCRCTable();

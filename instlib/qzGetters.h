#pragma once
// Configuration getters: read the configuration image of an instance.
//
// Every getter follows one rule, in this order: instance not open gives 1; the numbers
// given are range-checked (channel 6; processor, bank, group, filter 5; n-trode 13); the
// record must be present (6 channel, 5 processor-level, 13 n-trode, 9 single records);
// capabilities are tested where listed (7); then every output whose pointer is not null
// is filled and 0 returned. Outputs are not touched on failure. Getters never send.

#include <cstdint>

#include "instlib/qzRecords.h"

// Amplitude rejection of a channel as the dialogs read and write it.
struct qzAMPLREJ {
  uint32_t enabled;  // 0 or 1
  int16_t positive;
  int16_t negative;
};
static_assert(sizeof(qzAMPLREJ) == 8);

// ---- Channel getters ----
int qzGetChanInfo(uint32_t chan, qzPKT_CHANINFO* info, unsigned instance = 0);
int qzGetChanCaps(uint32_t chan, uint32_t* chancaps, unsigned instance = 0);
int qzGetDoutCaps(uint32_t chan, uint32_t* doutcaps, unsigned instance = 0);
int qzGetDinpCaps(uint32_t chan, uint32_t* dinpcaps, unsigned instance = 0);
int qzGetAinpCaps(uint32_t chan, uint32_t* ainpcaps, qzSCALING* physcalin, qzFILTDESC* phyfiltin,
                  unsigned instance = 0);
int qzGetAoutCaps(uint32_t chan, uint32_t* aoutcaps, qzSCALING* physcalout, qzFILTDESC* phyfiltout,
                  unsigned instance = 0);
int qzGetAinpSpikeCaps(uint32_t chan, uint32_t* spkcaps, unsigned instance = 0);
int qzGetChanLabel(uint32_t chan, char label[16], uint32_t* userflags, int32_t position[4],
                   unsigned instance = 0);
int qzGetChanLocation(uint32_t chan, uint32_t* proc, uint32_t* bank, char bankLabel[16], uint32_t* term,
                      unsigned instance = 0);
int qzGetChanNTrodeGroup(uint32_t chan, uint32_t* group, unsigned instance = 0);
int qzGetChanUnitMapping(uint32_t chan, qzMANUALUNITMAPPING mapping[5], unsigned instance = 0);
int qzGetAinpDisplay(uint32_t chan, int32_t* smpdispmin, int32_t* smpdispmax, int32_t* spkdispmax,
                     int32_t* lncdispmax, unsigned instance = 0);
int qzGetAinpOptions(uint32_t chan, uint32_t* ainpopts, uint32_t* lncrate, uint32_t* refelecchan,
                     unsigned instance = 0);
int qzGetAinpSampling(uint32_t chan, uint32_t* filter, uint32_t* group, unsigned instance = 0);
int qzGetAinpScaling(uint32_t chan, qzSCALING* scalin, unsigned instance = 0);
int qzGetAinpSpikeOptions(uint32_t chan, uint32_t* spkopts, uint32_t* spkfilter, unsigned instance = 0);
int qzGetAinpSpikeThreshold(uint32_t chan, int32_t* level, unsigned instance = 0);
// hoops is required (5 units x 4 hoops).
int qzGetAinpSpikeHoops(uint32_t chan, qzHOOP hoops[5][4], unsigned instance = 0);
int qzGetAinpAmplitudeReject(uint32_t chan, qzAMPLREJ* amplrej, unsigned instance = 0);
int qzGetAinpAutoThreshold(uint32_t chan, uint32_t* on, unsigned instance = 0);
// Monitored and trigger channels come back as system-wide channel numbers.
int qzGetAoutOptions(uint32_t chan, uint32_t* aoutopts, uint32_t* monitorChan, uint32_t* triggerChan,
                     int32_t* value, unsigned instance = 0);
int qzGetAoutScaling(uint32_t chan, qzSCALING* scalout, unsigned instance = 0);
int qzGetDinpOptions(uint32_t chan, uint32_t* dinpopts, uint32_t* eopchar, unsigned instance = 0);
int qzGetDoutOptions(uint32_t chan, uint32_t* doutopts, uint32_t* monitor, int32_t* value, uint8_t* trigType,
                     uint16_t* trigChan, uint16_t* trigValue, unsigned instance = 0);

// ---- Analog-output waveforms ----
int qzGetAoutIndex(uint32_t chan, uint32_t* index, unsigned instance = 0);
int qzGetAoutWaveform(uint32_t chan, uint32_t trigger, uint16_t* mode, uint32_t* repeats, uint8_t* trigType,
                      uint16_t* trigChan, uint16_t* trigValue, qzWaveformData* wave, unsigned instance = 0);

// ---- Processor-level getters ----
// record: bytes 20 to 127 of the processor record (identification code onward).
int qzGetProcInfo(uint32_t proc, void* record, unsigned instance = 0);
// record: bytes 24 to 115 of the bank record.
int qzGetBankInfo(uint32_t proc, uint32_t bank, void* record, unsigned instance = 0);
int qzGetFilterDesc(uint32_t proc, uint32_t filter, qzFILTDESC* desc, unsigned instance = 0);
int qzGetSampleGroupInfo(uint32_t proc, uint32_t group, char label[16], uint32_t* period, uint32_t* length,
                         unsigned instance = 0);
// list receives at most 272 entries, the size of the record's list.
int qzGetSampleGroupList(uint32_t proc, uint32_t group, uint32_t* length, uint16_t* list,
                         unsigned instance = 0);
int qzGetAdaptFilter(uint32_t proc, uint32_t* mode, uint32_t* learningRate, uint32_t* refChan1,
                     uint32_t* refChan2, unsigned instance = 0);
int qzGetRefElecFilter(uint32_t proc, uint32_t* mode, uint32_t* refChan, unsigned instance = 0);
int qzGetLncParameters(uint32_t proc, uint32_t* frequency, uint32_t* refChan, uint32_t* globalMode,
                       unsigned instance = 0);

// ---- System and single records ----
int qzGetSysFreq(uint32_t* freq, unsigned instance = 0);
int qzGetSpikeLength(uint32_t* spikeLength, uint32_t* pretrigger, uint32_t* sysfreq, unsigned instance = 0);
int qzGetSpikeByteCount(uint32_t* bytes, unsigned instance = 0);
int qzGetSystemRunLevel(uint32_t* runlevel, uint32_t* runflags, uint32_t* resetque, unsigned instance = 0);
int qzGetChanCount(uint32_t* count, unsigned instance = 0);
int qzGetSSDetect(uint32_t* threshold, uint32_t* multiplier, unsigned instance = 0);
int qzGetSSArtifReject(uint32_t* maxSimulChans, uint32_t* refractoryCount, unsigned instance = 0);
int qzGetSSStatistics(uint32_t* updateSpikes, uint32_t* autoalg, uint32_t* mode,
                      uint32_t* minClusterPairSpreadFactor, uint32_t* maxSubclusterSpreadFactor,
                      uint32_t* minClusterHistCorrMajMeasure, uint32_t* maxClusterPairHistCorrMajMeasure,
                      uint32_t* clusterHistValleyPercentage, uint32_t* clusterHistClosePeakPercentage,
                      uint32_t* clusterHistMinPeakPercentage, uint32_t* waveBasisSize,
                      uint32_t* waveSampleSize, unsigned instance = 0);
int qzGetSSStatus(qzAdaptControl* unitStats, qzAdaptControl* numUnits, unsigned instance = 0);
int qzGetSSNoiseBoundary(uint32_t chan, float centre[3], float axis1[3], float axis2[3], float axis3[3],
                         unsigned instance = 0);
int qzGetSSNoiseBoundaryByAngles(uint32_t chan, float centre[3], float lengths[3], float angles[3],
                                 unsigned instance = 0);
int qzGetNTrodeInfo(uint32_t ntrode, char label[16], qzMANUALUNITMAPPING ellipses[6][5], uint16_t* site,
                    uint16_t chans[4], uint16_t* featureSpace, unsigned instance = 0);
int qzGetNTrodeEllipses(uint32_t ntrode, uint32_t featureSpace, qzMANUALUNITMAPPING ellipses[5],
                        unsigned instance = 0);
int qzGetFileCfg(qzPKT_FILECFG* filecfg, unsigned instance = 0);
// fileName receives at most 967 characters and a NUL (968 bytes).
int qzGetTavrelConfig(char* fileName, uint32_t* speed, uint16_t* flags, uint64_t* length, uint64_t* start,
                      uint64_t* end, uint64_t* value, unsigned instance = 0);
int qzGetVideoSource(char name[16], uint32_t* frameRate, uint32_t id, unsigned instance = 0);
int qzGetTrackObj(char name[16], uint16_t* type, uint16_t* pointCount, uint32_t id, unsigned instance = 0);
// -6.25 (the start value) when the instance is not open.
float qzGetRmsMultiplier(unsigned instance = 0);
// The main program's main window as the image names it (the target of
// qzMSG_SET_RMS_MULTIPLIER); 0 before the main window registered or when not open.
uint64_t qzGetMainWindow(unsigned instance = 0);

// ---- Noise-boundary helpers ----
void qzCalcSSNoiseBoundaryLengths(const qzPKT_SS_NOISE_BOUNDARY* boundary, float lengths[3]);
void qzCalcSSNoiseBoundaryAngles(const qzPKT_SS_NOISE_BOUNDARY* boundary, float angles[3]);
// chid 0x8000, type 0xD4, dlen 13, channel, centre and axes; time and instrument are the caller's.
void qzInitSSNoiseBoundaryPacket(qzPKT_SS_NOISE_BOUNDARY* packet, uint32_t chan, const float centre[3],
                                 const float axis1[3], const float axis2[3], const float axis3[3]);

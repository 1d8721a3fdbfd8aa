#pragma once
// Configuration setters: each builds a request packet from a copy of the stored record,
// changes the fields of its request type, queues it into the global transmit ring and
// returns only the result code. The instrument's answer arrives later as a report.
//
// Checks run before anything is sent: instance not open 1; channel outside 1..596 or
// absent 6; capability missing 7; processor outside 1..3 5; bad or absent n-trode 13.

#include <cstdint>

#include "instlib/qzGetters.h"
#include "instlib/qzRecords.h"

// ---- Channel setters ----
int qzSetChanLabel(uint32_t chan, const char label[16], uint32_t userflags, const int32_t position[4],
                   unsigned instance = 0);
int qzSetAinpScaling(uint32_t chan, const qzSCALING* scalin, unsigned instance = 0);
int qzSetAoutScaling(uint32_t chan, const qzSCALING* scalout, unsigned instance = 0);
// monitor: a sample count when doutopts has a bit of 0xC0000, else a system-wide channel (0 none).
// trigChan: a system-wide channel for trigger type 3, else a raw value.
int qzSetDoutOptions(uint32_t chan, uint32_t doutopts, uint32_t monitor, int32_t value, uint8_t trigType,
                     uint32_t trigChan, uint16_t trigValue, unsigned instance = 0);
int qzSetDinpOptions(uint32_t chan, uint32_t dinpopts, uint32_t eopchar, unsigned instance = 0);
int qzSetAoutOptions(uint32_t chan, uint32_t aoutopts, uint32_t monitorChan, uint32_t triggerChan,
                     int32_t value, unsigned instance = 0);
// A value of 0 keeps the stored one.
int qzSetAinpDisplay(uint32_t chan, int32_t smpdispmin, int32_t smpdispmax, int32_t spkdispmax,
                     int32_t lncdispmax, unsigned instance = 0);
int qzSetAinpOptions(uint32_t chan, uint32_t ainpopts, uint32_t lncrate, uint32_t refelecchan,
                     unsigned instance = 0);
int qzSetAinpSampling(uint32_t chan, uint32_t filter, uint32_t group, unsigned instance = 0);
int qzSetAinpSpikeOptions(uint32_t chan, uint32_t spkopts, uint32_t spkfilter, unsigned instance = 0);
int qzSetAinpSpikeThreshold(uint32_t chan, int32_t level, unsigned instance = 0);
int qzSetAinpSpikeHoops(uint32_t chan, const qzHOOP hoops[5][4], unsigned instance = 0);
// A null mapping sends nothing and returns 0.
int qzSetChanUnitMapping(uint32_t chan, const qzMANUALUNITMAPPING mapping[5], unsigned instance = 0);
// ntrode 0 takes the channel out of its n-trode; a non-zero n-trode must exist (else 13).
int qzSetChanNTrodeGroup(uint32_t chan, uint32_t ntrode, unsigned instance = 0);
int qzSetAinpAmplitudeReject(uint32_t chan, qzAMPLREJ amplrej, unsigned instance = 0);
int qzSetAinpAutoThreshold(uint32_t chan, int on, unsigned instance = 0);

// ---- Processor-level setters (a null pointer keeps the stored value) ----
int qzSetAdaptFilter(uint32_t proc, const uint32_t* mode, const float* learningRate, const uint32_t* refChan1,
                     const uint32_t* refChan2, unsigned instance = 0);
int qzSetRefElecFilter(uint32_t proc, const uint32_t* mode, const uint32_t* refChan, unsigned instance = 0);
int qzSetLncParameters(uint32_t proc, uint32_t frequency, uint32_t refChan, uint32_t globalMode,
                       unsigned instance = 0);

// ---- N-trodes (1..256) ----
// A null label keeps the stored label; null ellipses send zeros.
int qzSetNTrodeInfo(uint32_t ntrode, const char label[16], const qzMANUALUNITMAPPING ellipses[6][5],
                    uint16_t featureSpace, unsigned instance = 0);
int qzSetNTrodeLabel(uint32_t ntrode, const char label[16], unsigned instance = 0);
// newFeatureSpace < 0 keeps the stored feature space.
int qzSetNTrodeEllipses(uint32_t ntrode, uint32_t featureSpace, const qzMANUALUNITMAPPING ellipses[5],
                        int newFeatureSpace, unsigned instance = 0);
// featureSpace 0..5 or 7.
int qzSetNTrodeFeatureSpace(uint32_t ntrode, uint32_t featureSpace, unsigned instance = 0);

// ---- Spike sorting ----
int qzSetSSDetect(float threshold, float multiplier, unsigned instance = 0);
int qzSetSSArtifReject(uint32_t maxSimulChans, uint32_t refractoryCount, unsigned instance = 0);
int qzSetSSNoiseBoundary(uint32_t chan, const float centre[3], const float axis1[3], const float axis2[3],
                         const float axis3[3], unsigned instance = 0);
int qzSetSSNoiseBoundaryByAngles(uint32_t chan, const float centre[3], const float lengths[3],
                                 const float angles[3], unsigned instance = 0);
int qzSetSSNoiseBoundaryInt(uint32_t chan, const int16_t centre[3], const int16_t axis1[3],
                            const int16_t axis2[3], const int16_t axis3[3], unsigned instance = 0);
// The fourth to tenth values are floats; all travel as the record's 32-bit words.
int qzSetSSStatistics(uint32_t updateSpikes, uint32_t autoalg, uint32_t mode, float minClusterPairSpreadFactor,
                      float maxSubclusterSpreadFactor, float minClusterHistCorrMajMeasure,
                      float maxClusterPairHistCorrMajMeasure, float clusterHistValleyPercentage,
                      float clusterHistClosePeakPercentage, float clusterHistMinPeakPercentage,
                      uint32_t waveBasisSize, uint32_t waveSampleSize, unsigned instance = 0);
int qzSetSSStatus(const qzAdaptControl* unitStats, const qzAdaptControl* numUnits, unsigned instance = 0);
int qzRestartSpikeSorting(unsigned instance = 0);
int qzRequestSortingRules(unsigned instance = 0);
int qzRequestPcaBasis(unsigned instance = 0);
int qzRecalcPca(uint32_t proc, uint32_t localChan, uint32_t value, unsigned instance = 0);

// ---- System ----
int qzSetSpikeLength(uint32_t spikeLength, uint32_t pretrigger, unsigned instance = 0);
// instrument 1..4 (byte instrument - 1); above 4 gives 24.
int qzSetSystemRunLevel(uint32_t runlevel, uint32_t runflags, uint32_t resetque, uint32_t instrument,
                        unsigned instance = 0);

// ---- Messages, video, outputs, playback, previews ----
int qzSetComment(uint8_t charset, uint32_t rgba, uint64_t time, const char* text, unsigned instance = 0);
int qzSetVideoSource(const char name[16], float frameRate, uint32_t id, unsigned instance = 0);
int qzSetTrackObj(const char name[16], uint16_t type, uint16_t pointCount, uint32_t id, unsigned instance = 0);
int qzSetDout(uint32_t chan, uint16_t value, unsigned instance = 0);
// fileName: at most 967 characters are sent.
int qzSetTavrelConfig(const char* fileName, float speed, uint16_t mode, uint64_t value, uint64_t start,
                      uint64_t end, unsigned instance = 0);
// chan 0 asks every running instrument; type 0x81..0x83. A request the full queue refuses
// is not counted among the unsent changes: it only asks for reports.
int qzRequestPreview(uint32_t chan, uint16_t type, unsigned instance = 0);
// Only the program that created the instance writes the multiplier; every other
// program gets 26 (its image is read-only) and asks the main window instead.
int qzSetRmsMultiplier(float multiplier, unsigned instance = 0);

// ---- Composite setters ----
int qzSetMonitorChan(uint32_t chan, unsigned instance = 0);
int qzSetAinpDisplayRange(uint32_t chan, int32_t contRange, int32_t spikeRange, int32_t lncRange,
                          unsigned instance = 0);

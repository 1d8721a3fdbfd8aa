#pragma once
// Readers that fill configuration records from a loaded XML document. Paths are relative
// to the innermost open element, which the caller keeps open (closing the last element
// would save). A missing element leaves its target as it was; an element with nothing
// usable gives 0 or an empty text. Arrays of records are placed by a key read from each
// entry (the writer leaves absent records out); every slot index is checked.

#include <QString>

#include <cstdint>

#include "NexoraSim/config/XmlDocument.h"
#include "instlib/qzRecords.h"

// Values.
void ReadUInt8(XmlDocument& doc, uint8_t& field, const QString& path);
void ReadInt16(XmlDocument& doc, int16_t& field, const QString& path);
void ReadUInt16(XmlDocument& doc, uint16_t& field, const QString& path);
void ReadInt32(XmlDocument& doc, int32_t& field, const QString& path);
void ReadUInt32(XmlDocument& doc, uint32_t& field, const QString& path);
void ReadFloat(XmlDocument& doc, float& field, const QString& path);
void ReadDouble(XmlDocument& doc, double& field, const QString& path);
// UTF-8, cut to width - 1 bytes at a character boundary, zero-padded.
void ReadText(XmlDocument& doc, char* field, int width, const QString& path);

// Records.
void ReadScaling(XmlDocument& doc, qzSCALING& record, const QString& path);
void ReadFiltDesc(XmlDocument& doc, qzFILTDESC& record, const QString& path);
void ReadHoop(XmlDocument& doc, qzHOOP& record, const QString& path);
void ReadUnitMapping(XmlDocument& doc, qzMANUALUNITMAPPING& record, const QString& path);
void ReadAdaptControl(XmlDocument& doc, qzAdaptControl& record, const QString& path);
void ReadWaveformData(XmlDocument& doc, qzWaveformData& record, const QString& path);
void ReadAdaptFiltInfo(XmlDocument& doc, qzPKT_ADAPTFILTINFO& record, const QString& path);
void ReadAoutWaveform(XmlDocument& doc, qzPKT_AOUT_WAVEFORM& record, const QString& path);
void ReadChanInfo(XmlDocument& doc, qzPKT_CHANINFO& record, const QString& path);
void ReadFiltInfo(XmlDocument& doc, qzPKT_FILTINFO& record, const QString& path);
void ReadLnc(XmlDocument& doc, qzPKT_LNC& record, const QString& path);
void ReadNTrodeInfo(XmlDocument& doc, qzPKT_NTRODEINFO& record, const QString& path);
void ReadArtifReject(XmlDocument& doc, qzPKT_SS_ARTIF_REJECT& record, const QString& path);
void ReadDetect(XmlDocument& doc, qzPKT_SS_DETECT& record, const QString& path);
void ReadNoiseBoundary(XmlDocument& doc, qzPKT_SS_NOISE_BOUNDARY& record, const QString& path);
void ReadStatistics(XmlDocument& doc, qzPKT_SS_STATISTICS& record, const QString& path);
void ReadSSStatus(XmlDocument& doc, qzPKT_SS_STATUS& record, const QString& path);
void ReadSysInfo(XmlDocument& doc, qzPKT_SYSINFO& record, const QString& path);

// One-dimensional arrays of count slots.
void ReadInt16Array(XmlDocument& doc, int16_t* first, int count, const QString& path);
void ReadUInt16Array(XmlDocument& doc, uint16_t* first, int count, const QString& path);
void ReadInt32Array(XmlDocument& doc, int32_t* first, int count, const QString& path);
void ReadFloatArray(XmlDocument& doc, float* first, int count, const QString& path);
void ReadHoopArray(XmlDocument& doc, qzHOOP* first, int count, const QString& path);
void ReadUnitMappingArray(XmlDocument& doc, qzMANUALUNITMAPPING* first, int count, const QString& path);
// Keyed by instrument + 1.
void ReadAdaptFiltInfoArray(XmlDocument& doc, qzPKT_ADAPTFILTINFO* first, int count, const QString& path);
void ReadLncArray(XmlDocument& doc, qzPKT_LNC* first, int count, const QString& path);
// Keyed by "number" + 1 (numbers below 5).
void ReadAoutWaveformArray(XmlDocument& doc, qzPKT_AOUT_WAVEFORM* first, int count, const QString& path);
// Keyed by the system-wide channel of ("proc", "chan") in instance 0's image.
void ReadChanInfoArray(XmlDocument& doc, qzPKT_CHANINFO* first, int count, const QString& path);
void ReadFiltInfoArray(XmlDocument& doc, qzPKT_FILTINFO* first, int count, const QString& path);
// Keyed by the system-wide n-trode of (instrument + 1, "ntrode").
void ReadNTrodeInfoArray(XmlDocument& doc, qzPKT_NTRODEINFO* first, int count, const QString& path);
// Keyed by the system-wide channel of (instrument + 1, "chan"), as the configuration
// image keeps noise boundaries.
void ReadNoiseBoundaryArray(XmlDocument& doc, qzPKT_SS_NOISE_BOUNDARY* first, int count, const QString& path);

// Two-dimensional arrays: rows placed by position, each row read as a one-dimensional array.
void ReadInt16Array2D(XmlDocument& doc, int16_t* first, int rows, int cols, const QString& path);
void ReadFloatArray2D(XmlDocument& doc, float* first, int rows, int cols, const QString& path);
void ReadHoopArray2D(XmlDocument& doc, qzHOOP* first, int rows, int cols, const QString& path);
void ReadUnitMappingArray2D(XmlDocument& doc, qzMANUALUNITMAPPING* first, int rows, int cols, const QString& path);
void ReadAoutWaveformArray2D(XmlDocument& doc, qzPKT_AOUT_WAVEFORM* first, int rows, int cols, const QString& path);

#pragma once
// Waveform configuration files (.wcf): the five waveform slots of one analog or audio
// output as an XML document, so they can be put onto the same or another output later.
//
// Saving writes the slots as the configuration image holds them; the old file is replaced
// only once the new one is completely written. Loading reads a file that may come from
// anywhere: every record's packet header is rebuilt, its slot, mode, phase count and
// trigger kind are checked, the unused tail of the record is zeroed and its levels are held
// to the target output's digital range. A file with any bad record is refused whole and
// nothing is sent; a file that cannot be read, is no waveform file or holds no waveform is
// reported, never reported as loaded.

#include "instlib/qzRecords.h"

#include <string>
#include <vector>

namespace wcf {

enum Result : int {
  kOk = 0,
  kCannotWrite = -1,    // the file could not be written (an older file stays as it was)
  kNotAnOutput = -2,    // the channel is no analog or audio output with waveform slots
  kCannotRead = -3,     // missing, unreadable, too large or no well-formed XML
  kNotWaveformFile = -4,
  kNoWaveforms = -5,    // a waveform file without a single waveform
  kBadWaveform = -6,    // a record with an impossible slot, mode, phase count or trigger
};

// The operator's message for a result ("" for kOk).
const char* ResultText(int result);

// The largest file read: five full phase lists take about 150 KB.
constexpr long long kMaxFileBytes = 4ll << 20;

// Reads the waveform records of a file in slot order, checked and with their headers
// rebuilt as waveform requests (not yet addressed to an output).
int ReadRecords(const char* path, std::vector<qzPKT_AOUT_WAVEFORM>& records);

// Whether a record read from a file may be sent: slot below 5, mode 0 to 2, 1 to 246
// phases for a phase list, a known trigger kind.
bool IsValidRecord(const qzPKT_AOUT_WAVEFORM& record);
// Rebuilds the header of a waveform request (chid 0x8000, type 0xB3, dlen 252), and
// zeroes what the record's mode leaves unused.
void MakeRequest(qzPKT_AOUT_WAVEFORM& record);
// Addresses a request to an output and holds its levels to -digmax..digmax (when the
// output's physical scaling gives a positive maximum).
void FitToOutput(qzPKT_AOUT_WAVEFORM& record, uint8_t instrument, uint16_t localChan, int16_t digmax);

}  // namespace wcf

class WCFUtils {
 public:
  // `flag` is kept for the callers that pass it; `instance` picks the instance whose
  // configuration image is saved and to which the waveforms are sent.
  WCFUtils(bool flag, int instance);
  virtual ~WCFUtils();

  // Loads a file onto an output (system-wide channel): sends every waveform record to the
  // channel's slots, then switches the output to waveform play. A wcf::Result.
  int ReadWCF(const char* path, uint16_t channel);
  // Writes the output's five slots; 0, or a negative wcf::Result.
  int WriteWCF(const char* path, uint16_t channel);

  const std::string& FileName() const { return m_strFileName; }

 private:
  bool m_bFlag;
  int m_nInstance;
  std::string m_strFileName;
};

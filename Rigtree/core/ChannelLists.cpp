/*
 * Builds the rows of the channel lists by walking the global channel numbers from 1 to
 * TotalChannels(). Each builder first drops channels whose capability bits, kind or label do not
 * suit the list, then turns the values of the instlib getters into texts through the CellText
 * functions. A getter result of 0 means success. A row's own text fills the first column and its
 * cells fill the columns after it by position alone, so the order in which cells are appended must
 * follow the column names. Analog inputs have two layouts, chosen by the settings.
 */
#include "Rigtree/core/ChannelLists.h"

#include "Rigtree/core/CategoryTree.h"
#include "Rigtree/core/CellText.h"
#include "Rigtree/core/Instrument.h"
#include "Rigtree/core/TextFields.h"
#include "Rigtree/core/SamplingPreset.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRecords.h"

#include <cstring>

namespace rigtree {
namespace {

// The buffer has 17 zeroed bytes, so a label of 16 characters still ends in a null. A failed read
// gives an empty cell.
std::string GroupLabel(uint32_t proc, uint32_t group) {
  char label[17] = {};
  return qzGetSampleGroupInfo(proc, group, label, nullptr, nullptr) == 0 ? Label16(label) : "";
}

std::string FilterLabel(uint32_t proc, uint32_t filter) {
  qzFILTDESC desc{};
  return qzGetFilterDesc(proc, filter, &desc) == 0 ? Label16(desc.label) : "";
}

std::string NTrodeLabel(uint32_t ntrode) {
  char label[17] = {};
  return qzGetNTrodeInfo(ntrode, label, nullptr, nullptr, nullptr, nullptr) == 0 ? Label16(label) : "";
}

// Returns 0 both for a channel outside any group and for a failed read; the callers take 0 as "no
// n-trode".
uint32_t NTrodeOf(uint32_t chan) {
  uint32_t group = 0;
  return qzGetChanNTrodeGroup(chan, &group) == 0 ? group : 0;
}

// The test for both streams comes first, so the two tests after it mean "this stream alone".
// Spikes on, continuous off and an n-trode give kIconSpikeOnlyNTrode.
int AnalogInputIcon(bool spikes, bool continuous, bool ntrode) {
  if (spikes && continuous) return ntrode ? kIconSpikeContNTrode : kIconSpikeCont;
  if (spikes) return ntrode ? kIconSpikeOnlyNTrode : kIconSpikeOnly;
  if (continuous) return ntrode ? kIconContOnlyNTrode : kIconContOnly;
  return ntrode ? kIconStreamsOffNTrode : kIconStreamsOff;
}

// Sorting Algorithm, Amplitude Reject and NTrode Group: the same in both layouts.
void AppendSortingCells(uint32_t chan, uint32_t ntrode, std::vector<std::string>& cells) {
  uint32_t spkopts = 0, spkfilter = 0;
  std::string sorting = qzGetAinpSpikeOptions(chan, &spkopts, &spkfilter) == 0 ? SortingAlgorithmText(spkopts) : "";
  // Group membership replaces the channel's own sorting text, even when the spike options could
  // not be read.
  if (ntrode != 0) sorting = "N-Trode";
  cells.push_back(sorting);
  qzAMPLREJ reject{};
  cells.push_back(qzGetAinpAmplitudeReject(chan, &reject) == 0
                      ? AmplitudeRejectText(reject.enabled != 0, reject.negative, reject.positive)
                      : "");
  // With this one, three cells have been pushed on every path, which keeps the last three columns
  // aligned in both layouts.
  cells.push_back(ntrode != 0 ? NTrodeLabel(ntrode) : "");
}

// Gives nine cells, one for each name in kFullColumns after "Channel". A value that cannot be read
// still pushes an empty text, as leaving it out would shift the later cells one column to the
// left.
std::vector<std::string> FullAnalogInputCells(uint32_t chan, bool spikes, bool continuous, uint32_t ntrode) {
  std::vector<std::string> cells{FormatLocation(chan), SignalTypeText(qzIsRawStreamEnabled(chan), spikes, continuous)};
  const uint32_t proc = qzGetChanProc(chan);
  uint32_t filter = 0, group = 0;
  // One read supplies both the group and the filter number, so the two cells are filled or left
  // blank together. Both labels are looked up on the channel's own processor.
  const bool sampled = qzGetAinpSampling(chan, &filter, &group) == 0;
  cells.push_back(sampled ? GroupLabel(proc, group) : "");
  cells.push_back(sampled ? FilterLabel(proc, filter) : "");
  uint32_t spkopts = 0, spkfilter = 0;
  // The spike filter is read and named only while spike extraction is on; otherwise the cell stays
  // blank.
  cells.push_back(spikes && qzGetAinpSpikeOptions(chan, &spkopts, &spkfilter) == 0 ? FilterLabel(proc, spkfilter) : "");
  uint32_t ainpopts = 0, lncrate = 0, refelec = 0;
  cells.push_back(qzGetAinpOptions(chan, &ainpopts, &lncrate, &refelec) == 0 ? LncModeText(ainpopts) : "");
  AppendSortingCells(chan, ntrode, cells);
  return cells;
}

// The acquisition-group counterpart of FullAnalogInputCells: eight cells for the names in
// kAcqGroupColumns after "Channel". Here spikes and raw data have a "yes" column each instead of
// sharing one signal type.
std::vector<std::string> AcqGroupAnalogInputCells(uint32_t chan, bool spikes, uint32_t ntrode) {
  std::vector<std::string> cells{FormatLocation(chan), spikes ? "yes" : "", ChannelPresetLabel(chan),
                                 qzIsRawStreamEnabled(chan) ? "yes" : ""};
  uint32_t ainpopts = 0, lncrate = 0, refelec = 0;
  cells.push_back(qzGetAinpOptions(chan, &ainpopts, &lncrate, &refelec) == 0 ? LncRateText(ainpopts, lncrate) : "");
  AppendSortingCells(chan, ntrode, cells);
  return cells;
}

// These names pair by position with the cells of FullAnalogInputCells, so a column added, removed
// or moved here needs the same change there.
const std::vector<std::string> kFullColumns{"Channel", "Location", "Signal Type", "Cont Sampling", "Cont Filter",
                                            "Spike Filter", "LNC", "Sorting Algorithm", "Amplitude Reject",
                                            "NTrode Group"};
const std::vector<std::string> kAcqGroupColumns{"Channel", "Location", "Spike Extraction", "Cont Sampling",
                                                "Raw Data", "LNC", "Sorting Algorithm", "Amplitude Reject",
                                                "NTrode Group"};

// Bit 0x100 is required for every kind, and 0x4 separates the front end from the other inputs.
// Caps 0x104 match kFrontEnd, 0x100 match kOtherAnalogIn, both match any other kind passed in, and
// 0x004 alone matches none.
bool CapsMatch(int kind, uint32_t caps) {
  if (kind == kFrontEnd) return (caps & 0x104) == 0x104;
  if (kind == kOtherAnalogIn) return (caps & 0x104) == 0x100;
  return (caps & 0x100) != 0;
}

// Gives seven cells on both return paths. `physical` comes from the caller, which has already read
// it together with the output's capabilities.
std::vector<std::string> OutputCells(uint32_t chan, uint32_t aoutcaps, const qzSCALING& physical) {
  std::vector<std::string> cells{FormatLocation(chan), (aoutcaps & 0x1) ? "audio output" : "analog output"};
  qzSCALING scaling{};
  // The output range needs only `physical`, yet both ranges stay blank when the scaling cannot be
  // read.
  if (qzGetAoutScaling(chan, &scaling) == 0) {
    cells.push_back(RangeText(scaling.anamin, scaling.anamax, scaling.anaunit, sizeof scaling.anaunit));
    cells.push_back(RangeText(physical.anamin, physical.anamax, physical.anaunit, sizeof physical.anaunit));
  } else {
    cells.insert(cells.end(), {"", ""});
  }
  cells.push_back(" 30 kHz");
  uint32_t options = 0, monitor = 0, trigger = 0;
  int32_t value = 0;
  if (qzGetAoutOptions(chan, &options, &monitor, &trigger, &value) != 0) {
    cells.insert(cells.end(), {"", ""});
    return cells;
  }
  // This must run before the monitor test below: it takes `monitor` by reference and clears it
  // when the output does not follow that channel, which leaves the last cell blank.
  const std::string function = AoutFunctionText(options, monitor);
  cells.push_back(function);
  cells.push_back(monitor != 0 && !function.empty() ? ChanLabel(monitor) : "");
  return cells;
}

}  // namespace

ListContents AnalogInputList(int kind, const BrowserSettings& settings) {
  ListContents list;
  list.columns = settings.UsesAcqGroups() ? kAcqGroupColumns : kFullColumns;
  list.sortAgain = true;
  const uint32_t total = TotalChannels();
  for (uint32_t chan = 1; chan <= total; ++chan) {
    uint32_t caps = 0, ainpcaps = 0;
    std::string label;
    // The kind is tested before the label and the remaining values are read, so channels of other
    // kinds cost a single getter call.
    if (qzGetChanCaps(chan, &caps) != 0 || !CapsMatch(kind, caps)) continue;
    // The analog input capabilities serve only as a test here: a channel that fails to give them
    // gets no row, and the value itself is not used.
    if (!ReadChanLabel(chan, label) || qzGetAinpCaps(chan, &ainpcaps, nullptr, nullptr) != 0) continue;
    const bool spikes = qzIsSpikeExtractionEnabled(chan), continuous = qzIsContStreamEnabled(chan);
    const uint32_t ntrode = NTrodeOf(chan);
    // The form is read again for every row, as the settings may change between them.
    list.rows.push_back({label, AnalogInputIcon(spikes, continuous, ntrode != 0), chan,
                         settings.UsesAcqGroups() ? AcqGroupAnalogInputCells(chan, spikes, ntrode)
                                                  : FullAnalogInputCells(chan, spikes, continuous, ntrode)});
  }
  return list;
}

// Lists channels with capability bit 0x200. Bit 0x1 of the output capabilities marks audio:
// kAnalogOut drops those channels, kAudio keeps only them, and kAllOutputs takes both.
ListContents OutputList(int kind) {
  ListContents list;
  list.columns = {"Channel", "Location", "Signal Type", "Input Range", "Output Range", "Sampling", "Function", "Channel"};
  const uint32_t total = TotalChannels();
  for (uint32_t chan = 1; chan <= total; ++chan) {
    uint32_t caps = 0, aoutcaps = 0;
    std::string label;
    qzSCALING physical{};
    if (qzGetChanCaps(chan, &caps) != 0 || !(caps & 0x200) || !ReadChanLabel(chan, label)) continue;
    if (qzGetAoutCaps(chan, &aoutcaps, &physical, nullptr) != 0) continue;
    const bool audio = (aoutcaps & 0x1) != 0;
    if ((kind == kAnalogOut && audio) || (kind == kAudio && !audio)) continue;
    int icon = audio ? kIconAudio : kIconAnalogOut;
    // Only the audio list shows by its icon whether the channel is enabled; in kAllOutputs an
    // audio channel has kIconAudio either way.
    if (kind == kAudio) icon = qzIsChanEnabled(chan) ? kIconAudio : kIconAudioOff;
    list.rows.push_back({label, icon, chan, OutputCells(chan, aoutcaps, physical)});
  }
  return list;
}

ListContents DigitalInputList() {
  ListContents list;
  list.columns = {"Channel", "Location", "Signal Type", "Bits", "Function"};
  const uint32_t total = TotalChannels();
  for (uint32_t chan = 1; chan <= total; ++chan) {
    std::string label;
    if (!qzIsChanDigitalIn(chan) || !ReadChanLabel(chan, label)) continue;
    ListRow row{label, qzIsChanEnabled(chan) ? kIconDigitalIn : kIconDigitalInOff, chan, {FormatLocation(chan)}};
    uint32_t caps = 0, options = 0, eop = 0;
    // Both reads must succeed before the three cells are added. Otherwise the row stays in the
    // list with its location alone.
    if (qzGetDinpCaps(chan, &caps) == 0 && qzGetDinpOptions(chan, &options, &eop) == 0)
      row.cells.insert(row.cells.end(), {"parallel digital input", DinpBitsText(options), DinpFunctionText(options, eop)});
    list.rows.push_back(std::move(row));
  }
  return list;
}

ListContents DigitalOutputList() {
  ListContents list;
  list.columns = {"Channel", "Location", "Signal Type", "Bits", "Monitor"};
  const uint32_t total = TotalChannels();
  for (uint32_t chan = 1; chan <= total; ++chan) {
    std::string label;
    uint32_t doutcaps = 0, caps = 0;
    if (!qzIsChanDigitalOut(chan) || !ReadChanLabel(chan, label)) continue;
    // Being a digital output is not enough: both capability reads must succeed and bit 0x800 must
    // be set, or the channel is skipped.
    if (qzGetDoutCaps(chan, &doutcaps) != 0 || qzGetChanCaps(chan, &caps) != 0 || !(caps & 0x800)) continue;
    // The low byte of the output capabilities picks the icon; when it is zero the row has the
    // digital input icon.
    ListRow row{label, (doutcaps & 0xFF) ? kIconDigitalOut : kIconDigitalIn, chan, {FormatLocation(chan)}};
    DoutMonitor d;
    if (qzGetDoutOptions(chan, &d.options, &d.monitor, &d.value, &d.trigType, &d.trigChan, &d.trigValue) == 0) {
      uint32_t sysfreq = 0;
      // DoutMonitor starts with 30000, which stays when the read fails or reports 0, so the
      // monitor text never gets a zero frequency.
      if (qzGetSysFreq(&sysfreq) == 0 && sysfreq != 0) d.sysfreq = sysfreq;
      row.cells.insert(row.cells.end(), {"parallel digital output", DoutBitsText(d.options), DoutMonitorText(d, ChanLabel)});
    }
    list.rows.push_back(std::move(row));
  }
  return list;
}

ListContents SerialList() {
  ListContents list;
  list.columns = {"Channel", "Location", "Signal Type", "Baud", "Enabled"};
  const uint32_t total = TotalChannels();
  for (uint32_t chan = 1; chan <= total; ++chan) {
    uint32_t doutcaps = 0, dinpcaps = 0;
    if (!qzIsChanSerial(chan) || qzGetDoutCaps(chan, &doutcaps) != 0 || qzGetDinpCaps(chan, &dinpcaps) != 0) continue;
    // One direction with a nonzero low byte is enough. Output caps 0x100 with input caps 0x001
    // give 0x101, whose low byte is 1, so the channel stays; 0x100 with 0x200 is skipped.
    if (((doutcaps | dinpcaps) & 0xFF) == 0) continue;
    std::string label;
    // Unlike the other lists, which skip such a channel, this one stops and returns the rows
    // gathered so far, marked incomplete.
    if (!ReadChanLabel(chan, label)) {
      list.complete = false;  // the fill ends here
      return list;
    }
    ListRow row{label, kIconDigitalOut, chan, {FormatLocation(chan)}};
    uint32_t caps = 0, options = 0, eop = 0;
    if (qzGetDinpCaps(chan, &caps) == 0 && qzGetDinpOptions(chan, &options, &eop) == 0)
      row.cells.insert(row.cells.end(), {"serial I/O", BaudText(options), (options & 0xFF) ? "Yes" : "No"});
    list.rows.push_back(std::move(row));
  }
  return list;
}

}  // namespace rigtree

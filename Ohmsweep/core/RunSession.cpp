/*
 * Turns one impedance test into what it leaves behind: registry settings, a CSV record, an
 * archive, a summary and log lines. The constructor picks the mode first, because both the
 * settings and the measurement setup depend on its patient cable. BeginRun clears the flags of the
 * previous run and EndRun sets them again; the summary, the log line and the closing sentence read
 * those flags, so the order of the steps in EndRun matters. Channel changes follow their own
 * order: take the turn, keep the user's settings, change the channels, then restore and let the
 * kept settings go.
 */
#include "Ohmsweep/core/RunSession.h"

#include "ChannelGrid/impedance/ValuesFile.h"
#include "instlib/qzChannels.h"
#include "instlib/qzRings.h"
#include "platform/kernel/FolderPath.h"
#include "platform/kernel/Names.h"
#include "platform/kernel/Registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include <unistd.h>

namespace ohmsweep {
namespace {

std::string Lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char outside ASCII can have.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// Takes off one prefix and compares all that remains, so "--Special" matches "special" but
// "---special" leaves "-special" and does not. Only the argument is lowered, so `word` must be
// given in lower case.
bool IsWord(const std::string& argument, const char* word) {
  std::string a = Lower(argument);
  if (a.rfind("--", 0) == 0) a.erase(0, 2);
  else if (!a.empty() && (a[0] == '-' || a[0] == '/')) a.erase(0, 1);
  return a == word;
}

bool AppendText(const std::string& path, const std::string& text) {
  // Mode "a" creates a missing file and writes at the end of an existing one; "e" keeps the
  // descriptor from being inherited by a program started with exec.
  FILE* file = std::fopen(path.c_str(), "ae");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first so that the file is closed after a short write too. Its result counts
  // because buffered text may reach the disk only at the close.
  return std::fclose(file) == 0 && written;
}

// A missing, unreadable or empty file gives an empty line, which AppendImpedanceLog takes as a
// sign that the header is still to be written.
std::string FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (file) std::getline(file, line);
  return line;
}

// Moves a CSV file whose columns no longer fit aside, under a name no other file has:
// "QVImpedanceInfo.csv" becomes "QVImpedanceInfo.20261203-140709.csv" (".1", ".2", ...
// before ".csv" when that name is taken).
bool SetAside(const std::string& path, const std::tm& now) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
  // Cuts off the last four characters, so the path must end in ".csv".
  const std::string stem = path.substr(0, path.size() - 4) + "." + stamp;
  for (int n = 0; n < 1000; ++n) {
    const std::string target = stem + (n == 0 ? std::string() : "." + std::to_string(n)) + ".csv";
    // rename would replace an existing file without a word, so a name already in use is passed
    // over. When all 1000 names are taken nothing is moved and the caller gets false.
    if (::access(target.c_str(), F_OK) == 0) continue;
    return std::rename(path.c_str(), target.c_str()) == 0;
  }
  return false;
}

impedance::MeasurementSetup SetupOf(const ModeChoice& choice, const RunWords& words, bool showRms) {
  impedance::MeasurementSetup setup;
  setup.patientCable = choice.patientCable;
  setup.special = words.special;
  setup.simulator = qzIsSimulator();
  setup.showRms = showRms;
  return setup;
}

}  // namespace

RunWords ReadRunWords(const std::vector<std::string>& arguments) {
  RunWords words;
  // The flags are or-ed over all arguments, so order and repeats do not matter and an unknown
  // argument is passed over.
  for (const std::string& argument : arguments) {
    words.special = words.special || IsWord(argument, "special");
    words.background = words.background || IsWord(argument, "background");
  }
  return words;
}

// ---- Settings ----

std::string OhmsweepStore::KeyPath(const char* section) const {
  CString name, instanceSection;
  profile_.GetAppName(name);
  profile_.GetInstanceSection(instanceSection, section);
  return "Software\\Veltrane\\" + std::string(name) + "\\" + std::string(instanceSection);
}

std::string OhmsweepStore::String(const char* section, const char* entry, const char* defaultValue) const {
  const auto value = platform::RegistryTree::CurrentUser().QueryString(KeyPath(section), entry);
  return value ? *value : std::string(defaultValue);
}

bool OhmsweepStore::WriteString(const char* section, const char* entry, const std::string& value) const {
  return platform::RegistryTree::CurrentUser().SetString(KeyPath(section), entry, value);
}

int OhmsweepStore::Int(const char* section, const char* entry, int defaultValue) const {
  const auto value = platform::RegistryTree::CurrentUser().QueryDword(KeyPath(section), entry);
  return value ? int(*value) : defaultValue;
}

// A negative number survives the round trip through the unsigned registry value: -1 is stored as
// 4294967295, and Int turns it back into -1.
bool OhmsweepStore::WriteInt(const char* section, const char* entry, int value) const {
  return platform::RegistryTree::CurrentUser().SetDword(KeyPath(section), entry, uint32_t(value));
}

std::string OhmsweepStore::BinaryText(const char* section, const char* entry) const {
  const auto value = platform::RegistryTree::CurrentUser().Query(KeyPath(section), entry);
  if (!value) return {};
  std::string text(value->data.begin(), value->data.end());
  // Cuts at the first zero byte, so a value stored with a terminator reads the same as one
  // without. When there is none, find gives npos and substr keeps the whole text.
  return text.substr(0, text.find('\0'));
}

bool OhmsweepStore::WriteBinaryText(const char* section, const char* entry, const std::string& text) const {
  return platform::RegistryTree::CurrentUser().Set(KeyPath(section), entry, platform::kRegBinary, text.data(),
                                                   text.size());
}

std::string OhmsweepStore::Global(const char* entry, const char* defaultValue) const {
  CString value;
  profile_.GetGlobalProfileString(value, "", entry, defaultValue);
  return std::string(value);
}

// ---- The session ----

RunSession::RunSession(const COvoProfile& profile, const RunWords& words, const grid::GridChannels& channels,
                       impedance::IMeasurementWindow& window)
    : store_(profile), summary_(profile, "Impedance"), words_(words) {
  choice_ = ChooseMode(store_.Global("ImpedanceType", "Halvix"), channels);
  // ReadSettings knows nothing of the registry: the lambda hands it entries of "Calculations" as
  // text, or the default it asked with.
  settings_ = ReadSettings(
      [this](const char* entry, const char* defaultText) { return store_.String("Calculations", entry, defaultText); },
      choice_.patientCable);
  // Only the number 1 opts out. A missing entry or another number leaves the CSV record and the
  // array information switched on.
  optOut_ = store_.Int("General", "ArrayInfoOptOut", 0) == 1;
  const bool showRms = store_.Int("Calculations", "DisplayRms", 0) == 1;
  measurement_ = std::make_unique<impedance::ImpedanceMeasurement>(channels, SetupOf(choice_, words, showRms), window);
  measurement_->SetConstants(settings_.calibration);
}

RunSession::~RunSession() {
  // Ended with the channels back (a restore that failed, or the main program gone, leaves
  // the kept settings to whoever looks next).
  if (!changed_) kept_.Release();
}

bool RunSession::ApplyOptions(const impedance::Calibration& calibration, bool optOut) {
  settings_.calibration = calibration;
  const auto write = [this](const char* entry, double value) {
    char text[64];
    // "%f" keeps six decimals, so 0.1234567 is stored as "0.123457". This session goes on with the
    // exact number, and a later one reads the rounded text.
    std::snprintf(text, sizeof text, "%f", value);
    store_.WriteString("Calculations", entry, text);
  };
  write("mValue", calibration.m);
  write("ExpectedRMS", calibration.expectedRms);
  write("bValue", calibration.b);
  write("MinValue", calibration.minimum);
  write("MaxValue", calibration.maximum);
  SetOptOut(optOut);
  measurement_->SetConstants(calibration);
  // The calibration and the flag are stored and in use by now, whatever is returned. With the
  // opt-out set, the array information is not touched and the result is true.
  return optOut || SaveArrayInfo();
}

void RunSession::SetOptOut(bool optOut) {
  optOut_ = optOut;
  store_.WriteInt("General", "ArrayInfoOptOut", optOut ? 1 : 0);
}

std::string RunSession::MachinePath(const std::string& path) const { return platform::MapFixedFolder(path); }

// Channels count from 1 and the frontEnd table from 0, hence chan - 1. ValueTexts and Impedances
// both walk this list, so the same index means the same channel in each of them.
std::vector<uint32_t> RunSession::FrontEndChannels() const {
  std::vector<uint32_t> front;
  const grid::GridChannels& channels = measurement_->Channels();
  for (uint32_t chan = 1; chan <= channels.total; ++chan)
    if (channels.frontEnd[chan - 1]) front.push_back(chan);
  return front;
}

std::vector<std::string> RunSession::ValueTexts() const {
  std::vector<std::string> texts;
  for (uint32_t chan : FrontEndChannels()) {
    const impedance::ImpedanceCell* cell = measurement_->Cell(chan);
    // A channel without a cell gets an empty text instead of being skipped; otherwise the texts
    // after it would move to the wrong channel.
    texts.push_back(cell ? cell->GetValueText() : std::string());
  }
  return texts;
}

std::vector<double> RunSession::Impedances() const {
  std::vector<double> values;
  for (uint32_t chan : FrontEndChannels()) {
    // Stays 0 for a channel without a cell, which the callers read as not measured.
    double z = 0.0;
    if (const impedance::ImpedanceCell* cell = measurement_->Cell(chan)) cell->GetValues(nullptr, &z);
    values.push_back(z);
  }
  return values;
}

// A channel without a value leaves its field empty: its text would read as a small value.
std::vector<std::string> RunSession::MeasuredValueTexts() const {
  std::vector<std::string> texts = ValueTexts();
  const std::vector<double> values = Impedances();
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (values[i] <= 0.0) texts[i].clear();
  return texts;
}

// One impedance above 0 is enough, and a setup without front-end channels gives false.
// WizardPage::EndCollection fails an unattended run on this answer.
bool RunSession::AnyChannelMeasured() const {
  const std::vector<double> values = Impedances();
  return std::any_of(values.begin(), values.end(), [](double z) { return z > 0.0; });
}

// False stands for two cases, a refused turn and a measurement that prepared no further pass; the
// wizard ends its collection on both. The settings are kept before the measurement is asked, since
// by the time it answers the channels may already be changed.
bool RunSession::PrepareNextPass() {
  if (!TakeTestTurn().empty()) return false;
  if (!kept_.Keeps()) KeepSettings();  // a next pass changes channels
  if (!measurement_->PrepareNextPass()) return false;
  changed_ = true;
  return true;
}

void RunSession::NoteChannelsChanged() {
  // PrepareChannels comes through here on each call. Once the settings are kept, later calls only
  // set the flag.
  if (!kept_.Keeps()) KeepSettings();  // before the first change is sent
  changed_ = true;
}

void RunSession::KeepSettings() {
  const grid::ConfigSnapshot& user = first_.HasCopy() ? first_ : second_;
  // The copy is tested because second_ is chosen even when neither snapshot was taken; then there
  // is nothing to keep.
  if (user.Copy()) kept_.Keep(*user.Copy(), switchedOff_, 0);
}

// The list only grows during a session and holds a channel once. If it has channel 3 and the call
// names 3 and 5, only 5 is added and settings already kept are written again; a call with 3 alone
// writes nothing.
void RunSession::NoteSwitchedOff(const std::vector<uint32_t>& channels) {
  bool added = false;
  for (uint32_t channel : channels) {
    const bool known = std::any_of(switchedOff_.begin(), switchedOff_.end(),
                                   [channel](const qzSwitchedOff& off) { return off.chan == channel; });
    if (known) continue;
    switchedOff_.push_back({channel, true});
    added = true;
  }
  if (added && kept_.Keeps()) KeepSettings();
}

void RunSession::SwitchedOffAgain() {
  // With a change still outstanding the kept settings are the way back, so they stay. Restore
  // leaves the release to this method when the operator has channels switched off.
  if (!changed_) kept_.Release();
}

void RunSession::BeginRun() {
  const grid::GridChannels& channels = measurement_->Channels();
  // An impedance of 0 means no value, so a cell that this run does not reach cannot pass off the
  // previous run's value as its own.
  for (uint32_t chan = 1; chan <= channels.total; ++chan)
    if (impedance::ImpedanceCell* cell = measurement_->Cell(chan)) cell->SetValues(0.0, 0.0);
  ClearCancelled();
  refusedBy_.clear();
  notMeasured_.clear();
  // completed_ is left as it is: it tells whether a run of this session has completed, while
  // lastRunCompleted_ speaks of the latest run alone.
  lastRunCompleted_ = false;
  recordWritten_ = false;
  recordFailed_ = false;
  notSaved_.clear();
}

void RunSession::EndRun(RunOutcome outcome, const std::tm& now) {
  // Another test had the turn: this run changed and measured nothing, and leaves nothing.
  if (Refused()) {
    summary_.GiveBack();
    // Set although no line was written: a refused run has none due, and FinishBackgroundRun must
    // not add one.
    endLogged_ = true;
    return;
  }
  if (outcome == RunOutcome::kCompleted) {
    completed_ = true;
    // Must be set before KeepValues, because AppendImpedanceLog takes a run without this flag as
    // one that has no record due.
    lastRunCompleted_ = true;
    // Limits of 0 and 0 do here because only the list of unmeasured channels is used. WriteSummary
    // counts again with the calibration's limits.
    notMeasured_ = CountOutOfRange(FrontEndChannels(), Impedances(), 0.0, 0.0).notMeasured;
    SendImpedancePacket(*measurement_);
    KeepValues(now);
  }
  // Stands between the two steps that depend on it: it adds the notSaved_ text that KeepValues may
  // have set, and for a run that did not complete it sets notMeasuredWhy_, which the log line
  // below quotes.
  WriteSummary(outcome, now);
  // The log says a run was made only for a run that measured, naming the channels it
  // could not measure.
  if (outcome == RunOutcome::kCompleted)
    WriteLogText(RanCalculationEvent(notMeasured_), now);
  else
    WriteLogText(NotMeasuredSentence(notMeasuredWhy_) + "\r\n", now);
  endLogged_ = true;
}

// The reasons are tried in order: a refusal hides the rest, then comes a session without a
// completed run. After a completed run, missing channels and lost values can both apply, and their
// sentences are joined by a space.
std::string RunSession::NotDoneSentence() const {
  if (Refused()) return NotMeasuredSentence(qzTestRunningText(refusedBy_));
  if (!completed_) return NotMeasuredSentence(notMeasuredWhy_);
  std::string sentence = notMeasured_.empty() ? std::string() : IncompleteSentence(notMeasured_);
  if (!notSaved_.empty()) sentence += (sentence.empty() ? "" : " ") + NothingSavedSentence(notSaved_);
  return sentence;
}

std::string RunSession::FinishBackgroundRun() {
  // A run that never reached EndRun has no closing line yet. If no summary was written either, the
  // reason is still the initial "the test did not finish". The flag set below keeps a second call
  // from logging again.
  if (!endLogged_ && !Refused()) WriteLogText(NotMeasuredSentence(notMeasuredWhy_) + "\r\n", LocalNow());
  endLogged_ = true;
  return NotDoneSentence();
}

// The places a run's values are due: the CSV record unless the operator opted out and,
// in the background, a research cart's archive. A background run whose values none of
// them took has saved nothing; nobody is there to be told but whoever started it.
void RunSession::KeepValues(const std::tm& now) {
  std::vector<std::string> failed;
  bool kept = false;
  if (!optOut_) {
    recordFailed_ = !AppendImpedanceLog(now);
    if (recordFailed_) failed.push_back("the run log");
    else kept = true;
  }
  if (words_.background && IsResearchCart(store_.Global("CartType", "meridane"))) {
    if (WriteArchive(now).empty()) failed.push_back("the archive");
    else kept = true;
  }
  // An empty list also covers a run with no place due, such as an opted-out one on a cart that is
  // not a research cart. If the log fails but the archive is written, notSaved_ stays empty and
  // only recordFailed_ tells of it. If both fail, the text reads "the run log and the archive
  // could not be written".
  if (!words_.background || kept || failed.empty()) return;
  notSaved_ = failed[0] + (failed.size() > 1 ? " and " + failed[1] : std::string()) + " could not be written";
}

bool RunSession::SaveValues(const std::string& path, const std::tm& now) const {
  impedance::ValuesFileHeader header;
  header.patientCable = choice_.patientCable;
  // Read from the store again, so the file follows the setting as it is now and not as it was when
  // the session was built.
  header.displayRms = store_.Int("Calculations", "DisplayRms", 0) == 1;
  header.calibration = settings_.calibration;
  header.referenceRms = measurement_->MeasuredReferenceRms();
  header.written = now;
  std::vector<impedance::ValuesFileRow> rows;
  const grid::GridChannels& channels = measurement_->Channels();
  const std::vector<std::string> texts = MeasuredValueTexts();
  std::size_t next = 0;
  // `next` moves on for front-end channels only. If channels 1 and 3 are front end and 2 is not,
  // channel 1 takes texts[0] and channel 3 takes texts[1].
  for (uint32_t chan = 1; chan <= channels.total && next < texts.size(); ++chan)
    if (channels.frontEnd[chan - 1]) rows.push_back({channels.labels[chan - 1], texts[next++]});
  return impedance::WriteValuesFile(path, impedance::ValuesFileText(header, rows));
}

bool RunSession::AppendImpedanceLog(const std::tm& now) {
  // A run cancelled or failed measured nothing, as its summary says: it has no record.
  if (optOut_ || !lastRunCompleted_ || recordWritten_) return true;
  const std::string folder = MachinePath(kCsvFolder);
  platform::CreateDirectoryPath(folder, true);
  const std::string path = folder + kCsvFileName;
  std::vector<std::string> texts = MeasuredValueTexts();
  for (std::string& text : texts)
    if (text.empty()) text = kCsvNotMeasured;
  const std::string header = CsvHeader(unsigned(texts.size()));
  // A file whose header names another channel count is started anew, so every value
  // stays under its channel's heading.
  const std::string existing = FirstLine(path);
  const bool newFile = existing.empty() || CsvColumnCount(existing) != CsvColumnCount(header);
  // The old file must be out of the way first, or the new header would land in the middle of its
  // rows. If it cannot be moved nothing is written, and the old file stays as it was.
  if (newFile && !existing.empty() && !SetAside(path, now)) return false;
  recordWritten_ = AppendText(path, (newFile ? header : std::string()) + CsvRecord(now, array_, texts));
  return recordWritten_;
}

void RunSession::WriteSummary(RunOutcome outcome, const std::tm& now) {
  if (Refused()) return;  // the summary is the last run's that ran
  // A failed run without a reason counts as a cancelled one, both in this flag and in the text
  // below.
  summaryFailed_ = outcome == RunOutcome::kFailed && !failReason_.empty();
  std::string text;
  if (outcome == RunOutcome::kCompleted) {
    text = SummaryText(now, CountOutOfRange(FrontEndChannels(), Impedances(), settings_.calibration.minimum,
                                            settings_.calibration.maximum)) +
           (notSaved_.empty() ? std::string() : NothingSavedText(notSaved_));
  } else {
    // Kept in a member because EndRun and NotDoneSentence repeat it after the summary. With the
    // reason "no channel gave an impedance" it becomes "the test failed, no channel gave an
    // impedance".
    notMeasuredWhy_ = outcome == RunOutcome::kCancelled || failReason_.empty() ? std::string("the test was cancelled")
                                                                               : "the test failed, " + failReason_;
    text = NotMeasuredSummaryText(now, notMeasuredWhy_);
  }
  summary_.Write(text);
}

std::string RunSession::WriteArchive(const std::tm& now) const {
  if (!IsResearchCart(store_.Global("CartType", "meridane"))) return {};
  const auto path = ArchivePath(store_.Global("PatientId", ""), store_.Global("CableSN", ""), now);
  // The path is built from the patient identifier and the cable serial number, so without usable
  // ones there is no archive. The log then says why, since the empty result alone does not tell
  // this from a failed write.
  if (!path) {
    WriteLogText("no archive: the patient identifier or cable serial number is missing or unfit for a file name\r\n",
                 now);
    return {};
  }
  const std::string file = MachinePath(*path);
  platform::CreateDirectoryPath(file);
  return SaveValues(file, now) ? file : std::string();
}

bool RunSession::SaveArrayInfo() const {
  // The three fields are checked before the first write, so a refused one cannot leave the lists
  // updated and the combined record behind.
  if (!IsStorableArrayField(array_.serialNumber) || !IsStorableArrayField(array_.implantDate) ||
      !IsStorableArrayField(array_.sterilization))
    return false;
  // Each list is read, merged with the new item and written back. The implant date has no list of
  // its own and is stored only within "CombinedInfo".
  store_.WriteBinaryText("General", "SerialNumbers",
                         MergeListItem(store_.BinaryText("General", "SerialNumbers"), array_.serialNumber));
  store_.WriteBinaryText("General", "Sterilizations",
                         MergeListItem(store_.BinaryText("General", "Sterilizations"), array_.sterilization));
  const ArrayRecord record{array_.serialNumber, array_.implantDate, array_.sterilization};
  const std::string merged = MergeCombinedInfo(store_.String("General", "CombinedInfo", ""), record);
  // A text made up of separators alone holds no field, so it is not stored.
  if (merged != "~~,") store_.WriteString("General", "CombinedInfo", merged);
  return true;
}

bool RunSession::LoadArrayRecord(const std::string& serial) {
  const std::string stored = store_.String("General", "CombinedInfo", "");
  // With no records stored there is nothing to look up: the fields stay as entered and the result
  // is true, so a first use does not look like an unknown serial number.
  if (!HoldsArrayRecords(stored)) return true;
  const auto record = FindArrayRecord(stored, serial);
  if (!record) {
    // The date and sterilization may belong to another array, so they go; the serial number in
    // array_ stays as it was.
    array_.implantDate.clear();
    array_.sterilization.clear();
    return false;
  }
  array_.serialNumber = record->serialNumber;
  array_.implantDate = record->implantDate;
  array_.sterilization = record->sterilization;
  return true;
}

void AppendToSuiteLog(const OhmsweepStore& store, const std::string& line) {
  const std::string file = platform::MapFixedFolder(store.Global("Log File Name", "C:\\Veltrane\\Log\\"));
  platform::CreateDirectoryPath(file);
  AppendText(file, line);  // a log that cannot be written is not reported
}

void RunSession::AppendToLog(const std::string& line) const { AppendToSuiteLog(store_, line); }

void RunSession::WriteLogLine(int kind, const std::tm& now) const { AppendToLog(LogLineText(now, kind)); }

void RunSession::WriteLogText(const std::string& event, const std::tm& now) const {
  AppendToLog(LogLineText(now, event));
}

bool RunSession::IsRecording() { return qzIsRecording(); }

// Only sends the request and does not wait. The recording page finds out through its IsRecording
// poll when the recording has ended.
void RunSession::StopRecording() {
  qzPKT_FILECFG packet = StopRecordingPacket();
  qzSendPacketToAllInstruments(&packet.header, 0);
}

std::string RunSession::TakeTestTurn() {
  std::string holder;
  if (turn_.Take("Ohmsweep", 0, &holder)) return {};
  // Turns Refused() on, which makes EndRun and WriteSummary leave this run without results until
  // BeginRun clears it.
  refusedBy_ = holder;
  return qzTestRunningText(holder);
}

void RunSession::Restore(grid::ConfigSnapshot& snapshot) {
  // A copy is sent back only by a test that took the turn: one that did not has changed
  // nothing, and its copy would undo the settings of the test that has the turn.
  if (!snapshot.HasCopy() || !turn_.Taken()) return;
  // The restore switches the operator's switched-off channels on until they go off again:
  // meanwhile the kept settings have them off.
  if (!switchedOff_.empty() && !kept_.Keeps()) KeepSettings();
  if (!snapshot.Restore()) {
    // The early return leaves changed_ true and the kept settings in place. The failure flag is
    // not cleared again in this session.
    restoreFailed_ = true;
    return;
  }
  changed_ = false;
  // With switched-off channels on the list the release waits for SwitchedOffAgain, because the
  // restore has just switched them on.
  if (switchedOff_.empty()) kept_.Release();
}

void RunSession::RestoreFirstSnapshot() { Restore(first_); }
void RunSession::RestoreSecondSnapshot() { Restore(second_); }

qzPKT_FILECFG StopRecordingPacket() {
  qzPKT_FILECFG packet{};
  packet.header.chid = qzCHID_CONFIG;
  packet.header.type = qzTYPE_FILECFG_SET;
  // The length counts the 32-bit words after the header, not bytes: a body of 256 bytes would give
  // 64.
  packet.header.dlen = (sizeof(qzPKT_FILECFG) - sizeof(qzPKT_HEADER)) / 4;
  return packet;
}

}  // namespace ohmsweep

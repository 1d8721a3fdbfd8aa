#pragma once
// A real instance for the dialogs library's tests. The test program plays the host: its
// own build of the instrument library creates the instance, writes the configuration
// image as the pump stores reports, injects packets and ends ticks, and drains what the
// dialogs send. libOptiform.so attaches to the same instance with its own build.
//
// Processor 1 ("Test Processor One", 8 channels) and processor 2 (2 channels):
//   1 front end, bank 1 ("A"), pin 5      2 front end, bank 1, pin 6
//   3 front end, bank 2 ("B"), pin 1      4 analog input, bank 5 ("AIN"), pin 1
//   5 digital input, bank 6 ("DIN")       9, 10 front ends of processor 2, bank 1 ("C")

#include "Optiform/CListenerDialog.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace optiform_test {

using instlib::testing::Packet;

// A listener dialog beside those under test that counts the reports it is given. The process
// hands each report it reads to every open listener dialog in one go: once the probe has had
// a report, every dialog has had it, and every report sent before it.
class ReportProbe : public CListenerDialog {
 public:
  ReportProbe();
  void ProcessPktConfig(const qzPKT_CHANINFO&) override { ++reports; }
  void ProcessPktFileConfig(const qzPKT_FILECFG&) override { ++reports; }
  int reports = 0;
};

class OptiformWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  qzPKT_CHANINFO& Chan(uint32_t sysChan) { return cfg->chaninfo[sysChan - 1]; }
  // Writes a channel record (system-wide number; processor 1..3 and number within it).
  void AddChannel(uint32_t sysChan, uint32_t proc, uint32_t localChan, uint32_t bank, uint32_t term,
                  const char* label, uint32_t chancaps);
  void AddBank(uint32_t proc, uint32_t bank, const char* label);
  void AddProcessor(uint32_t proc, const char* ident, uint32_t chanCount);
  void SetSpikeLength(uint32_t samples);
  // Filter and sample-group records of a processor; the processor's counts grow to hold them.
  void AddFilter(uint32_t proc, uint32_t filter, const char* label, uint32_t hpfreq, uint32_t hporder,
                 uint32_t lpfreq, uint32_t lporder, uint32_t type = 0x101);
  // A period of 0 leaves the group unreadable (not in use).
  void AddGroup(uint32_t proc, uint32_t group, const char* label, uint32_t period = 30);
  // Analog-input capabilities every dialog of the analog inputs needs on channels 1-4, 9, 10.
  void GiveAnalogInputsTheirCapabilities();
  // Stores the recording state (options 2: recording) and sends its report (TickUntil brings
  // it to the dialogs).
  void ReportRecording(uint32_t options);
  // The records of the given request type, in the order the dialogs sent them (a short
  // packet leaves the rest of its record zero).
  template <typename Record>
  static std::vector<Record> Requests(const std::vector<Packet>& sent, uint16_t type) {
    std::vector<Record> records;
    for (const Packet& packet : sent) {
      if (instlib::testing::Header(packet)->type != type) continue;
      Record record{};
      std::memcpy(&record, packet.data(), std::min(sizeof record, packet.size() * 4));
      records.push_back(record);
    }
    return records;
  }
  static std::vector<qzPKT_CHANINFO> ChanRequests(const std::vector<Packet>& sent, uint16_t type) {
    return Requests<qzPKT_CHANINFO>(sent, type);
  }

  // A whole channel report of the stored record, with another type.
  Packet ChanReport(uint32_t sysChan, uint16_t type) const;
  void Send(const Packet& packet) { instance->Inject(packet); }
  void Tick() { instance->Tick(); }
  // What the dialogs queued for the instruments since the last call.
  std::vector<Packet> TakeSent() { return instance->DrainGlobal(); }

  // Picks a row of a combo box with the keyboard, as the operator does.
  static void PickComboRow(CWnd* combo, int row);

  // Shows a dialog, writes its picture to the tests folder for a look and hands it back.
  static QImage Shoot(CDialog& dialog, const char* file);

  // Controls of a dialog by id, driven as the operator drives them.
  static QWidget* Item(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->GetWidget(); }
  static std::string ItemText(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->GetWindowText().c_str(); }
  // A click on a button; a check box or radio button takes it on its box, at its left.
  static void ClickItem(CDialog& dialog, int id);
  // Replaces an edit's text by typing.
  static void TypeInto(CDialog& dialog, int id, const char* text);
  static std::vector<std::string> ComboRows(CDialog& dialog, int id);
  static std::string ComboText(CDialog& dialog, int id);

  static bool PumpUntil(const std::function<bool()>& condition) {
    return platform::ui::testing::PumpUntil(condition);
  }
  // Waits until the condition holds, ending a tick at every look as the main program's pump
  // ends one every millisecond: a dialog's monitor reports a tick only while no message of its
  // own waits, a quiet quarter second's included, so a single tick may go unreported.
  bool TickUntil(const std::function<bool()>& condition) {
    return PumpUntil([&] {
      if (condition()) return true;
      Tick();
      return false;
    });
  }

  std::unique_ptr<instlib::testing::TestInstance> instance;
  qzCFGBUFF* cfg = nullptr;
  qzSTATUSBUFF* status = nullptr;
};

}  // namespace optiform_test

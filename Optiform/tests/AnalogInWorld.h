#pragma once
// A world for the analog-input dialogs: analog inputs 1-4 and 9-10 with scaling, the
// filters and sample groups of processor 1, and helpers that drive controls by id as the
// operator does and read back the requests the dialogs queued.

#include "Optiform/CDlgAnalogInCommon.h"
#include "Optiform/tests/OptiformWorld.h"
#include "instlib/qzChannels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <functional>

namespace optiform_test {

class AnalogInWorld : public OptiformWorld {
 protected:
  using D = CDlgAnalogInCommon;

  void SetUp() override {
    OptiformWorld::SetUp();
    GiveAnalogInputsTheirCapabilities();
    AddFilter(1, 1, "LFP Wide", 300, 1, 250000, 4);
    AddFilter(1, 2, "Spike Medium", 250000, 4, 5000000, 3);
    AddFilter(1, 4, "Spike Narrow", 750000, 4, 5000000, 3);  // filter 3 absent
    AddGroup(1, 1, "500 S/s");
    AddGroup(1, 2, "1 kS/s");
    AddGroup(1, 3, "", 30);  // an empty label is not listed
    AddGroup(1, 4, "raw");
    AddGroup(1, 5, "30 kS/s");
    for (uint32_t chan : {1u, 2u, 3u, 4u, 9u, 10u}) {
      qzSCALING& s = Chan(chan).scalin;
      s.digmin = -32764;
      s.digmax = 32764;
      s.anamin = -8191;
      s.anamax = 8191;
      s.anagain = 1;
      std::strcpy(s.anaunit, "uV");
      Chan(chan).spkopts = qzSPKOPT_EXTRACT | 0x100;  // a threshold method
    }
  }

  static QWidget* W(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->GetWidget(); }
  static std::string Text(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->GetWindowText().c_str(); }
  static bool Enabled(CDialog& dialog, int id) { return W(dialog, id)->isEnabled(); }
  static int Check(CDialog& dialog, int id) { return int(dialog.IsDlgButtonChecked(id)); }
  // A check box takes the click on its box, at its left.
  static void Click(CDialog& dialog, int id) {
    QWidget* widget = W(dialog, id);
    const bool box = qobject_cast<QCheckBox*>(widget) != nullptr;
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      box ? QPoint(8, widget->height() / 2) : widget->rect().center());
  }
  // Clicks a check box until it shows the state.
  static void ClickTo(CDialog& dialog, int id, int state) {
    for (int guard = 0; Check(dialog, id) != state && guard < 3; ++guard) Click(dialog, id);
    ASSERT_EQ(Check(dialog, id), state);
  }
  static void Type(CDialog& dialog, int id, const char* text) {
    auto* edit = qobject_cast<QLineEdit*>(W(dialog, id));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
  static int SelectedRow(CDialog& dialog, int id) { return qobject_cast<QComboBox*>(W(dialog, id))->currentIndex(); }
  static std::vector<std::string> Rows(CDialog& dialog, int id) {
    auto* combo = qobject_cast<QComboBox*>(W(dialog, id));
    std::vector<std::string> rows;
    for (int i = 0; i < combo->count(); ++i) rows.push_back(combo->itemText(i).toStdString());
    return rows;
  }
  static void Pick(CDialog& dialog, int id, int row) { PickComboRow(dialog.GetDlgItem(id), row); }

  // The requests queued since the last call: (type, system channel) in order, and the
  // records. Every write also sends each channel's amplitude rejection, as it stands or
  // changed; those are left out unless asked for.
  struct Request {
    uint16_t type;
    uint32_t chan;
    qzPKT_CHANINFO record;
  };
  std::vector<Request> Requests(bool withRejection = false) {
    std::vector<Request> requests;
    for (const Packet& packet : TakeSent()) {
      qzPKT_CHANINFO record{};
      std::memcpy(&record, packet.data(), std::min(sizeof record, packet.size() * 4));
      if (!withRejection && record.header.type == qzTYPE_CHANINFO_AMPLREJ_SET) continue;
      requests.push_back({record.header.type, qzGetSystemChan(record.header.instrument + 1u, record.chan), record});
    }
    return requests;
  }
  static std::vector<std::pair<uint16_t, uint32_t>> KindsOf(const std::vector<Request>& requests) {
    std::vector<std::pair<uint16_t, uint32_t>> kinds;
    for (const Request& r : requests) kinds.emplace_back(r.type, r.chan);
    return kinds;
  }
  // Stores a changed record and sends its report, then waits until the dialog shows it.
  void Report(uint32_t chan, uint16_t type, const std::function<bool()>& shown) {
    Send(ChanReport(chan, type));
    ASSERT_TRUE(TickUntil(shown));
  }
};

}  // namespace optiform_test

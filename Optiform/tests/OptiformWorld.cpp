/*
 * Builds a small simulated system for dialog tests and drives the dialogs' controls as a user
 * would. SetUp creates the instance, fills its shared configuration with two processors, their
 * banks and channels, and initializes the library last, when the tables are complete. The Add
 * helpers write records straight into that memory through cfg, without sending anything, while
 * ReportRecording also sends its record as a packet. The remaining helpers click, type, read combo
 * boxes and take pictures. The cfg and status pointers are valid only while the instance lives.
 */
#include "Optiform/tests/OptiformWorld.h"

#include "Optiform/Optiform.h"
#include "instlib/qzRecordText.h"
#include "platform/ui/testing/TextFits.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <QTest>

#include <algorithm>
#include <cstring>

namespace optiform_test {

namespace {
const DialogTemplate kProbeTemplate{4090, "Report probe", 60, 20, {}};

// Fills the header and leaves the body alone. dlen counts the 32-bit words after the header, so a
// body of 40 bytes gives 10; instrument is zero-based, hence the proc - 1 of the callers.
template <typename Record>
void SetConfigHeader(Record& rec, uint16_t type, uint8_t instrument) {
  rec.header.chid = qzCHID_CONFIG;
  rec.header.type = type;
  rec.header.dlen = uint16_t((sizeof(Record) - qzPKT_HEADER_SIZE) / 4);
  rec.header.instrument = instrument;
}
}  // namespace

ReportProbe::ReportProbe() : CListenerDialog(kProbeTemplate, nullptr) {}

void OptiformWorld::SetUp() {
  platform::ui::testing::TestApplication();
  instance = std::make_unique<instlib::testing::TestInstance>(0);
  cfg = reinterpret_cast<qzCFGBUFF*>(instance->views().cfg);
  status = reinterpret_cast<qzSTATUSBUFF*>(instance->views().status);
  instance->SetInstrumentState(1, qzINSTRUMENT_RUNNING);
  AddProcessor(1, "Test Processor One", 8);
  AddProcessor(2, "Test Processor Two", 2);
  AddBank(1, 1, "A");
  AddBank(1, 2, "B");
  AddBank(1, 5, "AIN");
  AddBank(1, 6, "DIN");
  AddBank(2, 1, "C");
  const uint32_t frontEnd = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP | qzCHAN_FRONTEND;
  AddChannel(1, 1, 1, 1, 5, "elec1", frontEnd);
  AddChannel(2, 1, 2, 1, 6, "elec2", frontEnd);
  AddChannel(3, 1, 3, 2, 1, "elec3", frontEnd);
  AddChannel(4, 1, 4, 5, 1, "ainp1", qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP);
  AddChannel(5, 1, 5, 6, 1, "din1", qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_DINP);
  AddChannel(9, 2, 1, 1, 1, "far1", frontEnd);
  AddChannel(10, 2, 2, 1, 2, "far2", frontEnd);
  // This is the highest system channel in use, not the number of records: 6 to 8 belong to
  // processor 1 but get none. A test that adds higher channels raises it itself.
  status->counts.total = 10;
  Optiform::Initialize(0);
}

void OptiformWorld::TearDown() {
  // The instance goes with the test, and the library's attach with it: the next test's
  // dialogs attach to that test's own instance.
  Optiform::Detach();
  instance.reset();
}

// sysChan, from 1, picks the slot, while the record holds localChan, the number on the processor.
// The slot is cleared first, so group, unit mapping and capabilities set earlier are lost; set
// those after this call.
void OptiformWorld::AddChannel(uint32_t sysChan, uint32_t proc, uint32_t localChan, uint32_t bank, uint32_t term,
                               const char* label, uint32_t chancaps) {
  qzPKT_CHANINFO& rec = Chan(sysChan);
  std::memset(&rec, 0, sizeof rec);
  SetConfigHeader(rec, qzTYPE_CHANINFO_REPORT, uint8_t(proc - 1));
  rec.chan = localChan;
  rec.proc = proc;
  rec.bank = bank;
  rec.term = term;
  rec.chancaps = chancaps;
  qzSetFieldText(rec.label, label);
}

void OptiformWorld::AddBank(uint32_t proc, uint32_t bank, const char* label) {
  qzPKT_BANKINFO& rec = cfg->bankinfo[proc - 1][bank - 1];
  SetConfigHeader(rec, qzTYPE_BANKINFO_REPORT, uint8_t(proc - 1));
  rec.proc = proc;
  rec.bank = bank;
  qzSetFieldText(rec.label, label);
}

// The record is not cleared, so a second call can change the channel count and keep the filter and
// group counts.
void OptiformWorld::AddProcessor(uint32_t proc, const char* ident, uint32_t chanCount) {
  qzPKT_PROCINFO& rec = cfg->procinfo[proc - 1];
  SetConfigHeader(rec, qzTYPE_PROCINFO_REPORT, uint8_t(proc - 1));
  rec.proc = proc;
  rec.chanbase = 1;
  rec.chancount = chanCount;
  qzSetFieldText(rec.ident, ident);
}

// Changes the stored record without sending a report.
void OptiformWorld::SetSpikeLength(uint32_t samples) {
  SetConfigHeader(cfg->sysinfo, qzTYPE_SYSINFO_REPORT, 0);
  cfg->sysinfo.sysfreq = 30000;
  cfg->sysinfo.spikelen = samples;
  cfg->sysinfo.runlevel = 50;
}

void OptiformWorld::AddFilter(uint32_t proc, uint32_t filter, const char* label, uint32_t hpfreq, uint32_t hporder,
                              uint32_t lpfreq, uint32_t lporder, uint32_t type) {
  qzPKT_FILTINFO& rec = cfg->filtinfo[proc - 1][filter - 1];
  std::memset(&rec, 0, sizeof rec);
  SetConfigHeader(rec, qzTYPE_FILTINFO_REPORT, uint8_t(proc - 1));
  rec.proc = proc;
  rec.filter = filter;
  qzSetFieldText(rec.desc.label, label);
  rec.desc.hpfreq = hpfreq;
  rec.desc.hporder = hporder;
  rec.desc.hptype = type;
  rec.desc.lpfreq = lpfreq;
  rec.desc.lporder = lporder;
  rec.desc.lptype = type;
  // The count follows the highest number added, in whatever order: filter 3 and then filter 1
  // leaves 3.
  cfg->procinfo[proc - 1].filtcount = std::max(cfg->procinfo[proc - 1].filtcount, filter);
}

void OptiformWorld::AddGroup(uint32_t proc, uint32_t group, const char* label, uint32_t period) {
  qzPKT_GROUPINFO& rec = cfg->groupinfo[proc - 1][group - 1];
  std::memset(&rec, 0, sizeof rec);
  SetConfigHeader(rec, qzTYPE_GROUPINFO_REPORT, uint8_t(proc - 1));
  rec.proc = proc;
  rec.group = group;
  rec.period = period;
  qzSetFieldText(rec.label, label);
  cfg->procinfo[proc - 1].groupcount = std::max(cfg->procinfo[proc - 1].groupcount, group);
}

// The record is stored before the same bytes are sent, so a dialog that reads the configuration on
// receiving the report finds the same options there.
void OptiformWorld::ReportRecording(uint32_t options) {
  SetConfigHeader(cfg->fileinfo, qzTYPE_FILECFG_REPORT, 0);
  cfg->fileinfo.options = options;
  Packet report(sizeof cfg->fileinfo / 4);
  std::memcpy(report.data(), &cfg->fileinfo, sizeof cfg->fileinfo);
  Send(report);
}

// Channel 5 is left out, being a digital input.
void OptiformWorld::GiveAnalogInputsTheirCapabilities() {
  for (uint32_t chan : {1u, 2u, 3u, 4u, 9u, 10u}) {
    Chan(chan).ainpcaps = qzAINP_OPTIONS | qzAINP_SAMPLING | qzAINP_SPIKES;
    Chan(chan).spkcaps = qzSPK_THRESHOLD | qzSPK_HOOPS;
  }
}

// Goes by arrow keys because setting the index from code does not emit QComboBox's activated
// signal. The limit of 64 keys ends the loop when the row cannot be reached, and the last check
// then fails.
void OptiformWorld::PickComboRow(CWnd* combo, int row) {
  auto* widget = qobject_cast<QComboBox*>(combo->GetWidget());
  ASSERT_NE(widget, nullptr);
  widget->setFocus();
  for (int guard = 0; widget->currentIndex() < row && guard < 64; ++guard) QTest::keyClick(widget, Qt::Key_Down);
  for (int guard = 0; widget->currentIndex() > row && guard < 64; ++guard) QTest::keyClick(widget, Qt::Key_Up);
  ASSERT_EQ(widget->currentIndex(), row);
}

// Check boxes and radio buttons react on their indicator and text, which may end before the middle
// of a wide widget, so the click lands 8 pixels from the left edge.
void OptiformWorld::ClickItem(CDialog& dialog, int id) {
  QWidget* widget = Item(dialog, id);
  const bool box = qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                    box ? QPoint(8, widget->height() / 2) : widget->rect().center());
}

// The old text is deleted before typing, so an empty text leaves the field empty.
void OptiformWorld::TypeInto(CDialog& dialog, int id, const char* text) {
  auto* edit = qobject_cast<QLineEdit*>(Item(dialog, id));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

std::vector<std::string> OptiformWorld::ComboRows(CDialog& dialog, int id) {
  auto* combo = qobject_cast<QComboBox*>(Item(dialog, id));
  std::vector<std::string> rows;
  for (int row = 0; combo && row < combo->count(); ++row) rows.push_back(combo->itemText(row).toStdString());
  return rows;
}

std::string OptiformWorld::ComboText(CDialog& dialog, int id) {
  auto* combo = qobject_cast<QComboBox*>(Item(dialog, id));
  return combo ? combo->currentText().toStdString() : std::string();
}

// A failed check does not stop the function, so the picture is returned even when it could not be
// saved.
QImage OptiformWorld::Shoot(CDialog& dialog, const char* file) {
  QWidget* window = dialog.GetWidget();
  window->show();
  EXPECT_TRUE(PumpUntil([&] { return window->isVisible(); }));
  window->repaint();
  QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(shot.save((std::string(VELTRANE_TEST_DIR "/") + file).c_str()));
  platform::ui::testing::ExpectTextsFit(window, file);
  return shot;
}

// Copies the stored record and changes the type in the copy alone, so the configuration stays as
// it was.
Packet OptiformWorld::ChanReport(uint32_t sysChan, uint16_t type) const {
  const qzPKT_CHANINFO& rec = cfg->chaninfo[sysChan - 1];
  Packet packet(sizeof rec / 4);
  std::memcpy(packet.data(), &rec, sizeof rec);
  instlib::testing::Header(packet)->type = type;
  return packet;
}

}  // namespace optiform_test

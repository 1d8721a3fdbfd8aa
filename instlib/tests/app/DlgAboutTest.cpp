/*
 * Checks the about box from its text sources up to the painted dialog. The instrument lines are
 * formatted from configuration records written straight into a test instance's shared memory, and
 * the version comes from a mark compiled into the program. The dialog tests create real boxes,
 * read their controls back and examine a grabbed image. They set up the widget application first,
 * then the temporary environment, then an application object that has its arguments before InitApp
 * runs.
 */
#include "instlib/app/DlgAbout.h"
#include "instlib/app/OvoApp.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzStatusBuffer.h"
#include "instlib/testing/TestInstance.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/Menu.h"
#include "platform/ui/testing/UiTest.h"
#include "platform/ui/testing/TextFits.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstring>
#include <fstream>

namespace {

// Fills one processor record in the shared configuration; instruments count from 1, records from
// 0. The firmware list must hold at least four bytes, as four are copied whatever its length.
// strncpy pads a short ident with zeros but adds none when the text fills the field.
void StoreProcessor(const qzSlotViews& views, unsigned instrument, std::initializer_list<uint8_t> firmware,
                    const char* ident) {
  auto* cfg = reinterpret_cast<qzCFGBUFF*>(views.cfg);
  qzPKT_PROCINFO& record = cfg->procinfo[instrument - 1];
  record.header.chid = 0x8000;
  record.proc = instrument;
  std::memcpy(&record.idcode, std::data(firmware), 4);
  std::strncpy(record.ident, ident, sizeof record.ident);
  cfg->sysinfo.header.chid = 0x8000;
}

TEST(AboutBox, InstrumentBlocksListRunningInstrumentsUntilOneCannotBeRead) {
  EXPECT_EQ(FormatInstrumentLines(), "");  // library not open

  instlib::testing::TestInstance instance;
  EXPECT_EQ(FormatInstrumentLines(), "");  // nothing running
  // The last firmware byte is the build: {6, 1, 0, 12} prints as v6.1.0 Build 12, while a build of
  // 0, as in {7, 0, 3, 0}, prints as v7.0.3 alone.
  StoreProcessor(instance.views(), 1, {6, 1, 0, 12}, "NSP rack 1");
  StoreProcessor(instance.views(), 2, {7, 0, 3, 0}, "Zephon Hub 2 main");
  char longIdent[64];
  std::memset(longIdent, 'x', sizeof longIdent);  // a full field without its zero
  StoreProcessor(instance.views(), 3, {1, 2, 3, 0}, "");
  // Copied by length because the source has no zero either. The expected text holds exactly 64 x,
  // so formatting must stop at the field's end and not search on for a terminator.
  std::memcpy(reinterpret_cast<qzCFGBUFF*>(instance.views().cfg)->procinfo[2].ident, longIdent, 64);
  for (unsigned i : {1u, 2u, 3u}) instance.SetInstrumentState(i, qzINSTRUMENT_RUNNING);
  EXPECT_EQ(FormatInstrumentLines(),
            " 1 - NSP 1 Firmware v6.1.0 Build 12\r\n      NSP rack 1\r\n"
            " 2 - Zephon Hub 2 Firmware v7.0.3\r\n      Zephon Hub 2 main\r\n"
            " 3 - NSP Firmware v1.2.3\r\n      " + std::string(64, 'x') + "\r\n");

  // An instrument whose record is missing ends the list.
  reinterpret_cast<qzCFGBUFF*>(instance.views().cfg)->procinfo[1].header.chid = 0;
  // Instrument 3 still runs and has its record, but the list stops at the gap and does not skip
  // over it.
  EXPECT_EQ(FormatInstrumentLines(), " 1 - NSP 1 Firmware v6.1.0 Build 12\r\n      NSP rack 1\r\n");
}

TEST(AboutBox, TheVersionIsCompiledInAndReadFromAnotherProgramFile) {
  CFileVersion own;
  ASSERT_TRUE(own.m_bValid);
  CString text;
  own.Format(text);
  EXPECT_EQ(text.Find(" Build "), text.Find(' '));
  // A program that links the application base carries the same mark.
  CFileVersion other("/proc/self/exe");
  EXPECT_TRUE(other.m_bValid);
  // /proc/self/exe is the running test program, so the version read from the file must equal the
  // one compiled in.
  EXPECT_EQ(other.m_nMajor, own.m_nMajor);
  EXPECT_EQ(other.m_nBuild, own.m_nBuild);
  EXPECT_FALSE(CFileVersion("/bin/true").m_bValid);
  EXPECT_FALSE(CFileVersion("/nonexistent").m_bValid);
}

// The colour the box paints its product-family picture in.
const QColor kPictureColour(40, 90, 160);

// How many pixels of the product-family picture's colour the box shows.
int PicturePixels(CDlgAbout& about) {
  const QImage shot = about.GetWidget()->grab().toImage();
  int count = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) count += QColor(shot.pixel(x, y)) == kPictureColour;
  return count;
}

// The picture lies inside the box, and its last rows show.
bool PictureShownWhole(CDlgAbout& about) {
  QWidget* box = about.GetWidget();
  const QWidget* picture = about.GetDlgItem(IDC_ABOUT_PICTURE)->GetWidget();
  const QRect place(picture->mapTo(box, QPoint(0, 0)), picture->size());
  const QImage shot = box->grab().toImage();
  // bottom() is the last row inside the rectangle: for a picture at 0 that is 100 high it is 99,
  // and row 97 is sampled. A picture painted over at its lower end fails here even when its
  // rectangle fits.
  return box->rect().contains(place) && QColor(shot.pixel(place.center().x(), place.bottom() - 2)) == kPictureColour;
}

TEST(AboutBox, RendersOffscreenWithItsTextsAndTheShortFormForOtherCarts) {
  platform::ui::testing::TestApplication();
  platform::testing::TestEnvironment env;
  const std::string machine = env.folder() + "/machine";
  // Set before the application and the box exist, so that machine settings come from the test's
  // folder, where no CartType is stored yet, and not from the computer's own.
  setenv("VELTRANE_MACHINE_CONFIG", machine.c_str(), 1);
  COvoApp app;
  app.SetArguments({"Nexora"});
  app.InitApp("Nexora");

  CDlgAbout about;
  ASSERT_TRUE(about.Create());
  CString text;
  about.GetDlgItemText(IDC_ABOUT_SUITE, text);
  EXPECT_EQ(text, "Meridane Nexora Suite (QX-7713) v7.7.0");
  CFileVersion version;
  CString build;
  version.FormatBuild(build);
  about.GetDlgItemText(IDC_ABOUT_APPLICATION, text);
  EXPECT_EQ(text, "Nexora v" + build);
  about.GetDlgItemText(IDC_ABOUT_PROTOCOL, text);
  EXPECT_EQ(text, "qzProto v4.01");
  about.GetDlgItemText(IDC_ABOUT_BUILD_DATE, text);
  EXPECT_EQ(text.Find("Build date "), 0);
  about.GetDlgItemText(IDC_ABOUT_INSTRUMENTS, text);
  EXPECT_EQ(text, "");
  const int fullHeight = about.GetWidget()->height();
  EXPECT_TRUE(PictureShownWhole(about));

  const QImage shot = about.GetWidget()->grab().toImage();
  const std::string png = VELTRANE_TEST_DIR "/screenshots/about-box.png";
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  ASSERT_TRUE(shot.save(QString::fromStdString(png), "PNG"));
  platform::ui::testing::ExpectTextsFit(about.GetWidget());
  const QImage reloaded(QString::fromStdString(png));
  ASSERT_FALSE(reloaded.isNull());
  EXPECT_EQ(reloaded.size(), about.GetWidget()->size());
  // A box that painted nothing would be one flat colour. Every third pixel in each direction is
  // compared with the top left one, and the first difference ends both loops.
  bool varied = false;
  for (int y = 0; y < reloaded.height() && !varied; y += 3)
    for (int x = 0; x < reloaded.width() && !varied; x += 3) varied = reloaded.pixel(x, y) != reloaded.pixel(0, 0);
  EXPECT_TRUE(varied);
  about.DestroyWindow();

  ASSERT_TRUE(platform::RegistryTree(machine, false).SetString("Software\\Veltrane\\GlobalSettings", "CartType", "basic"));
  CDlgAbout shorter;
  ASSERT_TRUE(shorter.Create());
  shorter.GetDlgItemText(IDC_ABOUT_SUITE, text);
  EXPECT_EQ(text, "Nexora Suite v7.7.0");
  CRect picture;
  shorter.GetDlgItem(IDC_ABOUT_PICTURE)->GetWindowRect(&picture);
  // Leaving out the picture takes away its height and 10 more pixels: a picture 200 high makes the
  // box 210 shorter.
  EXPECT_EQ(shorter.GetWidget()->height(), fullHeight - picture.Height() - 10);
  EXPECT_EQ(PicturePixels(shorter), 0) << "the shorter box shows part of the picture";
  unsetenv("VELTRANE_MACHINE_CONFIG");
}

TEST(AboutBox, AProgramNamesItsOwnLineAndOpensTheBoxFromItsSystemMenu) {
  platform::ui::testing::TestApplication();
  platform::testing::TestEnvironment env;
  COvoApp app;
  app.SetArguments({"TavrelGUI"});
  app.InitApp("TavrelGUI");
  CDlgAbout about(nullptr, "Tavrel");
  ASSERT_TRUE(about.Create());
  CString text;
  about.GetDlgItemText(IDC_ABOUT_APPLICATION, text);
  EXPECT_EQ(text.Find("Tavrel v"), 0);
  about.DestroyWindow();

  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, "Tavrel", WS_POPUP | WS_CAPTION, CRect(0, 0, 100, 100), nullptr, 0));
  CMenu* menu = window.GetSystemMenu(FALSE);
  const int before = menu->GetMenuItemCount();
  AppendAboutEntry(window, "");  // no text: no entry
  EXPECT_EQ(menu->GetMenuItemCount(), before);
  AppendAboutEntry(window, "&About Tavrel File Control...");
  ASSERT_EQ(menu->GetMenuItemCount(), before + 2);
  EXPECT_EQ(menu->GetMenuItemID(before), 0u);  // the separator
  EXPECT_EQ(menu->GetMenuItemID(before + 1), IDM_ABOUT_ENTRY);
  // The system uses the low four bits of a system command's id for itself, so an id that arrives
  // with 0x3 added must still match.
  EXPECT_TRUE(IsAboutEntry(IDM_ABOUT_ENTRY | 0x3));
  EXPECT_FALSE(IsAboutEntry(SC_CLOSE));
}

}  // namespace

// Single's two layouts on a real X display, each after spikes of five units, previews
// and line-noise previews, written to build/tests/screenshots/single-*.png. Every shown
// control lies inside the window, and no two shown controls overlap (group boxes frame
// others, and the feature space takes the all-units window's place when it shows).

#include "Single/tests/SingleWorld.h"
#include "platform/kernel/Registry.h"
#include "platform/ui/testing/TextFits.h"

#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace single::testing {
namespace {

std::vector<Packet> LiveData() {
  std::vector<Packet> packets;
  for (int i = 0; i < 120; ++i) {
    const uint16_t unit = uint16_t(1 + i % 5);
    packets.push_back(SingleWorld::Spike(1, unit, uint64_t(i) * 900 + unit * 37, int16_t(-900 + unit * 150 + i % 7 * 9)));
    if (i % 9 == 0) packets.push_back(SingleWorld::Spike(1, 0, uint64_t(i) * 900 + 11, int16_t(-250)));
  }
  for (int i = 0; i < 200; ++i) {
    Packet preview = SingleWorld::Preview(1, uint32_t(2500 + (i * 37) % 900), i % 3 == 0 ? 1u << (1 + i % 5) : 0);
    auto* p = reinterpret_cast<qzPKT_PREVIEW*>(preview.data());
    p->rawMin = p->contMin = int16_t(-300 - (i * 13) % 200);
    p->rawMax = p->contMax = int16_t(300 + (i * 17) % 200);
    p->spikeMin = int16_t(-800 - (i * 7) % 300);
    p->spikeMax = int16_t(500 + (i * 11) % 200);
    packets.push_back(preview);
  }
  Packet lnc = instlib::testing::MakePacket(0x8000 | 1, 1, (sizeof(qzPKT_LNC_PREVIEW) - 16) / 4);
  auto* line = reinterpret_cast<qzPKT_LNC_PREVIEW*>(lnc.data());
  line->freq = 60000;
  for (int k = 0; k < 300; ++k) line->wave[k] = int16_t(600 * std::sin(k * 2 * M_PI / 50));
  packets.push_back(lnc);
  return packets;
}

struct Placed {
  int id;
  CRect rect;
  bool group;
};

std::vector<Placed> ShownControls(CDlgSingle& dialog) {
  std::vector<Placed> shown;
  for (QWidget* child : dialog.GetWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QVariant id = child->property("veltraneCtrlId");
    if (!id.isValid() || !child->isVisible() || id.toInt() <= 0 || id.toInt() >= 0xE800) continue;
    const QRect g = child->geometry();
    const bool group = child->inherits("QGroupBox");
    shown.push_back({id.toInt(), CRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1), group});
  }
  return shown;
}

void CheckLayout(CDlgSingle& dialog, const char* layout) {
  CRect client;
  dialog.GetClientRect(&client);
  // The status bar takes the bottom of the window: nothing lies under it.
  if (CWnd* status = dialog.GetDlgItem(AFX_IDW_STATUS_BAR); status && status->GetWidget()->isVisible())
    client.bottom = status->GetWidget()->geometry().top();
  const std::vector<Placed> shown = ShownControls(dialog);
  EXPECT_GT(shown.size(), 50u) << layout;
  for (const Placed& c : shown) {
    EXPECT_TRUE(c.rect.left >= 0 && c.rect.top >= 0 && c.rect.right <= client.right && c.rect.bottom <= client.bottom)
        << layout << ": control " << c.id << " leaves the window";
  }
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const Placed& a = shown[i];
      const Placed& b = shown[j];
      if (a.group || b.group) continue;
      const bool overlap = a.rect.left < b.rect.right && b.rect.left < a.rect.right && a.rect.top < b.rect.bottom &&
                           b.rect.top < a.rect.bottom;
      if (overlap)
        ADD_FAILURE() << layout << ": controls " << a.id << " and " << b.id << " overlap";
    }
}

// The layout checked, the window kept in build/tests/screenshots/<name>.png and every text
// seen whole.
void CheckAndKeep(CDlgSingle& dialog, const char* name) {
  CheckLayout(dialog, name);
  const QImage shot = dialog.GetWidget()->grab().toImage();
  QDir().mkpath(VELTRANE_TEST_DIR "/screenshots");
  ASSERT_TRUE(shot.save(QString(VELTRANE_TEST_DIR "/screenshots/") + name + ".png", "PNG"));
  platform::ui::testing::ExpectTextsFit(dialog.GetWidget());
}

void Shoot(bool configuration, const char* name) {
  SingleWorld world(4);
  world.instrument.Chan(1).spkopts |= kHoopSorting;
  world.instrument.Chan(1).spkhoops[0][0] = {1, 12, -900, -500};
  world.instrument.Chan(1).spkhoops[1][0] = {1, 20, -200, 100};
  ASSERT_TRUE(world.Open(configuration));
  CDlgSingle& dialog = *world.dialog;
  dialog.SetShowClassification(1);
  dialog.ShowClassification();
  dialog.MoveWindow(20, 20, 1180, 760);
  QTest::qWait(300);
  world.Feed(LiveData());
  std::vector<Packet> beats(30, utilities::testing::Heartbeat());
  world.Feed(beats);
  QTest::qWait(300);
  ASSERT_NO_FATAL_FAILURE(CheckAndKeep(dialog, name));
  EXPECT_GT(dialog.AllUnitsWindow().m_nDrawnCount, 0u);
}

// Straight after start, at the size the window opens with and with both parts shown
// from the saved settings: nothing is moved or resized before the check.
void ShootAtStart(bool configuration, const char* name) {
  SingleWorld world(4);
  platform::RegistryTree::CurrentUser().SetDword("Software\\Veltrane\\Single\\Window", "Sort", 1);
  ASSERT_TRUE(world.Open(configuration));
  CDlgSingle& dialog = *world.dialog;
  world.Feed(LiveData());
  ASSERT_NO_FATAL_FAILURE(CheckAndKeep(dialog, name));
}

// Widened nearly to the screen's width, with the automatic threshold on and the strip
// chart's "Threshold" tab chosen, so "Envelope" shows beside "Auto": the menu bar spans the
// window, the classification group keeps its frame inside it, and every text shows whole.
void ShootWidened(bool configuration, const char* name) {
  SingleWorld world(4);
  world.instrument.Chan(1).spkopts |= single::kAutoThreshold;
  ASSERT_TRUE(world.Open(configuration));
  CDlgSingle& dialog = *world.dialog;
  dialog.SetShowClassification(1);
  dialog.ShowClassification();
  dialog.MoveWindow(0, 0, 1270, 900);
  auto* tabs = dynamic_cast<QTabBar*>(dialog.Tabs(IDC_STRIP_TABS).GetWidget());
  ASSERT_TRUE(tabs && tabs->count() == 2);
  tabs->setCurrentIndex(1);  // the operator's click
  QTest::qWait(300);
  world.Feed(LiveData());
  ASSERT_NO_FATAL_FAILURE(CheckAndKeep(dialog, name));
  const QMenuBar* bar = dialog.GetWidget()->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->width(), dialog.GetWidget()->width()) << name << ": the menu bar spans the window";
  EXPECT_TRUE(dialog.GetDlgItem(IDC_ENVELOPE)->IsWindowVisible());
  CRect client;
  dialog.GetClientRect(&client);
  const QRect group = dialog.GetDlgItem(IDC_CLASSIFICATION_GROUP)->GetWidget()->geometry();
  EXPECT_LE(group.right(), client.right - 2) << name << ": the classification group's right edge shows";
}

TEST(SingleScreenshot, ConfigurationLayoutWidened) { ShootWidened(true, "single-widened-configuration"); }

TEST(SingleScreenshot, CompactLayoutWidened) { ShootWidened(false, "single-widened-compact"); }

TEST(SingleScreenshot, ConfigurationLayoutStraightAfterStart) { ShootAtStart(true, "single-start-configuration"); }

TEST(SingleScreenshot, CompactLayoutStraightAfterStart) { ShootAtStart(false, "single-start-compact"); }

TEST(SingleScreenshot, ConfigurationLayoutWithLiveData) { Shoot(true, "single-configuration"); }

TEST(SingleScreenshot, CompactLayoutWithLiveData) { Shoot(false, "single-compact"); }

}  // namespace
}  // namespace single::testing

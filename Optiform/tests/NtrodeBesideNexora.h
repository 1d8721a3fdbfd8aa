#pragma once
// The n-trode dialog beside the real main program: Nexora's window in this process,
// headless on its simulated instrument, answers the dialog's membership requests, and its
// pump stores the n-trode reports the dialog reads when it opens again. The dialog is
// driven by control id, as the operator drives it.

#include "NexoraSim/testing/MainWindowHere.h"
#include "Optiform/CDlgNtrodeGroupings.h"
#include "Optiform/Optiform.h"
#include "instlib/qzBuffers.h"
#include "instlib/qzConfigImage.h"
#include "instlib/qzGetters.h"
#include "platform/kernel/testing/TestEnvironment.h"
#include "platform/ui/testing/UiTest.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace optiform_test {

class NtrodeBesideNexora : public ::testing::Test {
 protected:
  using N = CDlgNtrodeGroupings;
  using Texts = std::vector<std::string>;

  void SetUp() override { ASSERT_TRUE(main.Start()); }
  void TearDown() override { Optiform::Detach(); }

  static QListWidget* List(CDialog& dialog, int id) {
    return qobject_cast<QListWidget*>(dialog.GetDlgItem(id)->GetWidget());
  }
  static Texts TextsOf(CDialog& dialog, int id) {
    QListWidget* list = List(dialog, id);
    Texts texts;
    for (int row = 0; row < list->count(); ++row) texts.push_back(list->item(row)->text().toStdString());
    return texts;
  }
  static void Click(CDialog& dialog, int id) {
    QWidget* button = dialog.GetDlgItem(id)->GetWidget();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  }
  // Moves the available electrode with this label to the assigned sites with "->".
  static void Assign(CDialog& dialog, const std::string& label) {
    QListWidget* list = List(dialog, N::kAvailableId);
    const QList<QListWidgetItem*> found = list->findItems(QString::fromStdString(label), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << label;
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found.front()).center());
    Click(dialog, N::kAddSiteId);
  }

  // The stored n-trode: its sites as system channels (all on the first processor).
  static std::vector<uint32_t> StoredSites(uint32_t ntrode) {
    uint16_t count = 0, sites[4] = {};
    if (qzGetNTrodeInfo(ntrode, nullptr, nullptr, &count, sites, nullptr) != 0) return {};
    std::vector<uint32_t> channels;
    for (int k = 0; k < std::min<int>(count, 4); ++k) channels.push_back(sites[k] + 1u);
    return channels;
  }
  static uint32_t GroupOf(uint32_t chan) {
    uint32_t group = 0;
    qzGetChanNTrodeGroup(chan, &group);
    return group;
  }
  // When the instrument last reported the n-trode, as the main program stored it.
  static uint64_t ReportTime(uint32_t ntrode) {
    const qzCFGBUFF* cfg = qzGetCfgBuffer(0);
    return cfg ? cfg->ntrodeinfo[ntrode - 1].header.time : 0;
  }
  // Waits until the instrument has answered a regrouping of n-trode 1 sent after its
  // report of `since`: reported anew with exactly `sites`, channels 1 to 5 in it or not.
  static bool Regrouped(uint64_t since, const std::vector<uint32_t>& sites) {
    return platform::ui::testing::PumpUntil(
        [&] {
          if (ReportTime(1) == since || StoredSites(1) != sites) return false;
          for (uint32_t chan = 1; chan <= 5; ++chan) {
            const bool member = std::find(sites.begin(), sites.end(), chan) != sites.end();
            if (GroupOf(chan) != (member ? 1u : 0u)) return false;
          }
          return true;
        },
        30000);
  }

  platform::testing::TestEnvironment env;
  nexora::testing::MainWindowHere main;
};

}  // namespace optiform_test

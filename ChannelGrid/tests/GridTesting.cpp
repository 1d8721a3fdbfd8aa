/*
 * Builds what the grid tests run on: channel records and counts written straight into a test
 * instance's views, and a frame window with a grid in it. The instance must be filled before a
 * GridFrame is made, because the frame's constructor reads the channels.
 */
#include "ChannelGrid/tests/GridTesting.h"

#include "instlib/qzConfigImage.h"
#include "instlib/qzStatusBuffer.h"

#include <cstdio>

namespace grid::testing {

void FillFrontEndChannels(instlib::testing::TestInstance& instance, uint32_t instruments, uint32_t perInstrument) {
  auto* cfg = reinterpret_cast<qzCFGBUFF*>(instance.views().cfg);
  uint32_t chan = 0;
  for (uint32_t proc = 1; proc <= instruments; ++proc) {
    qzPKT_PROCINFO& info = cfg->procinfo[proc - 1];
    info.header = {0, qzCHID_CONFIG, qzTYPE_PROCINFO_REPORT, uint16_t((sizeof info - qzPKT_HEADER_SIZE) / 4), 0,
                   uint8_t(proc - 1)};
    info.proc = proc;
    info.chanbase = 1;
    info.chancount = perInstrument;
    for (uint32_t local = 1; local <= perInstrument; ++local) {
      // `chan` runs on across the instruments while `local` starts again at 1 for each. With 2
      // instruments of 96, the first channel of the second is chaninfo[96] with chan 1, proc 2 and
      // the label "chan97".
      qzPKT_CHANINFO& rec = cfg->chaninfo[chan++];
      rec.header = {0, qzCHID_CONFIG, qzTYPE_CHANINFO_REPORT, uint16_t((sizeof rec - qzPKT_HEADER_SIZE) / 4), 0,
                    uint8_t(proc - 1)};
      rec.chan = local;
      rec.proc = proc;
      rec.chancaps = qzCHAN_EXISTS | qzCHAN_CONNECTED | qzCHAN_AINP | qzCHAN_FRONTEND;
      rec.ainpcaps = qzAINP_SAMPLING | qzAINP_SPIKES;
      std::snprintf(rec.label, sizeof rec.label, "chan%u", chan);
    }
    instance.SetInstrumentState(proc, qzINSTRUMENT_RUNNING);
  }
  qzCHANCOUNTS counts{};
  counts.frontEnd = counts.allAnalogIn = counts.total = chan;
  qzWriteChanCounts(reinterpret_cast<qzSTATUSBUFF*>(instance.views().status), counts);
}

void TestGrid::PaintCellContent(GridCell& cell, CDC& dc, const CRect& content) {
  CFont* previous = dc.SelectObject(const_cast<CFont*>(cell.valueFont));
  dc.SetTextColor(RGB(255, 255, 0));
  CRect where = content;
  dc.DrawText(CString(std::to_string(cell.channel).c_str()), &where, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  dc.SelectObject(previous);
}

GridFrame::GridFrame(int width, int height, int instance) : profile("Ohmsweep", instance) {
  frame.CreateEx(0, "Grid", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
  grid = std::make_unique<TestGrid>(profile, ReadGridChannels(0));
  grid->Create(&frame, CRect(0, 0, width, height), 1);
}

// The grid is a child of the frame, so its window goes first. The members then end in reverse
// order, the grid object before the profile it was made with.
GridFrame::~GridFrame() {
  grid->DestroyWindow();
  frame.DestroyWindow();
}

}  // namespace grid::testing

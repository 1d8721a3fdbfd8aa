#pragma once
// A grid program for tests: an instance with front-end channels on running instruments,
// a grid owner whose cells show their channel number, in a top-level frame.

#include "ChannelGrid/GridOwner.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/testing/TestInstance.h"

#include <memory>
#include <string>

namespace grid::testing {

// Fills the instance's configuration with `perInstrument` front-end channels on each of
// `instruments` running instruments, labelled "chan<n>", and the status buffer's counts.
void FillFrontEndChannels(instlib::testing::TestInstance& instance, uint32_t instruments, uint32_t perInstrument);

class TestGrid : public GridOwner {
 public:
  using GridOwner::GridOwner;
  void PaintCellContent(GridCell& cell, CDC& dc, const CRect& content) override;
  void OnCellSelected(GridCell& cell) override { lastSelected = cell.channel; }
  uint32_t lastSelected = 0;
};

// A frame holding a grid that fills it.
struct GridFrame {
  GridFrame(int width, int height, int instance = 0);
  ~GridFrame();
  COvoProfile profile;
  CWnd frame;
  std::unique_ptr<TestGrid> grid;
};

}  // namespace grid::testing

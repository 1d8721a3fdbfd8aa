#pragma once
// "Heatgrid": the rate map's one resizable dialog. The rate thread counts packets and
// wakes it every update interval; the dialog updates the smoothed rates, maps them to
// colours on the grid window, and keeps the sliders, the colour bar and the electrode
// map. The thread and the dialog share only SpikeCounts (atomics) and the queue of
// announced map names (under a lock).

#include "ChannelGrid/core/GridServices.h"
#include "Heatgrid/ActivityWnd.h"
#include "Heatgrid/ColourBar.h"
#include "Heatgrid/HeatgridResource.h"
#include "Heatgrid/core/HeatgridMap.h"
#include "Heatgrid/core/RateEstimate.h"
#include "Heatgrid/core/RateThread.h"
#include "instlib/client/WorkspaceEntry.h"
#include "platform/ui/Ui.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern const DialogTemplate kHeatgridTemplate;

class CHeatgridDlg : public CDialog,
                     private grid::InstanceMapHost,
                     private heatgrid::IRateWindow,
                     private IActivityOwner {
 public:
  explicit CHeatgridDlg(const COvoProfile& profile);
  ~CHeatgridDlg() override;

  const heatgrid::HeatgridMap& Map() const { return m_map; }
  const heatgrid::RateEstimate& Rates() const { return m_rates; }
  CActivityWnd& ActivityWindow() { return m_activity; }
  double MaxScale() const { return m_maxScale; }
  double Eccentricity() const { return m_eccentricity; }
  double TimeConstant() const { return m_timeConstant; }
  bool RateThreadRuns() const { return m_thread && m_thread->Running(); }
  uint32_t WorkspaceNumber() const { return m_workspace.Number(); }
  // Where Single is found (empty: beside the running program).
  std::string programFolder;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
  void OnDestroy() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // A selection whose outputs' requests the instrument's queue had no room for is told
  // once the message that sent them is handled.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  LRESULT UpdateRates(WPARAM, LPARAM);
  LRESULT OnMapFilePacket(WPARAM, LPARAM);
  LRESULT OnMainProgramGone(WPARAM, LPARAM);
  void OnReset();
  void OnPause();
  void OnLoadMapfile();
  void OnDefaultMapfile();
  DECLARE_MESSAGE_MAP()

 private:
  // The sliders' values, shown beside them.
  void SetMaxScale(int position);
  void SetEccentricity(int position);
  void SetTimeConstant(int position);
  bool Paused() const;

  // After every map load and resize: the corner labels, a new empty grid, rates and
  // counts from 0.
  void Relayout();
  void ShowMap();
  void AnchorControls();
  void MoveAnchoredControls(int cx, int cy);
  void Close();

  // grid::IMapHost: the questions and errors of a map load.
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  void ShowError(const std::string& text, const std::string& caption) override;
  // heatgrid::IRateWindow, on the rate thread.
  void UpdateDue() override;
  void MapAnnounced(const std::string& path) override;
  void MainProgramGone() override;
  // IActivityOwner.
  int64_t ChannelAt(grid::GridPos pos) const override { return m_map.ChannelAt(pos); }
  void ChannelClicked(uint32_t index) override;
  void ChannelDoubleClicked(uint32_t index) override;

  struct Anchor {
    int id;
    int left, top, right, bottom;  // % of the size change each edge follows
    CRect start;
  };

  heatgrid::HeatgridMap m_map;
  heatgrid::SpikeCounts m_counts;
  heatgrid::RateEstimate m_rates;
  std::unique_ptr<heatgrid::RateThread> m_thread;
  CActivityWnd m_activity{*this};
  CColourBar m_colourBar;
  CSliderCtrl m_sliderMaxScale, m_sliderEccentricity, m_sliderTimeConstant;
  instlib::client::WorkspaceEntry m_workspace;
  HICON m_hIcon = nullptr;

  double m_maxScale = 32, m_eccentricity = 1.0, m_timeConstant = 0.46;
  bool m_bInitialised = false;
  std::vector<Anchor> m_anchors;
  CSize m_startClient;

  // The rate thread posts to this handle, fixed before it starts (posts to a window that
  // has gone are dropped).
  HWND m_postTarget = 0;
  std::mutex m_mapsMutex;
  std::vector<std::string> m_announcedMaps;  // guarded by m_mapsMutex
};

#pragma once
// The owner of a channel grid: a window that fills its frame's client area with one cell
// per front-end channel laid out as the electrode map says, and carries what every grid
// program shares: the popup label and the magnifier under the mouse, the title fonts,
// the context menu, the map commands, the selection shared with the other programs, and
// Single started for a cell. A program derives from it and draws the cells' content.

#include "ChannelGrid/GridCell.h"
#include "ChannelGrid/core/GridModel.h"
#include "ChannelGrid/core/GridServices.h"
#include "Single/display/CPopupText.h"

#include "platform/ui/Menu.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class COvoProfile;

namespace grid {

class GridOwner : public CWnd, public InstanceMapHost {
 public:
  static constexpr int kFontCount = 8;
  static constexpr int kValueFont = 7;
  static constexpr int kLargestLabelFont = 6;
  static constexpr int kMagnifiedSize = 200;

  // The channels are read from the instance the process opened; `profile` names the
  // program, its instance and the shared settings.
  GridOwner(const COvoProfile& profile, GridChannels channels);
  ~GridOwner() override;

  BOOL Create(CWnd* parent, const CRect& rect, UINT id);

  GridModel& model() { return model_; }
  const GridModel& model() const { return model_; }
  GridCell* Cell(uint32_t index) { return index < cells_.size() ? cells_[index].get() : nullptr; }
  const CRect& CellRect(uint32_t index) const { return rects_[index]; }
  GridMagnifier& Magnifier() { return magnifier_; }
  display::CPopupText& PopupLabel() { return popupLabel_; }
  // Whether a cell shortens a label wider than itself until it fits (else it draws the
  // label whole, past its edge).
  virtual bool ShortensCellLabels() const { return false; }
  // Whether the default grid made with the cells is told to the other programs (the
  // stored settings stay as they are).
  virtual bool AnnouncesDefaultGridAtCreation() const { return false; }
  const CFont& Font(int n) const { return fonts_[size_t(n)]; }

  // Where Single is found (empty: beside the running program).
  std::string programFolder;
  bool magnify = false;
  bool popupLabels = false;
  bool hold = false;
  bool created = false;
  // The cells keep what is drawn into them between paints (a program drawing as data
  // arrives); set before the window is made.
  bool cellsKeepDrawing = false;
  // "make title text larger" refuses while the second cell is too narrow for a larger
  // label, unless the program lets the title grow whatever the width.
  bool titleGrowsAtAnyWidth = false;
  int labelFontLevel = 0;

  void LayoutCells();
  void RepositionCells();
  // Cell states follow the model (after the model's selection changed).
  void SyncCells();

  // Maps (the loader's rules, MapLoader.h), then the cells follow.
  void LoadDefaultMap(int mode, bool announce);
  void LoadMapFile(const std::string& path, int mode, bool announce);
  void LoadMapFromSettings();
  void OnMapFilePacket(const std::string& name);
  void ShowMapfileInfo();

  // Selection shared with the other programs.
  void BroadcastSelection(Ring ring);
  void OnChanSelection(const void* packet, std::size_t size);
  void ToggleMagnify();
  void TogglePopupLabels();
  void ChangeTitleSize(int step);

  // The context menu at a screen point: built with its marks (the caller shows it).
  std::unique_ptr<CMenu> BuildContextMenu(CPoint screenPoint);
  // Where the last context menu opened (screen), and the indices of the cells whose
  // rectangles hold that point.
  CPoint MenuPoint() const { return menuPoint_; }
  std::vector<uint32_t> CellsAtMenuPoint() const;
  // "Open Neural Channel...": Single for the cell under the menu point, or every selected cell.
  void OpenNeuralChannel();

  // From the cells.
  void OnCellMouseMove(GridCell& cell, CPoint point);
  // The pointer left the cell: its popup label goes.
  void OnCellLeave(GridCell& cell);
  void OnCellClick(GridCell& cell, UINT flags);
  void OnCellDoubleClick(GridCell& cell);

  // Program hooks: the cell's content, what the magnifier copies of a cell, and the
  // notice that a click selected a cell.
  virtual void PaintCellContent(GridCell& cell, CDC& dc, const CRect& content) = 0;
  virtual void CopyToMagnifier(const GridCell& /*from*/, GridMagnifier& /*to*/) {}
  virtual void OnCellSelected(GridCell& /*cell*/) {}
  // Whether the magnifier opens over a cell: by default when the content area of its
  // last paint was smaller than 190 x 190.
  virtual bool Magnifies(const GridCell& cell) const { return cell.small; }
  // What the popup label says for a cell (its label).
  virtual CString PopupLabelText(const GridCell& cell) const { return cell.GetWindowText(); }
  // The program's own items at the end of the context menu.
  virtual void AppendProgramMenuItems(CMenu& /*popup*/) {}
  // Starts Single for a channel ("<channel> --instance <n>").
  void LaunchSingle(uint32_t channel);

  // IMapHost: the questions and errors go to the operator, or, in a run nobody attends,
  // to the program's log: a question then takes the answer that changes nothing (No: the
  // electrode names stay) and an error is not shown.
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  void ShowError(const std::string& text, const std::string& caption) override;
  // Set before the window is made (the stored map is loaded with it).
  bool unattended = false;
  virtual void LogUnattended(const std::string& /*line*/) {}

 protected:
  // Changes the program could not send (the instrument's request queue stayed full) are
  // told once the message that sent them is handled (a program that handles a message
  // itself, before this, calls TellUnsentRequests), and the cells and the program's own
  // controls show what the instrument holds again.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void TellUnsentRequests(UINT message, WPARAM wParam);
  // The cells' labels as the instrument holds them; a program shows its own controls' too.
  virtual void ShowStoredValues();
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(CREATESTRUCT* cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  // The selection keys: the arrows move the selection, Shift with them extends it, Ctrl+A
  // selects all; each runs its command. False for any other key.
  bool HandleSelectionKey(UINT key);
  bool OnWidgetEvent(QEvent* event) override;
  void OnPaint() override;

 private:
  void CreateFonts();
  void CreateCells();
  void AfterMapLoaded();
  bool HandleSelectionCommand(UINT id);
  void StartSingle(uint32_t channel);

  const COvoProfile& profile_;
  GridModel model_;
  std::vector<std::unique_ptr<GridCell>> cells_;
  std::vector<CRect> rects_;
  std::array<CFont, kFontCount> fonts_;
  display::CPopupText popupLabel_;
  GridMagnifier magnifier_;
  CPoint menuPoint_;
};

}  // namespace grid

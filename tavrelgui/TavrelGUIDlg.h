#pragma once
// "Tavrel File Control": the playback control dialog. It shows what the playback model
// (core/PlaybackModel.h) tells it and hands the operator's actions to the model; the
// data thread's messages drain the receive ring into the model.

#include "instlib/app/WindowDataThread.h"
#include "instlib/client/ReceiveRingReader.h"
#include "platform/ui/Ui.h"
#include "tavrelgui/TavrelGUIResource.h"
#include "tavrelgui/core/PlaybackModel.h"

#include <array>

extern const DialogTemplate kTavrelGUITemplate;

class CTavrelGUIDlg : public CDialog, private tavrelgui::IPlaybackView {
 public:
  CTavrelGUIDlg();

  const tavrelgui::PlaybackModel& Model() const { return m_model; }
  bool DataThreadRuns() const { return m_dataThread.IsRunning(); }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
  void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
  // Requests the instrument's queue had no room for are told once the message that sent
  // them is handled, and the speed and play range show the player's settings again.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  LRESULT OnUser(WPARAM code, LPARAM);
  LRESULT OnSelectFieldText(WPARAM id, LPARAM);
  void OnStart();
  void OnStep();
  void OnRepeat();
  void OnFileSelected();
  void OnDropDown();
  void OnBrowseFolder();
  void OnFieldFocus(UINT id);
  void OnFieldLeft(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  // What the model shows.
  void ShowControls(bool paused, bool enabled) override;
  void EnableFolderButton() override;
  void EnableFileList() override;
  void ShowPosition(const std::string& text, int sliderPosition) override;
  void ShowPositionText(const std::string& text) override;
  void MovePositionSlider(int sliderPosition) override;
  void ShowRange(const tavrelgui::RangeDisplay& range) override;
  void ShowFormat(const std::string& text) override;
  void ShowSpeed(int sliderPosition) override;
  void ShowFileList(const std::vector<std::string>& names, int selected) override;
  bool RepeatIsDown() const override;
  int PositionSliderPosition() const override;

  void LoadSettings();
  void SaveSettings();
  void StoreDataFolder();
  tavrelgui::ClockFields ReadFields(int hoursId, int minutesId, int secondsId) const;
  void ShowField(CEdit& field, uint64_t value);
  // "Play From" hours, minutes, seconds, then "Play To".
  std::array<CEdit*, 6> TimeFields();

  CEdit m_editFromHours, m_editFromMinutes, m_editFromSeconds;
  CEdit m_editToHours, m_editToMinutes, m_editToSeconds;
  CComboBox m_comboFiles;
  CSliderCtrl m_sliderPosition;
  CSliderCtrl m_sliderSpeed;
  CStatic m_textLength, m_textPosition, m_textFormat;
  CButton m_btnStart, m_btnStep, m_btnBrowse, m_btnRepeat;
  HICON m_hIcon = nullptr;
  HICON m_hPlay = nullptr;
  HICON m_hPause = nullptr;
  UINT m_nStepSamples = 10000;

  instlib::client::ReceiveRingReader m_reader;
  tavrelgui::PlaybackModel m_model{*this};
  // Last, so it is stopped first.
  CWindowDataThread m_dataThread;
};

// The program's pictures under their icon numbers (once per process).
void RegisterTavrelIcons();

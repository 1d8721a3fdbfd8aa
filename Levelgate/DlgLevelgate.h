#pragma once
// "Thresholding": sets the spike threshold of every analog input at once, from each
// channel's noise (the RMS multiplier mode, core/NoiseCollection.h) or to one value in
// µV. The multiplier typed here is also handed to the main program (message 1124), which
// keeps the suite's RMS threshold multiplier. The dialog closes once the thresholds are set.

#include "Levelgate/LevelgateResource.h"
#include "Levelgate/core/NoiseCollection.h"
#include "utilities/frame/SingleDialog.h"

extern const DialogTemplate kLevelgateTemplate;

class CDlgLevelgate : public CSingleDialog, private levelgate::INoiseCollectionView {
 public:
  CDlgLevelgate();

  const levelgate::NoiseCollection& Collection() const { return m_collection; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void InitControls() override;
  void OnPlaced() override;
  instlib::client::IPacketSink& PacketSink() override { return m_collection; }
  void OnOK() override;
  void OnTimer(UINT_PTR id) override;

  void OnSetAll();
  void OnCancelCollection();
  void OnRmsMode();
  void OnValueMode();
  void OnMultiplierChange();
  LRESULT OnThresholdsSet(WPARAM withoutSignal, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // What the noise collection shows.
  void ProgressBegins(unsigned collectors) override;
  void StepProgress() override;
  void ThresholdsSet(bool withoutSignal) override;

  bool ConfirmAllChannels();
  bool HoldsNumber(int id) const;
  void StartRmsCollection();
  void SetThresholdsByValue();

  CProgressCtrl m_progress;
  levelgate::NoiseCollection m_collection{*this};
};

// The program's picture under IDR_MAINFRAME (once per process).
void RegisterLevelgateIcon();

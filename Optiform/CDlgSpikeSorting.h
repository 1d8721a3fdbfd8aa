#pragma once
// CDlgSpikeSorting: the instrument-wide automatic sorter. The operator picks the sorting
// method; the dialog shows the parameters of that method (and widens itself for the
// histogram method's pictures), the freeze time, artifact rejection and the k-means
// texts. OK and Apply send the statistics, the freeze time and artifact rejection, and
// keep the k-means texts in the per-instance "SpikeSorting" settings the main program
// reads when it clusters.

#include "Optiform/CListenerDialog.h"
#include "platform/ui/Controls.h"

#include <cstdint>

class OPTIFORM_EXPORT CDlgSpikeSorting : public CListenerDialog {
 public:
  static constexpr int kTemplateId = 161;
  static constexpr int kUpdateRateId = 1329;
  static constexpr int kFreezeTimeId = 1330;
  static constexpr int kOutlierRemovalId = 1331;
  static constexpr int kMaxSimulChansId = 1332;
  static constexpr int kRefractoryId = 1333;
  static constexpr int kMinGroupSizeId = 1335;
  static constexpr int kMinPairSpreadId = 1336;
  static constexpr int kApplyId = 1337;
  static constexpr int kDefaultsId = 1338;
  static constexpr int kHiddenEditId = 1339;
  static constexpr int kMinPeakId = 1340;
  static constexpr int kMaxSubclusterSpreadId = 1341;
  static constexpr int kRestartId = 1342;
  static constexpr int kMinCorrelationId = 1343;
  static constexpr int kMaxPairCorrelationId = 1344;
  static constexpr int kValleyId = 1345;
  static constexpr int kClosePeakId = 1346;
  static constexpr int kWaveBasisSizeId = 1347;
  static constexpr int kUpdateBasisId = 1348;
  static constexpr int kMethodId = 1349;
  static constexpr int kFirstLabelId = 1350;
  static constexpr int kSecondLabelId = 1351;
  static constexpr int kMergeCentroidsId = 1352;
  static constexpr int kNbrGroupsId = 1353;
  static constexpr int kMinPeakLabelId = 1361;
  static constexpr int kMergeCentroidsLabelId = 1362;
  static constexpr int kNbrGroupsLabelId = 1363;
  static constexpr int kFreezeTimeLabelId = 1408;
  static constexpr int kUpdateRateLabelId = 1409;
  static constexpr int kOutlierRemovalLabelId = 1410;
  static constexpr int kMinGroupSizeLabelId = 1411;
  static constexpr int kMinPeakNoteId = 1417;
  static constexpr int kFirstNoteId = 1418;
  static constexpr int kSecondNoteId = 1419;
  static constexpr int kHistogramPictureOneId = 1421;
  static constexpr int kHistogramPictureTwoId = 1424;
  static constexpr int kSortingFrameId = 1425;
  static constexpr int kArtifactFrameId = 1426;
  static constexpr int kOutlierRemovalNoteId = 1427;
  static constexpr int kWideSortingFrameId = 1428;
  static constexpr int kMinGroupSizeNoteId = 1429;
  static constexpr int kMergeCentroidsNoteId = 1430;
  static constexpr int kSimulChansNoteId = 1431;
  static constexpr int kRefractoryNoteId = 1432;
  static constexpr int kWideArtifactFrameId = 1433;
  static constexpr int kWideSimulChansNoteId = 1434;
  static constexpr int kWideRefractoryNoteId = 1435;
  static constexpr int kNbrGroupsNoteId = 1436;

  static constexpr UINT_PTR kStopWaitTimer = 0;
  static constexpr UINT_PTR kRestartButtonTimer = 1;

  explicit CDlgSpikeSorting(CWnd* parent);
  ~CDlgSpikeSorting() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void ProcessPktConfig(const qzPKT_CHANINFO& packet) override;
  void ProcessPktSSStatistics(const qzPKT_SS_STATISTICS& packet) override;

  void ReadFromTessaly();
  // False when a value is refused (the dialog stays as it is).
  bool SaveToTessaly();
  // The four k-means texts into the members and the per-instance settings.
  void SaveGlobalSettings();
  void SetSortAlgorithm(unsigned int code);
  // The method's name, "" for a code without one.
  static CString GetSortChoiceString(int code);
  // True when nothing records. While recording the operator may stop the recording: the
  // stop is requested and the restart follows once the recording has stopped.
  bool IsFileRecordingStopped();
  void RestartSpikeSorting();
  void RecalcPCA();

  // The k-means texts; the host fills them before running the dialog.
  CString m_strNbrGroups;
  CString m_strMergeCentroids;
  CString m_strMinGroupSize;
  CString m_strOutlierRemoval;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnTimer(UINT_PTR id) override;
  void OnApply();
  void OnCbnSelchangeSsCmbbxSortAlg();
  void OnBtnRestartSpikeSorting();

  DECLARE_MESSAGE_MAP()

 private:
  void TakeStatistics(const qzPKT_SS_STATISTICS& statistics);
  int SelectedMethod() const;
  void ShowOnly(bool histogram);
  void FitWidthTo(int controlId);
  void SendStopRecording();

  CComboBox m_comboMethod;
  UINT m_nUpdateRate = 0;
  UINT m_nAlgorithm = 0;
  UINT m_nMaxSimulChans = 0;
  UINT m_nRefractory = 0;
  float m_fFreezeTime = 0;
  float m_fMinPairSpread = 0;
  float m_fMaxSubclusterSpread = 0;
  float m_fMinCorrelation = 0;
  float m_fMaxPairCorrelation = 0;
  float m_fValley = 0;
  float m_fClosePeak = 0;
  float m_fMinPeak = 0;
  UINT m_nWaveBasisSize = 0;
  UINT m_nUpdateBasis = 0;
  int m_nStopWaitTicks = 0;
};

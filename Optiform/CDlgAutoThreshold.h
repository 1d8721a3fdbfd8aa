#pragma once
// CDlgAutoThreshold: the noise boundary of each analog input (an ellipsoid in feature
// space: centre, axis lengths and rotation angles in degrees) and the threshold
// multiplier of automatic thresholding. The boundary can be sent to one channel or to
// all, or reset to the default. A boundary the operator did not change goes back
// exactly as the instrument reported it.

#include "Optiform/CListenerDialog.h"
#include "platform/ui/Controls.h"

#include <array>
#include <cstdint>

class OPTIFORM_EXPORT CDlgAutoThreshold : public CListenerDialog {
 public:
  static constexpr int kTemplateId = 171;
  static constexpr int kCentreXId = 1326;
  static constexpr int kCentreYId = 1327;
  static constexpr int kCentreZId = 1354;
  static constexpr int kLengthXId = 1328;
  static constexpr int kLengthYId = 1331;
  static constexpr int kLengthZId = 1353;
  static constexpr int kAngleXId = 1369;
  static constexpr int kAngleYId = 1370;
  static constexpr int kAngleZId = 1368;
  static constexpr int kMultiplierId = 1334;
  static constexpr int kChannelId = 1352;
  static constexpr int kApplyId = 1337;
  static constexpr int kDefaultsId = 1338;
  static constexpr int kResetId = 1366;
  static constexpr int kApplyToAllId = 1430;

  explicit CDlgAutoThreshold(CWnd* parent);
  ~CDlgAutoThreshold() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void ProcessPktConfig(const qzPKT_CHANINFO& packet) override;
  void ProcessPktSSNoiseBoundary(const qzPKT_SS_NOISE_BOUNDARY& packet) override;
  void ProcessPktFileConfig(const qzPKT_FILECFG& packet) override;

  void ReadFromTessaly();
  // False when a value is refused.
  bool SaveToTessaly();
  // Shows the boundary; angles given in radians when toDegrees is set.
  void SetNoiseBoundary(const float centre[3], const float lengths[3], const float angles[3], bool toDegrees);
  void EnableCtlsRecording();

  uint32_t GetChannel() const { return m_nChan; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnApply();
  void OnApplyToAll();
  void OnResetToDefaults();
  void OnSelchangeChannel();

  DECLARE_MESSAGE_MAP()

 private:
  // The shown boundary as the instrument holds it: axes and centre exactly as stored.
  void TakeStoredBoundary(const qzPKT_SS_NOISE_BOUNDARY& boundary);
  void RememberShownTexts(bool multiplierToo);
  bool Unchanged(size_t field) const;
  // The dialog's boundary to a channel; what the operator left alone goes back unchanged.
  void SendBoundary(uint32_t chan) const;
  static void SendDefaultBoundary(uint32_t chan);
  void FillChannelList();

  CComboBox m_comboChannel;
  uint32_t m_nChan = 1;
  float m_fCentre[3] = {0, 0, 0};
  float m_fLengths[3] = {50.0f, 50.0f, 50.0f};
  float m_fAngles[3] = {0, 0, 0};  // degrees
  float m_fMultiplier = 0;

  // What the controls showed when the stored values were read, and those values.
  std::array<CString, 10> m_shownTexts;
  bool m_bBoundaryKnown = false;
  qzPKT_SS_NOISE_BOUNDARY m_stored{};
  bool m_bThresholdKnown = false;
  float m_fStoredThreshold = 0;
};

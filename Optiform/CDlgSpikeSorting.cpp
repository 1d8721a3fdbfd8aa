/*
 * Lets the operator pick the automatic sorting method and edit its parameters, loading them from
 * the instrument on opening and sending them back on OK, Apply or a restart. The members hold the
 * values between instrument and controls: ReadFromTessaly and statistics packets pass through
 * TakeStatistics, which also selects the method and lays out its rows, while SaveToTessaly pulls
 * the fields in through DoDataExchange before sending. The k-means texts take a separate road,
 * from host-filled strings to the settings. Two timers drive the restart side: one enables the
 * button, the other waits for a recording to stop before the sorter is restarted.
 */
#include "Optiform/CDlgSpikeSorting.h"

#include "Optiform/ProcessorLists.h"
#include "instlib/app/OvoProfile.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzRings.h"
#include "instlib/qzSetters.h"
#include "instlib/qzStatusBuffer.h"
#include "platform/ui/Icons.h"
#include "platform/ui/MessageBox.h"

#include <QImage>
#include <QPainter>

#include <bit>

namespace {

using S = CDlgSpikeSorting;
using K = ControlKind;

constexpr char kRestartCaption[] = "Restart Spike Sorting";
constexpr char kRestartQuestion[] =
    "The system is currently recording.\nSelect 'Ok' to stop recording and Restart Spike Sorting.\n"
    "Select 'Cancel' to abort Restarting Spike Sorting.";
constexpr char kRecordingDidNotStop[] = "The recording did not stop, so Spike Sorting was not restarted.";
// How long the dialog waits for the recording to stop: 200 ticks of 50 ms.
constexpr UINT kStopWaitPeriodMs = 50;
// OnTimer counts ticks and gives up on the 200th, about 10 seconds after the stop was requested.
// Changing the period alone changes this limit too.
constexpr int kStopWaitTicks = 200;
// The restart button follows the freeze state by polling, so it can lag the instrument by about a
// tenth of a second.
constexpr UINT kRestartButtonPeriodMs = 100;
constexpr int kRightMarginPixels = 10;

// Texts of the notes the histogram method and the PCA methods share.
constexpr char kValleyNote[] = "Depth of the valley that separates two peaks, in percent";
constexpr char kClosePeakNote[] = "Peaks closer than this percentage are one peak";
// The PCA methods put these two texts into note controls that the histogram method also uses, so
// each layout has to set its own wording.
constexpr char kWaveBasisNote[] = "The number of waveforms to use to calculate the PCA basis vectors";
constexpr char kUpdateBasisNote[] = "This number is used to recreate the basis after so many waveforms";

struct MethodEntry {
  const char* name;
  // The number the instrument reports and accepts as autoalg. It is stored as the combo row's item
  // data, so the row order can change without changing what is sent.
  int code;
};
// The combo box lists these, in this order; the names also serve GetSortChoiceString.
constexpr MethodEntry kMethodEntries[] = {
    {"Manual PCA", 5}, {"k-means PCA", 7}, {"DBSCAN PCA", 9}, {"Histogram Peak Count", 3}};
// GetSortChoiceString searches this table, which also names code 8, a method the combo box does
// not offer. A method that needs both a row and a name has to be entered in both tables.
constexpr MethodEntry kMethodNames[] = {{"Histogram Peak Count", 3}, {"Manual PCA", 5}, {"k-means PCA", 7},
                                        {"EM-clustering PCA", 8},    {"DBSCAN PCA", 9}};

// Every control that only some methods show.
constexpr int kMethodControls[] = {
    S::kFreezeTimeId,          S::kFreezeTimeLabelId,     S::kUpdateRateId,          S::kUpdateRateLabelId,
    S::kMinPairSpreadId,       S::kMaxSubclusterSpreadId, S::kMinCorrelationId,      S::kMaxPairCorrelationId,
    S::kValleyId,              S::kClosePeakId,           S::kMinPeakId,             S::kFirstLabelId,
    S::kSecondLabelId,         S::kMinPeakLabelId,        S::kWaveBasisSizeId,       S::kUpdateBasisId,
    S::kOutlierRemovalId,      S::kOutlierRemovalLabelId, S::kOutlierRemovalNoteId,  S::kMinGroupSizeId,
    S::kMinGroupSizeLabelId,   S::kMinGroupSizeNoteId,    S::kMergeCentroidsId,      S::kMergeCentroidsLabelId,
    S::kMergeCentroidsNoteId,  S::kNbrGroupsId,           S::kNbrGroupsLabelId,      S::kNbrGroupsNoteId,
    S::kSortingFrameId,        S::kArtifactFrameId,       S::kSimulChansNoteId,      S::kRefractoryNoteId,
    S::kWideSortingFrameId,    S::kWideArtifactFrameId,   S::kWideSimulChansNoteId,  S::kWideRefractoryNoteId,
    S::kMinPeakNoteId,         S::kFirstNoteId,           S::kSecondNoteId,          1420,
    S::kHistogramPictureOneId, 1422,                      1423,                      S::kHistogramPictureTwoId};

// Shown for codes 3 and 4. These ids also stand in kMethodControls, which is what hides them again
// when another method is picked.
constexpr int kHistogramNotes[] = {S::kMinPeakNoteId,         S::kFirstNoteId, S::kSecondNoteId, 1420,
                                   S::kHistogramPictureOneId, 1422,            1423,             S::kHistogramPictureTwoId};

// A row of the parameter frame: label, edit, and the note under them.
constexpr short kLabelX = 14, kLabelWidth = 104, kEditX = 120, kEditWidth = 50, kNoteWidth = 256;

// Controls of different methods share a place: four edits lie at y 72, and the handler of the
// method choice shows one of them. The template is 278 units wide while the wide frames reach 6 +
// 468 = 474, so they need the width FitWidthTo gives.
const DialogTemplate kSpikeSortingTemplate{S::kTemplateId, "Spike Sorting Properties", 278, 326, {
    {IDC_STATIC, K::Static, "Sorting Method:", 8, 8, 60, 9},
    {S::kMethodId, K::ComboBox, "", 70, 6, 150, 80, WS_TABSTOP | WS_VSCROLL},
    {S::kSortingFrameId, K::GroupBox, "Sorting Parameters", 6, 24, 266, 206},
    {S::kWideSortingFrameId, K::GroupBox, "Sorting Parameters", 6, 24, 468, 206, 0, true},
    {S::kFreezeTimeLabelId, K::Static, "Freeze Time (minutes):", kLabelX, 40, kLabelWidth, 9},
    {S::kFreezeTimeId, K::Edit, "", kEditX, 38, kEditWidth, 12, WS_TABSTOP},
    {S::kUpdateRateLabelId, K::Static, "Update Rate (spikes):", kLabelX, 56, kLabelWidth, 9},
    {S::kUpdateRateId, K::Edit, "", kEditX, 54, kEditWidth, 12, WS_TABSTOP},
    {S::kFirstLabelId, K::Static, "", kLabelX, 74, kLabelWidth, 9},
    {S::kMinPairSpreadId, K::Edit, "", kEditX, 72, kEditWidth, 12, WS_TABSTOP},
    {S::kMinCorrelationId, K::Edit, "", kEditX, 72, kEditWidth, 12, WS_TABSTOP},
    {S::kValleyId, K::Edit, "", kEditX, 72, kEditWidth, 12, WS_TABSTOP},
    {S::kWaveBasisSizeId, K::Edit, "", kEditX, 72, kEditWidth, 12, WS_TABSTOP},
    {S::kFirstNoteId, K::Static, kValleyNote, kLabelX, 86, kNoteWidth, 9},
    {S::kSecondLabelId, K::Static, "", kLabelX, 100, kLabelWidth, 9},
    {S::kMaxSubclusterSpreadId, K::Edit, "", kEditX, 98, kEditWidth, 12, WS_TABSTOP},
    {S::kMaxPairCorrelationId, K::Edit, "", kEditX, 98, kEditWidth, 12, WS_TABSTOP},
    {S::kClosePeakId, K::Edit, "", kEditX, 98, kEditWidth, 12, WS_TABSTOP},
    {S::kUpdateBasisId, K::Edit, "", kEditX, 98, kEditWidth, 12, WS_TABSTOP},
    {S::kSecondNoteId, K::Static, kClosePeakNote, kLabelX, 112, kNoteWidth, 9},
    {S::kMinPeakLabelId, K::Static, "Minimum Peak Percentage", kLabelX, 126, kLabelWidth, 9},
    {S::kMinPeakId, K::Edit, "", kEditX, 124, kEditWidth, 12, WS_TABSTOP},
    {S::kMinPeakNoteId, K::Static, "Smaller peaks, in percent of all spikes, are dropped", kLabelX, 138, kNoteWidth, 9},
    {S::kOutlierRemovalLabelId, K::Static, "Outlier Removal:", kLabelX, 126, kLabelWidth, 9},
    {S::kOutlierRemovalId, K::Edit, "", kEditX, 124, kEditWidth, 12, WS_TABSTOP},
    {S::kOutlierRemovalNoteId, K::Static, "Spikes farther than this many deviations are outliers", kLabelX, 138,
     kNoteWidth, 9},
    {S::kMinGroupSizeLabelId, K::Static, "Minimum Group Size:", kLabelX, 152, kLabelWidth, 9},
    {S::kMinGroupSizeId, K::Edit, "", kEditX, 150, kEditWidth, 12, WS_TABSTOP},
    {S::kMinGroupSizeNoteId, K::Static, "Groups with fewer spikes are dropped", kLabelX, 164, kNoteWidth, 9},
    {S::kMergeCentroidsLabelId, K::Static, "Merge Centroids:", kLabelX, 178, kLabelWidth, 9},
    {S::kMergeCentroidsId, K::Edit, "", kEditX, 176, kEditWidth, 12, WS_TABSTOP},
    {S::kMergeCentroidsNoteId, K::Static, "Centroids closer than this factor are merged", kLabelX, 190, kNoteWidth, 9},
    {S::kNbrGroupsLabelId, K::Static, "Number of Groups:", kLabelX, 204, kLabelWidth, 9},
    {S::kNbrGroupsId, K::Edit, "", kEditX, 202, kEditWidth, 12, WS_TABSTOP},
    {S::kNbrGroupsNoteId, K::Static, "The groups k-means starts with", kLabelX, 216, kNoteWidth, 9},
    {1420, K::Static, "Each peak of the histogram is a unit.", 280, 38, 190, 9},
    {S::kHistogramPictureOneId, K::Picture, "", 280, 52, 90, 60},
    {S::kHistogramPictureTwoId, K::Picture, "", 380, 52, 90, 60},
    {1422, K::Static, "Deep valley: two units", 280, 116, 90, 9},
    {1423, K::Static, "Close peaks: one unit", 380, 116, 90, 9},
    {S::kArtifactFrameId, K::GroupBox, "Artifact Rejection", 6, 234, 266, 66},
    {S::kWideArtifactFrameId, K::GroupBox, "Artifact Rejection", 6, 234, 468, 66, 0, true},
    {IDC_STATIC, K::Static, "Max Simultaneous Channels:", kLabelX, 250, kLabelWidth, 9},
    {S::kMaxSimulChansId, K::Edit, "", kEditX, 248, kEditWidth, 12, WS_TABSTOP},
    {S::kSimulChansNoteId, K::Static, "Spikes on more channels at once are artifacts", kLabelX, 262, kNoteWidth, 9},
    {S::kWideSimulChansNoteId, K::Static,
     "Spikes that occur on more than this many channels at the same time are rejected as artifacts", kLabelX, 262,
     456, 9, 0, true},
    {IDC_STATIC, K::Static, "Refractory Period (samples):", kLabelX, 276, kLabelWidth, 9},
    {S::kRefractoryId, K::Edit, "", kEditX, 274, kEditWidth, 12, WS_TABSTOP},
    {S::kRefractoryNoteId, K::Static, "Samples after an artifact in which no spike is kept", kLabelX, 288, kNoteWidth, 9},
    {S::kWideRefractoryNoteId, K::Static,
     "The number of samples after a rejected artifact in which no spike of any channel is kept", kLabelX, 288, 456,
     9, 0, true},
    {IDOK, K::DefPushButton, "OK", 104, 306, 50, 14, WS_TABSTOP},
    {IDCANCEL, K::PushButton, "Cancel", 158, 306, 50, 14, WS_TABSTOP},
    {S::kApplyId, K::PushButton, "Apply", 212, 306, 50, 14, WS_TABSTOP},
    {S::kHiddenEditId, K::Edit, "", 8, 306, 20, 12, 0, true},
    {S::kDefaultsId, K::PushButton, "Defaults", 8, 306, 50, 14, 0, true},
    {S::kRestartId, K::PushButton, "Rebuild", 8, 306, 50, 14, 0, true},
}};

// The histogram method's two pictures: a deep valley parts two peaks; a close or small
// peak joins its neighbour. Drawn once per process.
QImage HistogramPicture(bool valley) {
  QImage image(120, 84, QImage::Format_ARGB32);
  // A new QImage has uninitialised pixels, so the fill has to come before the bars.
  image.fill(Qt::white);
  QPainter p(&image);
  // Bar heights in pixels. The first row falls to 8 between peaks of 52 and 56; the second falls
  // just to 40 between 54 and 46 and has a small peak of 14 near its end.
  const int counts[2][14] = {{4, 12, 30, 52, 40, 18, 8, 16, 34, 56, 44, 20, 8, 3},
                             {3, 10, 26, 48, 54, 44, 40, 46, 30, 12, 6, 14, 10, 4}};
  const int* bars = counts[valley ? 0 : 1];
  const int base = 74;
  // Bars stand 8 pixels apart and are 7 wide, so one white pixel parts them; the last begins at x
  // 108 and still fits the 120-pixel image. Heights grow upward from the baseline: the tallest,
  // 56, starts at y 74 - 56 = 18.
  for (int i = 0; i < 14; ++i) p.fillRect(QRect(4 + i * 8, base - bars[i], 7, bars[i]), QColor(70, 110, 200));
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(2, base, 117, base);
  p.setPen(QPen(QColor(210, 0, 0), 1, Qt::DashLine));
  if (valley) {
    p.drawLine(2, base - 56, 117, base - 56);  // the peak
    p.drawLine(2, base - 8, 117, base - 8);    // the valley parting it from the next
  } else {
    p.drawLine(2, base - 40, 117, base - 40);  // too shallow a valley: one unit
    p.drawLine(2, base - 14, 117, base - 14);  // too small a peak
  }
  return image;
}

// LoadIcon serves as the cache: a picture is drawn and registered when its number is not yet
// known, and later dialogs get the same icon. Control 1421 uses icon 0x4F51058D.
void ShowHistogramPicture(CWnd* control, UINT id, bool valley) {
  constexpr UINT kPictureIcons = 0x4F510000;  // beside the library's own icons
  HICON icon = ::LoadIcon(kPictureIcons + id);
  if (!icon) icon = RegisterIcon(kPictureIcons + id, HistogramPicture(valley));
  // The cast yields null for a control that is missing or is not a CStatic, and no picture is set
  // then.
  if (auto* picture = dynamic_cast<CStatic*>(control)) picture->SetIcon(icon);
}

}  // namespace

// OK and the timers have no entry here because they arrive through the virtual OnOK and OnTimer.
BEGIN_MESSAGE_MAP(CDlgSpikeSorting, CListenerDialog)
  ON_BN_CLICKED(CDlgSpikeSorting::kApplyId, &CDlgSpikeSorting::OnApply)
  ON_BN_CLICKED(CDlgSpikeSorting::kRestartId, &CDlgSpikeSorting::OnBtnRestartSpikeSorting)
  ON_CBN_SELCHANGE(CDlgSpikeSorting::kMethodId, &CDlgSpikeSorting::OnCbnSelchangeSsCmbbxSortAlg)
END_MESSAGE_MAP()

CDlgSpikeSorting::CDlgSpikeSorting(CWnd* parent) : CListenerDialog(kSpikeSortingTemplate, parent) {}

CDlgSpikeSorting::~CDlgSpikeSorting() = default;

// Runs in both directions: members to controls on UpdateData(FALSE), controls to members on
// UpdateData(TRUE). Hidden edits take part too, so the parameters of methods not on show are sent
// along with those of the chosen one.
void CDlgSpikeSorting::DoDataExchange(CDataExchange* pDX) {
  CListenerDialog::DoDataExchange(pDX);
  // The combo box has to be attached first, because SelectedMethod below reads it to decide on the
  // range checks.
  DDX_Control(pDX, kMethodId, m_comboMethod);
  DDX_Text(pDX, kUpdateRateId, m_nUpdateRate);
  DDX_Text(pDX, kFreezeTimeId, m_fFreezeTime);
  DDX_Text(pDX, kMaxSimulChansId, m_nMaxSimulChans);
  DDX_Text(pDX, kRefractoryId, m_nRefractory);
  DDX_Text(pDX, kMinPairSpreadId, m_fMinPairSpread);
  DDX_Text(pDX, kMaxSubclusterSpreadId, m_fMaxSubclusterSpread);
  DDX_Text(pDX, kMinCorrelationId, m_fMinCorrelation);
  DDX_Text(pDX, kMaxPairCorrelationId, m_fMaxPairCorrelation);
  // The percentages are held to their ranges only where the operator can see them: a
  // hidden value the instrument reported goes back as it came.
  const bool histogram = SelectedMethod() == 3 || SelectedMethod() == 4;
  DDX_Text(pDX, kValleyId, m_fValley);
  // A check follows the exchange of its own field, so that a refusal concerns the right edit. It
  // makes UpdateData(TRUE) fail, and SaveToTessaly then sends nothing.
  if (histogram) DDV_MinMaxDouble(pDX, m_fValley, 10.0, 100.0);
  DDX_Text(pDX, kClosePeakId, m_fClosePeak);
  if (histogram) DDV_MinMaxDouble(pDX, m_fClosePeak, 10.0, 100.0);
  DDX_Text(pDX, kMinPeakId, m_fMinPeak);
  if (histogram) DDV_MinMaxDouble(pDX, m_fMinPeak, 0.1, 30.0);
  DDX_Text(pDX, kWaveBasisSizeId, m_nWaveBasisSize);
  DDX_Text(pDX, kUpdateBasisId, m_nUpdateBasis);
}

// The order matters: the base class attaches the controls, the combo box gets its rows, and after
// that ReadFromTessaly can select the reported method and fill the fields.
BOOL CDlgSpikeSorting::OnInitDialog() {
  CListenerDialog::OnInitDialog();
  // These four texts are not part of DoDataExchange. They are put in here and read back by
  // SaveGlobalSettings as plain text, without a number or range check.
  SetDlgItemText(kNbrGroupsId, m_strNbrGroups);
  SetDlgItemText(kMergeCentroidsId, m_strMergeCentroids);
  SetDlgItemText(kMinGroupSizeId, m_strMinGroupSize);
  SetDlgItemText(kOutlierRemovalId, m_strOutlierRemoval);
  m_comboMethod.ResetContent();
  for (const MethodEntry& entry : kMethodEntries)
    m_comboMethod.SetItemData(m_comboMethod.AddString(entry.name), DWORD_PTR(entry.code));
  ShowHistogramPicture(GetDlgItem(kHistogramPictureOneId), kHistogramPictureOneId, true);
  ShowHistogramPicture(GetDlgItem(kHistogramPictureTwoId), kHistogramPictureTwoId, false);
  ReadFromTessaly();
  SetTimer(kRestartButtonTimer, kRestartButtonPeriodMs);
  return TRUE;
}

void CDlgSpikeSorting::ProcessPktConfig(const qzPKT_CHANINFO&) {}

CString CDlgSpikeSorting::GetSortChoiceString(int code) {
  for (const MethodEntry& entry : kMethodNames)
    if (entry.code == code) return entry.name;
  return CString();
}

// Returns the code kept in the selected row's item data. Until DDX_Control has attached the combo
// box there is no window to ask, and the result is 0, which matches no method.
int CDlgSpikeSorting::SelectedMethod() const {
  return m_comboMethod.IsWindow() ? int(optiform::SelectedItemData(m_comboMethod, 0)) : 0;
}

// Row 0 is selected first, so a code without a row leaves that one selected. SetCurSel raises no
// change notification, so the caller has to update the layout itself.
void CDlgSpikeSorting::SetSortAlgorithm(unsigned int code) {
  m_comboMethod.SetCurSel(0);
  const int row = optiform::RowOfItemData(m_comboMethod, code);
  if (row >= 0) m_comboMethod.SetCurSel(row);
}

// Shared by the first read and by later packets. It fills the members, the combo box and the
// layout but not the edits: the caller has to write the members to the controls afterwards.
void CDlgSpikeSorting::TakeStatistics(const qzPKT_SS_STATISTICS& statistics) {
  m_nUpdateRate = statistics.updateSpikes;
  m_nAlgorithm = statistics.autoalg;
  m_fMinPairSpread = statistics.minClusterPairSpreadFactor;
  m_fMaxSubclusterSpread = statistics.maxSubclusterSpreadFactor;
  m_fMinCorrelation = statistics.minClusterHistCorrMajMeasure;
  m_fMaxPairCorrelation = statistics.maxClusterPairHistCorrMajMeasure;
  // The instrument works in fractions and the dialog in percent: 0.5 becomes 50 here, and
  // SaveToTessaly divides it back to 0.5.
  m_fValley = statistics.clusterHistValleyPercentage * 100.0f;
  m_fClosePeak = statistics.clusterHistClosePeakPercentage * 100.0f;
  m_fMinPeak = statistics.clusterHistMinPeakPercentage * 100.0f;
  m_nWaveBasisSize = statistics.waveBasisSize;
  m_nUpdateBasis = statistics.waveSampleSize;
  // The method is selected before the layout is built, since the layout asks the combo box for the
  // code.
  SetSortAlgorithm(m_nAlgorithm);
  OnCbnSelchangeSsCmbbxSortAlg();
}

// Makes three independent reads: one that fails leaves its members at their earlier values while
// the others are still taken.
void CDlgSpikeSorting::ReadFromTessaly() {
  uint32_t w[12];
  if (qzGetSSStatistics(&w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8], &w[9], &w[10], &w[11]) ==
      qzRESULT_OK) {
    qzPKT_SS_STATISTICS statistics{};
    statistics.updateSpikes = w[0];
    statistics.autoalg = w[1];
    statistics.mode = w[2];
    // Words 3 to 9 carry the bits of floats, so they are reinterpreted, not converted: 0x3F000000
    // means 0.5, while a numeric conversion would give about 1.06 billion.
    statistics.minClusterPairSpreadFactor = std::bit_cast<float>(w[3]);
    statistics.maxSubclusterSpreadFactor = std::bit_cast<float>(w[4]);
    statistics.minClusterHistCorrMajMeasure = std::bit_cast<float>(w[5]);
    statistics.maxClusterPairHistCorrMajMeasure = std::bit_cast<float>(w[6]);
    statistics.clusterHistValleyPercentage = std::bit_cast<float>(w[7]);
    statistics.clusterHistClosePeakPercentage = std::bit_cast<float>(w[8]);
    statistics.clusterHistMinPeakPercentage = std::bit_cast<float>(w[9]);
    statistics.waveBasisSize = w[10];
    statistics.waveSampleSize = w[11];
    TakeStatistics(statistics);
  }
  qzAdaptControl unitStats{}, numUnits{};
  // The freeze time is the timeout of the second control block, the same field SaveToTessaly
  // writes.
  if (qzGetSSStatus(&unitStats, &numUnits) == qzRESULT_OK) m_fFreezeTime = numUnits.timeOutMinutes;
  uint32_t maxSimulChans = 0, refractory = 0;
  if (qzGetSSArtifReject(&maxSimulChans, &refractory) == qzRESULT_OK) {
    m_nMaxSimulChans = maxSimulChans;
    m_nRefractory = refractory;
  }
  UpdateData(FALSE);
}

// A report can arrive while the operator is typing. It replaces the method choice and the ten
// statistics fields, including edits not yet sent.
void CDlgSpikeSorting::ProcessPktSSStatistics(const qzPKT_SS_STATISTICS& packet) {
  TakeStatistics(packet);
  // Only the statistics' own controls take the report; edits of the freeze time and of
  // artifact rejection stay.
  CDataExchange dx(this, FALSE);
  // Both loops call DDX_Text directly with an exchange set to the loading direction.
  // UpdateData(FALSE) would go through DoDataExchange and rewrite the other fields as well.
  for (auto [id, value] : {std::pair{kUpdateRateId, &m_nUpdateRate}, {kWaveBasisSizeId, &m_nWaveBasisSize},
                           {kUpdateBasisId, &m_nUpdateBasis}})
    DDX_Text(&dx, id, *value);
  for (auto [id, value] : {std::pair{kMinPairSpreadId, &m_fMinPairSpread}, {kMaxSubclusterSpreadId, &m_fMaxSubclusterSpread},
                           {kMinCorrelationId, &m_fMinCorrelation}, {kMaxPairCorrelationId, &m_fMaxPairCorrelation},
                           {kValleyId, &m_fValley}, {kClosePeakId, &m_fClosePeak}, {kMinPeakId, &m_fMinPeak}})
    DDX_Text(&dx, id, *value);
}

// ---- layout for the selected method ----

void CDlgSpikeSorting::ShowOnly(bool histogram) {
  // Everything method-specific is hidden first, so nothing of the previous method stays behind. A
  // new control of this kind has to join kMethodControls, and its id has to exist in the template
  // because the pointer is used directly.
  for (int id : kMethodControls) GetDlgItem(id)->ShowWindow(SW_HIDE);
  constexpr int kNarrow[] = {kSortingFrameId, kArtifactFrameId, kSimulChansNoteId, kRefractoryNoteId};
  constexpr int kWide[] = {kWideSortingFrameId, kWideArtifactFrameId, kWideSimulChansNoteId, kWideRefractoryNoteId};
  for (int id : histogram ? kWide : kNarrow) GetDlgItem(id)->ShowWindow(SW_SHOW);
}

// Sets the window's width from where a control ends, which brings the pictures into view for the
// histogram method and narrows the dialog again for the others.
void CDlgSpikeSorting::FitWidthTo(int controlId) {
  CRect control;
  GetDlgItem(controlId)->GetWindowRect(&control);
  CPoint rightEdge(control.right, control.top);
  // The rectangle is in screen coordinates; converted, its right edge counts from the left of the
  // dialog's client area. An edge at 410 gives a width of 420.
  ScreenToClient(&rightEdge);
  CRect client;
  GetClientRect(&client);
  SetWindowPos(nullptr, 0, 0, rightEdge.x + kRightMarginPixels, client.Height(), SWP_NOMOVE | SWP_NOZORDER);
}

// Rebuilds the layout from the selected code, both after a choice by the operator and through
// TakeStatistics after a report. ShowOnly clears the rows, then the branch for the code shows what
// the method needs.
void CDlgSpikeSorting::OnCbnSelchangeSsCmbbxSortAlg() {
  const int code = SelectedMethod();
  const bool histogram = code == 3 || code == 4;
  ShowOnly(histogram);
  FitWidthTo(histogram ? kHistogramPictureTwoId : kSortingFrameId);
  // Without a text the control keeps its present one; the shared labels and notes are passed a
  // text because their wording depends on the method.
  auto show = [this](int id, const char* text = nullptr) {
    CWnd* control = GetDlgItem(id);
    if (text) control->SetWindowText(text);
    control->ShowWindow(SW_SHOW);
  };
  // The PCA branch does not call this, so freeze time and update rate are hidden there, though
  // SaveToTessaly still sends them.
  auto showTimes = [&] {
    for (int id : {kFreezeTimeId, kFreezeTimeLabelId, kUpdateRateId, kUpdateRateLabelId}) show(id);
  };
  CWnd* restart = GetDlgItem(kRestartId);
  switch (code) {
    case 1:
    case 2:
      showTimes();
      // Both codes fill the same two rows with different edits: spread factors for code 1,
      // correlation limits for code 2.
      show(code == 1 ? kMinPairSpreadId : kMinCorrelationId);
      show(code == 1 ? kMaxSubclusterSpreadId : kMaxPairCorrelationId);
      show(kFirstLabelId, code == 1 ? "Min Cluster Pair Spread" : "Min Cluster Corr Coef");
      show(kSecondLabelId, code == 1 ? "Max Subcluster Spread" : "Max Cluster Pair Corr Coef");
      restart->SetWindowText("Rebuild");
      break;
    case 3:
    case 4:
      showTimes();
      show(kValleyId);
      show(kFirstLabelId, "Valley Percentage");
      show(kClosePeakId);
      show(kSecondLabelId, "Close Peak Percentage");
      show(kMinPeakId);
      show(kMinPeakLabelId, "Minimum Peak Percentage");
      for (int id : kHistogramNotes) show(id);
      // The notes under the rows explain the histogram's percentages here.
      show(kFirstNoteId, kValleyNote);
      // A PCA method leaves its own wording in these shared notes, so the texts are set again and
      // not merely shown.
      show(kSecondNoteId, kClosePeakNote);
      restart->SetWindowText("Rebuild");
      break;
    case 5:
    case 7:
    case 8:
    case 9:
      show(kWaveBasisSizeId);
      show(kFirstLabelId, "Wave Basis Size");
      show(kUpdateBasisId);
      show(kSecondLabelId, "Update Basis Multiplier");
      show(kFirstNoteId, kWaveBasisNote);
      show(kSecondNoteId, kUpdateBasisNote);
      // The four texts kept in the settings belong to k-means, so their rows appear for code 7 and
      // not for the other PCA methods.
      if (code == 7) {
        for (int id : {kOutlierRemovalId, kOutlierRemovalLabelId, kOutlierRemovalNoteId, kMinGroupSizeId,
                       kMinGroupSizeLabelId, kMinGroupSizeNoteId, kMergeCentroidsId, kMergeCentroidsLabelId,
                       kMergeCentroidsNoteId, kNbrGroupsId, kNbrGroupsLabelId, kNbrGroupsNoteId})
          show(id);
      }
      restart->SetWindowText("Build PCA");
      break;
    // An unknown code is left with the frames and artifact notes from ShowOnly and no parameter
    // rows; the button keeps its caption.
    default:
      break;
  }
}

// ---- sending ----

bool CDlgSpikeSorting::SaveToTessaly() {
  // The fields are checked before the first send, so a refused value leaves the instrument's
  // settings untouched. A true result means the fields were accepted; the results of the set calls
  // do not enter into it.
  if (!UpdateData(TRUE)) return false;
  qzSetSSStatistics(m_nUpdateRate, uint32_t(SelectedMethod()), 0, m_fMinPairSpread, m_fMaxSubclusterSpread,
                    m_fMinCorrelation, m_fMaxPairCorrelation, m_fValley / 100.0f, m_fClosePeak / 100.0f,
                    m_fMinPeak / 100.0f, m_nWaveBasisSize, m_nUpdateBasis);
  qzAdaptControl unitStats{}, numUnits{};
  // The status is read, changed in one field and written back, so the mode, the elapsed time and
  // the other block return as just read. If the read fails the freeze time is not sent, since
  // zeroed blocks would overwrite the rest.
  if (qzGetSSStatus(&unitStats, &numUnits) == qzRESULT_OK) {
    numUnits.timeOutMinutes = m_fFreezeTime;
    qzSetSSStatus(&unitStats, &numUnits);
  }
  qzSetSSArtifReject(m_nMaxSimulChans, m_nRefractory);
  return true;
}

// Takes the texts straight from the edits into the public members, so the host can also find the
// operator's entries there after OK.
void CDlgSpikeSorting::SaveGlobalSettings() {
  GetDlgItemText(kNbrGroupsId, m_strNbrGroups);
  GetDlgItemText(kMergeCentroidsId, m_strMergeCentroids);
  GetDlgItemText(kMinGroupSizeId, m_strMinGroupSize);
  GetDlgItemText(kOutlierRemovalId, m_strOutlierRemoval);
  // Kept where the main program of this instance reads them: instances 1 to 3 have
  // their own sub-key.
  const COvoProfile profile("Optiform", int(Optiform::GetInstance()));
  profile.WriteGlobalProfileString("SpikeSorting", "NbrGroups", m_strNbrGroups);
  profile.WriteGlobalProfileString("SpikeSorting", "MergeCentroids", m_strMergeCentroids);
  profile.WriteGlobalProfileString("SpikeSorting", "MinGroupSize", m_strMinGroupSize);
  profile.WriteGlobalProfileString("SpikeSorting", "OutlierRemoval", m_strOutlierRemoval);
}

void CDlgSpikeSorting::OnApply() {
  SaveToTessaly();
  SaveGlobalSettings();
}

void CDlgSpikeSorting::OnOK() {
  // A refused value keeps the dialog open, and the k-means texts are not stored either.
  if (!SaveToTessaly()) return;
  SaveGlobalSettings();
  CListenerDialog::OnOK();
}

// ---- restarting the sorter ----

void CDlgSpikeSorting::OnTimer(UINT_PTR id) {
  if (id == kRestartButtonTimer) {
    qzAdaptControl unitStats{}, numUnits{};
    // A status that cannot be read leaves the button as it is until a later tick.
    if (qzGetSSStatus(&unitStats, &numUnits) != qzRESULT_OK) return;
    // Frozen means mode 2 with the timeout not yet passed: with a timeout of 30 minutes, 30
    // elapsed still counts as frozen and 31 does not.
    const bool frozen = numUnits.mode == 2 && !(numUnits.elapsedMinutes > numUnits.timeOutMinutes);
    GetDlgItem(kRestartId)->EnableWindow(!frozen);
    return;
  }
  if (id != kStopWaitTimer) return CListenerDialog::OnTimer(id);
  if (!qzIsRecording()) {
    // The timer is stopped before the restart, so that one stop leads to one restart.
    KillTimer(kStopWaitTimer);
    RestartSpikeSorting();
  } else if (++m_nStopWaitTicks >= kStopWaitTicks) {
    // Stopped before the message box opens, because the box runs its own message loop, in which
    // further ticks would arrive and open more boxes.
    KillTimer(kStopWaitTimer);
    MessageBox(kRecordingDidNotStop, kRestartCaption, MB_OK | MB_ICONEXCLAMATION);
  }
}

// The settings are sent first, so the sorter restarts with what the dialog shows. Codes 1 to 4
// restart the sorter and need the recording stopped; code 5 recalculates its PCA without that
// step.
void CDlgSpikeSorting::OnBtnRestartSpikeSorting() {
  if (!SaveToTessaly()) return;
  const int code = SelectedMethod();
  if (code >= 1 && code <= 4) {
    if (IsFileRecordingStopped()) RestartSpikeSorting();
  } else if (code == 5) {
    RecalcPCA();
  }
}

// False covers two cases, a refusal by the operator and a stop still under way; in both the caller
// must not restart now.
bool CDlgSpikeSorting::IsFileRecordingStopped() {
  if (!qzIsRecording()) return true;
  if (MessageBox(kRestartQuestion, kRestartCaption, MB_OKCANCEL) != IDOK) return false;
  SendStopRecording();
  // Cleared before the timer starts, so a second attempt gets its full 200 ticks and not what an
  // earlier wait left.
  m_nStopWaitTicks = 0;
  SetTimer(kStopWaitTimer, kStopWaitPeriodMs);
  // The restart follows from the timer once the recording has stopped.
  return false;
}

void CDlgSpikeSorting::SendStopRecording() {
  // The short form: the recorder stops, and its file name and comment are left as they
  // are (the long form would carry empty ones that the recorder takes when it is idle).
  qzPKT_FILECFG stop{};
  stop.header.chid = qzCHID_CONFIG;
  stop.header.type = qzTYPE_FILECFG_SET;
  stop.header.dlen = qzFILECFG_SHORT_DLEN;
  const uint32_t proc = optiform::FirstRunningProcessor();
  // Processors count from 1 and the header from 0, so processor 2 is written as instrument 1. The
  // test keeps a 0 from wrapping around to 255.
  stop.header.instrument = uint8_t(proc > 0 ? proc - 1 : 0);
  stop.options = qzFILECFG_COMMAND;
  stop.recording = 0;
  qzSendPacket(&stop.header, 0);
}

void CDlgSpikeSorting::RestartSpikeSorting() { qzRestartSpikeSorting(); }

// Asks the running instruments among 1 to 3 and passes over the others.
void CDlgSpikeSorting::RecalcPCA() {
  for (uint32_t instrument = 1; instrument <= 3; ++instrument)
    if (qzGetInstrumentState(instrument) == qzINSTRUMENT_RUNNING) qzRecalcPca(instrument, 0, 0);
}

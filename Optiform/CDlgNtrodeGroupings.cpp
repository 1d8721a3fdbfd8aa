/*
 * Lets an operator pick up to four electrodes for one n-trode by moving rows between an available
 * and an assigned list. OnInitDialog fills both lists from the stored state, and each row carries
 * its zero-based channel as item data, which the moves and SendToNSP work from. Nothing is sent
 * while rows move; OK and Apply go through SendToNSP, which compares the assigned list with the
 * stored sites before it regroups the channels. During a recording EnableCtlsRecording locks the
 * editing controls; otherwise UpdateButtonUI keeps the move buttons in step with the lists.
 */
#include "Optiform/CDlgNtrodeGroupings.h"

#include "Optiform/ProcessorLists.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzInstance.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzSetters.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstring>

namespace {

using G = CDlgNtrodeGroupings;
using K = ControlKind;

const DialogTemplate kNtrodeTemplate{G::kTemplateId, "N-Trode Properties", 250, 178, {
    {IDC_STATIC, K::Static, "N-Trode:", 8, 8, 34, 9},
    {G::kNumberId, K::Edit, "", 44, 6, 30, 12, ES_READONLY},
    {IDC_STATIC, K::Static, "Label:", 84, 8, 24, 9},
    {G::kLabelId, K::Edit, "", 110, 6, 132, 12, WS_TABSTOP},
    {IDC_STATIC, K::Static, "Available Electrodes", 8, 26, 96, 9},
    {G::kAvailableId, K::ListBox, "", 8, 36, 96, 112, WS_TABSTOP | WS_VSCROLL},
    {G::kAddSiteId, K::PushButton, "->", 108, 50, 34, 14, WS_TABSTOP},
    {G::kAddAllId, K::PushButton, "->>", 108, 70, 34, 14, WS_TABSTOP},
    {G::kRemSiteId, K::PushButton, "<-", 108, 96, 34, 14, WS_TABSTOP},
    {G::kRemAllId, K::PushButton, "<<-", 108, 116, 34, 14, WS_TABSTOP},
    {IDC_STATIC, K::Static, "Assigned Sites", 146, 26, 96, 9},
    {G::kAssignedId, K::ListBox, "", 146, 36, 96, 112, WS_TABSTOP | WS_VSCROLL},
    {IDOK, K::DefPushButton, "OK", 82, 156, 50, 14, WS_TABSTOP},
    {IDCANCEL, K::PushButton, "Cancel", 137, 156, 50, 14, WS_TABSTOP},
    {G::kApplyId, K::PushButton, "Apply", 192, 156, 50, 14, WS_TABSTOP},
}};

// Moves an entry with its item data; `at` < 0 appends.
void MoveEntry(CListBox& from, int row, CListBox& to, int at) {
  // Text and item data are read before the row is deleted, since afterwards the index names
  // another row or none.
  CString text;
  from.GetText(row, text);
  const DWORD_PTR data = from.GetItemData(row);
  from.DeleteString(row);
  const int index = at < 0 ? to.AddString(text) : to.InsertString(at, text);
  to.SetItemData(index, data);
}

}  // namespace

// Double-clicking a row does the same as the single-step arrow button of that list. OK has no
// entry because it arrives through the OnOK override.
BEGIN_MESSAGE_MAP(CDlgNtrodeGroupings, CListenerDialog)
  ON_BN_CLICKED(CDlgNtrodeGroupings::kAddSiteId, &CDlgNtrodeGroupings::OnBnClickedButtonAddSite)
  ON_LBN_DBLCLK(CDlgNtrodeGroupings::kAvailableId, &CDlgNtrodeGroupings::OnBnClickedButtonAddSite)
  ON_BN_CLICKED(CDlgNtrodeGroupings::kAddAllId, &CDlgNtrodeGroupings::OnBnClickedButtonAddAll)
  ON_BN_CLICKED(CDlgNtrodeGroupings::kRemSiteId, &CDlgNtrodeGroupings::OnBnClickedButtonRemSite)
  ON_LBN_DBLCLK(CDlgNtrodeGroupings::kAssignedId, &CDlgNtrodeGroupings::OnBnClickedButtonRemSite)
  ON_BN_CLICKED(CDlgNtrodeGroupings::kRemAllId, &CDlgNtrodeGroupings::OnBnClickedButtonRemAll)
  ON_BN_CLICKED(CDlgNtrodeGroupings::kApplyId, &CDlgNtrodeGroupings::OnBnClickedApplyNow)
  ON_LBN_SELCHANGE(CDlgNtrodeGroupings::kAvailableId, &CDlgNtrodeGroupings::OnLbnSelchangeListElec)
  ON_LBN_SELCHANGE(CDlgNtrodeGroupings::kAssignedId, &CDlgNtrodeGroupings::OnLbnSelchangeListSites)
END_MESSAGE_MAP()

CDlgNtrodeGroupings::CDlgNtrodeGroupings(CWnd* parent, unsigned int ntrode)
    : CListenerDialog(kNtrodeTemplate, parent), m_nNtrode(ntrode) {}

CDlgNtrodeGroupings::~CDlgNtrodeGroupings() = default;

void CDlgNtrodeGroupings::DoDataExchange(CDataExchange* pDX) {
  CListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kAvailableId, m_listAvailable);
  DDX_Control(pDX, kAssignedId, m_listAssigned);
  DDX_Text(pDX, kLabelId, m_strLabel);
  DDV_MaxChars(pDX, m_strLabel, kLabelChars);
}

// With 128 channels on processor 1, an n-trode on processor 2 gets an offset of 128; processors 0
// and 1 get 0.
uint32_t CDlgNtrodeGroupings::ChannelOffset() const {
  const uint32_t proc = std::min<uint32_t>(qzGetNTrodeProc(m_nNtrode), 3);
  uint32_t offset = 0;
  for (uint32_t before = 1; before < proc; ++before) offset += optiform::ChannelCountOf(before);
  return offset;
}

// Turns stored site numbers, which count from 0 within the processor, into system channels that
// count from 1. Site 5 with an offset of 128 becomes 5 + 1 + 128 = 134.
std::vector<uint32_t> CDlgNtrodeGroupings::StoredSiteChannels() const {
  uint16_t count = 0;
  uint16_t sites[kMaxSites] = {};
  // An absent n-trode has no sites: nothing of another channel is touched for it.
  if (qzGetNTrodeInfo(m_nNtrode, nullptr, nullptr, &count, sites, nullptr) != qzRESULT_OK) return {};
  const uint32_t offset = ChannelOffset();
  std::vector<uint32_t> channels;
  // The count is capped at the array size, so a larger stored count cannot run past the sites
  // read.
  for (int site = 0; site < std::min<int>(count, kMaxSites); ++site) channels.push_back(sites[site] + 1u + offset);
  return channels;
}

// Sorts the processor's front-end channels into the two lists. A channel that belongs to a
// different n-trode fails both tests and is not offered.
BOOL CDlgNtrodeGroupings::OnInitDialog() {
  CListenerDialog::OnInitDialog();
  CString number;
  number.Format("%d", m_nNtrode);
  SetDlgItemText(kNumberId, number);
  char label[16] = {};
  if (qzGetNTrodeInfo(m_nNtrode, label, nullptr, nullptr, nullptr, nullptr) == qzRESULT_OK)
    m_strLabel = std::string(qzFieldText(label)).c_str();
  const std::vector<uint32_t> sites = StoredSiteChannels();
  const uint32_t proc = qzGetNTrodeProc(m_nNtrode);
  const uint32_t total = optiform::ChannelTotal();
  // Processor 0 keeps the loop from running, so both lists stay empty. Walking the channels
  // upwards leaves the available list in channel order, which MoveToAvailable relies on.
  for (uint32_t chan = 1; proc != 0 && chan <= total; ++chan) {
    if (!qzIsChanAinp(chan) || qzGetChanProc(chan) != proc || qzIsChanAnalogIn(chan)) continue;
    char chanLabel[16] = {};
    qzGetChanLabel(chan, chanLabel, nullptr, nullptr);
    const CString text(std::string(qzFieldText(chanLabel)));
    uint32_t group = 0;
    if (std::find(sites.begin(), sites.end(), chan) != sites.end()) {
      m_listAssigned.SetItemData(m_listAssigned.AddString(text), chan - 1);
    } else if (qzGetChanNTrodeGroup(chan, &group) == qzRESULT_OK && group == 0) {
      m_listAvailable.SetItemData(m_listAvailable.AddString(text), chan - 1);
    }
  }
  UpdateData(FALSE);
  UpdateButtonUI();
  EnableCtlsRecording();
  return TRUE;
}

// Channel packets do not reload the lists, so moves not yet applied survive them.
void CDlgNtrodeGroupings::ProcessPktConfig(const qzPKT_CHANINFO&) {}

void CDlgNtrodeGroupings::ProcessPktFileConfig(const qzPKT_FILECFG& packet) {
  if (packet.options == qzFILECFG_RECORDING || packet.options == qzFILECFG_STOPPED) EnableCtlsRecording();
}

// ---- moving entries ----

void CDlgNtrodeGroupings::MoveToAssigned(int row) { MoveEntry(m_listAvailable, row, m_listAssigned, -1); }

void CDlgNtrodeGroupings::MoveToAvailable(int row) {
  // Back in channel order: before the first entry of a higher channel.
  const DWORD_PTR data = m_listAssigned.GetItemData(row);
  // Stays -1, which makes MoveEntry append, when no higher channel is listed. With channels 1, 4
  // and 7 available, channel 5 stops at row 2 and goes in before 7.
  int at = -1;
  for (int i = 0; i < m_listAvailable.GetCount() && at < 0; ++i)
    if (m_listAvailable.GetItemData(i) > data) at = i;
  MoveEntry(m_listAssigned, row, m_listAvailable, at);
}

// The limit is tested here as well as in UpdateButtonUI, because a double-click gets here without
// the button.
void CDlgNtrodeGroupings::OnBnClickedButtonAddSite() {
  const int row = m_listAvailable.GetCurSel();
  if (m_listAssigned.GetCount() < kMaxSites && row >= 0) MoveToAssigned(row);
  UpdateButtonUI();
}

void CDlgNtrodeGroupings::OnBnClickedButtonAddAll() {
  // Starts at the selected row, runs to the end, then works backwards. With six rows, row 4
  // selected and no sites assigned, rows 4, 5, 3 and 2 move in that order.
  int row = std::max(m_listAvailable.GetCurSel(), 0);
  while (m_listAssigned.GetCount() < kMaxSites && m_listAvailable.GetCount() > 0) {
    // The entry that moved into the place of the one moved, or the last one.
    row = std::min(row, m_listAvailable.GetCount() - 1);
    MoveToAssigned(row);
  }
  UpdateButtonUI();
}

void CDlgNtrodeGroupings::OnBnClickedButtonRemSite() {
  const int row = m_listAssigned.GetCurSel();
  if (row >= 0) MoveToAvailable(row);
  UpdateButtonUI();
}

void CDlgNtrodeGroupings::OnBnClickedButtonRemAll() {
  while (m_listAssigned.GetCount() > 0) MoveToAvailable(0);
  UpdateButtonUI();
}

void CDlgNtrodeGroupings::OnLbnSelchangeListElec() { UpdateButtonUI(); }
void CDlgNtrodeGroupings::OnLbnSelchangeListSites() { UpdateButtonUI(); }

// Enables a move button only while its move is possible. It leaves at once during a recording,
// otherwise it would re-enable buttons that EnableCtlsRecording has locked.
void CDlgNtrodeGroupings::UpdateButtonUI() {
  if (qzIsRecording()) return;
  const bool room = m_listAssigned.GetCount() < kMaxSites;
  GetDlgItem(kAddSiteId)->EnableWindow(room && m_listAvailable.GetCurSel() >= 0);
  GetDlgItem(kAddAllId)->EnableWindow(room && m_listAvailable.GetCount() > 0);
  GetDlgItem(kRemSiteId)->EnableWindow(m_listAssigned.GetCurSel() >= 0);
  GetDlgItem(kRemAllId)->EnableWindow(m_listAssigned.GetCount() > 0);
}

// Cancel is not in the list, so it stays usable during a recording. Unlocking enables the whole
// list first and then lets UpdateButtonUI switch off impossible moves, so the order matters.
void CDlgNtrodeGroupings::EnableCtlsRecording() {
  const BOOL enable = !qzIsRecording();
  for (int id : {kLabelId, kAvailableId, kAssignedId, kAddSiteId, kAddAllId, kRemSiteId, kRemAllId, kApplyId, int(IDOK)})
    GetDlgItem(id)->EnableWindow(enable);
  if (enable) UpdateButtonUI();
}

// ---- sending ----

bool CDlgNtrodeGroupings::SendToNSP() {
  // Fetches the label through DoDataExchange; one longer than 15 characters fails there and
  // nothing is sent.
  if (!UpdateData(TRUE)) return false;
  // One site is refused but none is accepted: an empty list just releases the former sites.
  if (m_listAssigned.GetCount() == 1) {
    AfxMessageBox("N-Trodes must have at least 2 channels", MB_OK);
    return false;
  }
  std::vector<uint32_t> assigned;
  for (int row = 0; row < m_listAssigned.GetCount(); ++row) assigned.push_back(uint32_t(m_listAssigned.GetItemData(row)) + 1);
  // Has to be read before the groups change below, as it is both the basis of the comparison and
  // the list of channels to release.
  const std::vector<uint32_t> former = StoredSiteChannels();
  // What the n-trode sorted by stays while it keeps the same electrodes.
  qzMANUALUNITMAPPING ellipses[qzMAX_FEATURE_SPACES][qzMAX_UNITS] = {};
  uint16_t featureSpace = 0;
  // Order does not count, so 3, 1, 2 matches 1, 2, 3. Without a match, zeroed ellipses and feature
  // space 0 are sent.
  if (std::is_permutation(former.begin(), former.end(), assigned.begin(), assigned.end())) {
    qzMANUALUNITMAPPING stored[qzMAX_FEATURE_SPACES][qzMAX_UNITS] = {};
    uint16_t storedSpace = 0;
    if (qzGetNTrodeInfo(m_nNtrode, nullptr, stored, nullptr, nullptr, &storedSpace) == qzRESULT_OK) {
      std::memcpy(ellipses, stored, sizeof ellipses);
      featureSpace = storedSpace;
    }
  }
  // Releasing comes first so that a kept site ends up in the n-trode. Going from 1, 2, 3, 4 to 1,
  // 2, 5 clears 1 to 4, then sets 1, 2 and 5, which leaves 3 and 4 free.
  for (uint32_t chan : former) qzSetChanNTrodeGroup(chan, 0);
  for (uint32_t chan : assigned) qzSetChanNTrodeGroup(chan, m_nNtrode);
  char label[16] = {};
  qzSetFieldText(label, std::string_view(m_strLabel.c_str()));
  qzSetNTrodeInfo(m_nNtrode, label, ellipses, featureSpace);
  return true;
}

void CDlgNtrodeGroupings::OnOK() { OnBnClickedOk(); }

// A refused send skips the base OnOK, so the operator can correct the entries.
void CDlgNtrodeGroupings::OnBnClickedOk() {
  if (SendToNSP()) CListenerDialog::OnOK();
}

void CDlgNtrodeGroupings::OnBnClickedApplyNow() {
  SendToNSP();
  UpdateButtonUI();
}

/*
 * Channel moves are edited in memory first: FillGroupVector loads one record per analog input into
 * m_vMembership, the move buttons change the records' groups, and SaveToTessaly sends the changed
 * ones. Both channel lists are only views of that vector, rebuilt by FillChannelLists after each
 * move or group change, and each row carries its record's index as item data. The vector must
 * therefore be loaded before the channel lists, and so must the group list, whose texts supply the
 * group names. While a recording runs, the lists, the move buttons, OK and Apply are disabled.
 */
#include "Optiform/CDlgSampleGroups.h"

#include "Optiform/ProcessorLists.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"
#include "platform/ui/MessageBox.h"

#include <cstring>

namespace {

constexpr uint32_t kRawStreamBit = 0x40;

const DialogTemplate kSampleGroupsTemplate{CDlgSampleGroups::kTemplateId, "Sample Properties", 330, 196, {
    {IDC_STATIC, ControlKind::Static, "Sample Groups", 8, 6, 80, 9},
    {CDlgSampleGroups::kGroupsId, ControlKind::ListBox, "", 8, 16, 80, 150, WS_TABSTOP | WS_VSCROLL},
    {IDC_STATIC, ControlKind::Static, "Non-members", 96, 6, 90, 9},
    {CDlgSampleGroups::kNonMembersId, ControlKind::ListBox, "", 96, 16, 90, 150,
     LBS_EXTENDEDSEL | WS_TABSTOP | WS_VSCROLL},
    {CDlgSampleGroups::kAddId, ControlKind::PushButton, "-->", 192, 40, 36, 14, WS_TABSTOP},
    {CDlgSampleGroups::kRemoveId, ControlKind::PushButton, "<--", 192, 60, 36, 14, WS_TABSTOP},
    {CDlgSampleGroups::kAddAllId, ControlKind::PushButton, "==>>", 192, 90, 36, 14, WS_TABSTOP},
    {CDlgSampleGroups::kRemoveAllId, ControlKind::PushButton, "<<==", 192, 110, 36, 14, WS_TABSTOP},
    {IDC_STATIC, ControlKind::Static, "Members of Group", 234, 6, 90, 9},
    {CDlgSampleGroups::kMembersId, ControlKind::ListBox, "", 234, 16, 90, 150,
     LBS_EXTENDEDSEL | WS_TABSTOP | WS_VSCROLL},
    {CDlgSampleGroups::kAnalogInputId, ControlKind::PushButton, "Analog Input Properties", 8, 174, 90, 14, 0, true},
    {CDlgSampleGroups::kHelpId, ControlKind::PushButton, "Help", 104, 174, 40, 14, 0, true},
    {IDOK, ControlKind::DefPushButton, "OK", 164, 174, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 218, 174, 50, 14, WS_TABSTOP},
    {CDlgSampleGroups::kApplyId, ControlKind::PushButton, "Apply", 272, 174, 50, 14, WS_TABSTOP},
}};

// The row of the list whose entry stands for the first channel from `chan` on, else the
// last row; -1 for an empty list.
template <typename RecordOf>
int RowFromChannel(const CListBox& list, int chan, RecordOf recordOf) {
  // This relies on rows in ascending channel order and on a record behind each row, as the result
  // of recordOf is used without a null check. With rows for channels 2, 5 and 9, channel 4 gives
  // row 1 and channel 10 gives row 2.
  const int count = list.GetCount();
  for (int row = 0; row < count; ++row)
    if (int(recordOf(row)->chan) >= chan) return row;
  return count - 1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSampleGroups, CListenerDialog)
  ON_BN_CLICKED(CDlgSampleGroups::kAddId, &CDlgSampleGroups::OnAddChanBtn)
  ON_LBN_DBLCLK(CDlgSampleGroups::kNonMembersId, &CDlgSampleGroups::OnAddChanBtn)
  ON_BN_CLICKED(CDlgSampleGroups::kRemoveId, &CDlgSampleGroups::OnRemoveBtn)
  ON_LBN_DBLCLK(CDlgSampleGroups::kMembersId, &CDlgSampleGroups::OnRemoveBtn)
  ON_BN_CLICKED(CDlgSampleGroups::kAddAllId, &CDlgSampleGroups::OnBtnAddAll)
  ON_BN_CLICKED(CDlgSampleGroups::kRemoveAllId, &CDlgSampleGroups::OnBtnRemoveAll)
  ON_BN_CLICKED(CDlgSampleGroups::kApplyId, &CDlgSampleGroups::OnApply)
  ON_LBN_SELCHANGE(CDlgSampleGroups::kGroupsId, &CDlgSampleGroups::OnSelchangeGroupsList)
  ON_LBN_SELCHANGE(CDlgSampleGroups::kMembersId, &CDlgSampleGroups::OnLbnSelchangeGroupsMembList)
  ON_LBN_SELCHANGE(CDlgSampleGroups::kNonMembersId, &CDlgSampleGroups::OnLbnSelchangeGroupsNonmembList)
END_MESSAGE_MAP()

CDlgSampleGroups::CDlgSampleGroups(CWnd* parent, int group)
    : CListenerDialog(kSampleGroupsTemplate, parent), m_nGroup(group) {}

CDlgSampleGroups::~CDlgSampleGroups() = default;

void CDlgSampleGroups::DoDataExchange(CDataExchange* pDX) {
  CListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kMembersId, m_listMembers);
  DDX_Control(pDX, kGroupsId, m_listGroups);
  DDX_Control(pDX, kNonMembersId, m_listNonMembers);
}

BOOL CDlgSampleGroups::OnInitDialog() {
  CListenerDialog::OnInitDialog();
  AddToolTips();
  FillGroupVector();
  FillGroupList();
  // m_nGroup is a group number, not a row, so the row is looked up by item data.
  m_listGroups.SetCurSel(optiform::RowOfItemData(m_listGroups, uint32_t(m_nGroup)));
  FillChannelLists(-1, -1);
  EnableCtlsRecording();
  return TRUE;
}

void CDlgSampleGroups::AddToolTips() {
  m_toolTips.Create(this);
  m_toolTips.AddTool(GetDlgItem(kAddId), "Move selections to members");
  m_toolTips.AddTool(GetDlgItem(kRemoveId), "Remove selections from members");
  m_toolTips.AddTool(GetDlgItem(kAddAllId), "Make ALL channels a member");
  m_toolTips.AddTool(GetDlgItem(kRemoveAllId), "Make NO channels a member");
  m_toolTips.Activate(TRUE);
}

CString CDlgSampleGroups::GetToolTipText(int id) {
  CString text;
  m_toolTips.GetText(text, GetDlgItem(id));
  return text;
}

// The tips see each message before it is dispatched; without this relay they would not notice the
// mouse over a button.
BOOL CDlgSampleGroups::PreTranslateMessage(MSG* msg) {
  m_toolTips.RelayEvent(msg);
  return CListenerDialog::PreTranslateMessage(msg);
}

// Channel reports leave the records as they are, so moves not yet sent are not overwritten.
void CDlgSampleGroups::ProcessPktConfig(const qzPKT_CHANINFO&) {}

void CDlgSampleGroups::ProcessPktFileConfig(const qzPKT_FILECFG& packet) {
  if (packet.options == 2 || packet.options == 3) EnableCtlsRecording();
}

// Reloading drops moves that were not sent and gives the indexes held by the list rows a new
// meaning, so the channel lists have to be refilled afterwards.
void CDlgSampleGroups::FillGroupVector() {
  m_vMembership.clear();
  const uint32_t total = optiform::ChannelTotal();
  m_vMembership.reserve(total);
  for (uint32_t chan = 1; chan <= total; ++chan) {
    if (!qzIsChanAinp(chan)) continue;
    ChanMembership record;
    record.chan = chan;
    uint32_t filter = 0, group = 0, options = 0;
    qzGetAinpSampling(chan, &filter, &group);
    record.group = group;
    qzGetChanLabel(chan, record.label, nullptr, nullptr);
    qzGetAinpOptions(chan, &options, nullptr, nullptr);
    record.raw = (options & kRawStreamBit) ? 1 : 0;
    m_vMembership.push_back(record);
  }
}

void CDlgSampleGroups::FillGroupList() {
  m_listGroups.ResetContent();
  m_listGroups.SetItemData(m_listGroups.AddString("<none>"), 0);
  const uint32_t proc = optiform::FirstRunningProcessor();
  if (proc == 0) return;
  const uint32_t count = optiform::GroupCountOf(proc);
  for (uint32_t group = 1; group <= count; ++group) {
    char label[16] = {};
    if (qzGetSampleGroupInfo(proc, group, label, nullptr, nullptr) != 0) continue;
    // strnlen bounds the text to the buffer, in case a label fills all 16 bytes without a
    // terminating zero.
    const std::string text(label, strnlen(label, sizeof label));
    if (text == "raw") continue;
    // The group number is kept as item data because skipped groups shift the rows: if group 2 is
    // left out, group 3 sits in row 2.
    m_listGroups.SetItemData(m_listGroups.AddString(text.c_str()), group);
  }
}

std::string CDlgSampleGroups::GroupName(uint32_t group) const {
  const int row = optiform::RowOfItemData(m_listGroups, group);
  CString text;
  if (row >= 0) m_listGroups.GetText(row, text);
  const std::string name = text.c_str();
  return name.find("none") != std::string::npos ? std::string() : name;
}

bool CDlgSampleGroups::SelectedGroupIsFullRate() const {
  return optiform::IsFullRateLabel(GroupName(uint32_t(m_nGroup)));
}

CDlgSampleGroups::ChanMembership* CDlgSampleGroups::RecordOf(const CListBox& list, int row) {
  // The index is unsigned, so an error value of -1 from GetItemData becomes a huge number, fails
  // the bound and gives null. A returned pointer holds only until FillGroupVector runs again.
  const DWORD_PTR index = list.GetItemData(row);
  return index < m_vMembership.size() ? &m_vMembership[index] : nullptr;
}

void CDlgSampleGroups::FillChannelLists(int nonMemberChan, int memberChan) {
  m_listMembers.ResetContent();
  m_listNonMembers.ResetContent();
  for (size_t i = 0; i < m_vMembership.size(); ++i) {
    const ChanMembership& record = m_vMembership[i];
    if (int(record.group) == m_nGroup) {
      m_listMembers.SetItemData(m_listMembers.AddString(record.label), i);
      continue;
    }
    const std::string name = GroupName(record.group);
    // A raw channel in a group named "X" shows "(Raw+X)", a raw one without a listed group
    // "(Raw)", and one with neither "()".
    const char* prefix = !record.raw ? "" : name.empty() ? "Raw" : "Raw+";
    CString text;
    text.Format("%s\t(%s%s)", record.label, prefix, name.c_str());
    m_listNonMembers.SetItemData(m_listNonMembers.AddString(text), i);
  }
  auto recordOfNonMember = [this](int row) { return RecordOf(m_listNonMembers, row); };
  auto recordOfMember = [this](int row) { return RecordOf(m_listMembers, row); };
  if (nonMemberChan >= 0) m_listNonMembers.SetSel(RowFromChannel(m_listNonMembers, nonMemberChan, recordOfNonMember));
  else if (memberChan >= 0) m_listMembers.SetSel(RowFromChannel(m_listMembers, memberChan, recordOfMember));

  // Returning here keeps a refill during a recording, such as after a change of group, from
  // enabling buttons that EnableCtlsRecording has switched off.
  if (qzIsRecording()) return;
  GetDlgItem(kAddAllId)->EnableWindow(m_listNonMembers.GetCount() > 0);
  // Members of group 0 have no group to be removed from, so this button stays off for them.
  GetDlgItem(kRemoveAllId)->EnableWindow(m_nGroup != 0 && m_listMembers.GetCount() > 0);
  GetDlgItem(kAddId)->EnableWindow(m_listNonMembers.GetSelCount() > 0);
  GetDlgItem(kRemoveId)->EnableWindow(m_listMembers.GetSelCount() > 0);
}

// Only the records change here; the caller refills the lists and passes the returned channel on to
// select a neighbour. Moving 5 out of 2, 5 and 9 leaves 9 selected, so repeated clicks walk down
// the list.
int CDlgSampleGroups::MoveSelections(int group, CListBox& source) {
  int last = -1;
  for (int row : source.GetSelItems()) {
    ChanMembership* record = RecordOf(source, row);
    if (!record) continue;
    record->group = uint32_t(group);
    record->changed = 1;
    last = int(record->chan);
  }
  return last;
}

// Channels are handled one by one: those refused for their raw stream stay where they are, the
// others move, and a single message at the end covers all refusals. The lists are left for the
// caller to refill.
void CDlgSampleGroups::MoveAll(int group, CListBox& source) {
  const bool fullRate = SelectedGroupIsFullRate();
  int refused = 0;
  for (int row = 0; row < source.GetCount(); ++row) {
    ChanMembership* record = RecordOf(source, row);
    if (!record) continue;
    if (record->raw && fullRate) {
      ++refused;
      continue;
    }
    record->group = uint32_t(group);
    record->changed = 1;
  }
  if (refused == 0) return;
  CString text;
  text.Format("Some channels were not moved to group %s because Raw data stream is enabled",
              GroupName(uint32_t(m_nGroup)).c_str());
  AfxMessageBox(text);
}

// Adding is all or nothing: the check runs over the whole selection before any record changes, so
// one raw channel stops the move to a full-rate group.
void CDlgSampleGroups::OnAddChanBtn() {
  if (SelectedGroupIsFullRate()) {
    // Every selected channel is checked, not only the focused one.
    for (int row : m_listNonMembers.GetSelItems()) {
      const ChanMembership* record = RecordOf(m_listNonMembers, row);
      if (!record || !record->raw) continue;
      CString entry, text;
      m_listNonMembers.GetText(row, entry);
      text.Format("Cannot move channel %s to group %s because Raw data stream is enabled", entry.c_str(),
                  GroupName(uint32_t(m_nGroup)).c_str());
      AfxMessageBox(text);
      return;
    }
  }
  FillChannelLists(MoveSelections(m_nGroup, m_listNonMembers), -1);
}

// Removing a channel means giving it group 0.
void CDlgSampleGroups::OnRemoveBtn() { FillChannelLists(-1, MoveSelections(0, m_listMembers)); }

void CDlgSampleGroups::OnBtnAddAll() {
  MoveAll(m_nGroup, m_listNonMembers);
  FillChannelLists(-1, -1);
}

void CDlgSampleGroups::OnBtnRemoveAll() {
  MoveAll(0, m_listMembers);
  FillChannelLists(-1, -1);
}

void CDlgSampleGroups::OnSelchangeGroupsList() {
  const int row = m_listGroups.GetCurSel();
  if (row < 0) return;
  // Moves made under the previous group stay in the records, so changes to several groups can
  // gather before one Apply.
  m_nGroup = int(m_listGroups.GetItemData(row));
  FillChannelLists(-1, -1);
}

void CDlgSampleGroups::OnLbnSelchangeGroupsMembList() { GetDlgItem(kRemoveId)->EnableWindow(TRUE); }
void CDlgSampleGroups::OnLbnSelchangeGroupsNonmembList() { GetDlgItem(kAddId)->EnableWindow(TRUE); }

// Cancel and the group list are left out, so they stay usable during a recording. Afterwards all
// the listed controls are enabled first, and the refill then narrows the move buttons to what the
// lists allow.
void CDlgSampleGroups::EnableCtlsRecording() {
  const BOOL enable = !qzIsRecording();
  for (int id : {kMembersId, kNonMembersId, kAddId, kRemoveId, kAddAllId, kRemoveAllId, int(IDOK), kApplyId})
    GetDlgItem(id)->EnableWindow(enable);
  if (enable) FillChannelLists(-1, -1);
}

void CDlgSampleGroups::UpdateSampleGroup(const ChanMembership& record) {
  uint32_t filter = 0;
  // The setter takes filter and group together, so the filter is read at the moment of sending; a
  // filter changed elsewhere while the dialog was open is kept.
  qzGetAinpSampling(record.chan, &filter, nullptr);
  qzSetAinpSampling(record.chan, filter, record.group);
}

void CDlgSampleGroups::SaveToTessaly() {
  for (const ChanMembership& record : m_vMembership)
    if (record.changed) UpdateSampleGroup(record);
}

void CDlgSampleGroups::OnApply() { SaveToTessaly(); }

void CDlgSampleGroups::OnOK() {
  SaveToTessaly();
  CListenerDialog::OnOK();
}

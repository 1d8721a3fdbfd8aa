/*
 * Renames the given channels in one go by joining a prefix to a number. Opening proposes the
 * prefix the present labels have in common. The radio handlers and the prefix edit record that
 * something changed, and until then SaveToTessaly sends nothing. It then reads the controls back
 * and runs the numbering method of the chosen scheme, which passes one channel at a time to
 * SendLabel. m_bLoading tells the program's own filling of the controls from the operator's
 * typing.
 */
#include "Optiform/CDlgLabelOptions.h"

#include "Optiform/LabelNumbering.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"

#include <cstring>

namespace {

using optiform::labels::kLabelChars;

const DialogTemplate kLabelTemplate{CDlgLabelOptions::kTemplateId, "Label Options", 200, 132, {
    {IDC_STATIC, ControlKind::Static, "Prefix: ", 8, 10, 30, 8},
    {CDlgLabelOptions::kPrefixId, ControlKind::Edit, "", 40, 8, 90, 12, WS_TABSTOP},
    {IDC_STATIC, ControlKind::GroupBox, "Numbering", 8, 26, 184, 78},
    {CDlgLabelOptions::kCurrentId, ControlKind::RadioButton, "Use current numbering", 14, 38, 120, 10,
     WS_GROUP | WS_TABSTOP},
    {CDlgLabelOptions::kSequentialId, ControlKind::RadioButton, "Number channels sequentially", 14, 52, 120, 10},
    {CDlgLabelOptions::kChanIdId, ControlKind::RadioButton, "Number using channel ID", 14, 66, 120, 10},
    {CDlgLabelOptions::kTerminalId, ControlKind::RadioButton, "Use terminal numbering", 14, 80, 120, 10},
    {CDlgLabelOptions::kFactoryId, ControlKind::RadioButton, "Reset to factory default labels", 14, 94, 120, 10, 0,
     true},
    {IDC_STATIC, ControlKind::Static, "starting at:", 136, 52, 44, 8, WS_GROUP},
    {CDlgLabelOptions::kStartId, ControlKind::Edit, "", 136, 62, 40, 12, WS_TABSTOP},
    {IDOK, ControlKind::DefPushButton, "OK", 38, 112, 48, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 90, 112, 48, 14, WS_TABSTOP},
    {CDlgLabelOptions::kApplyId, ControlKind::PushButton, "Apply", 142, 112, 48, 14, WS_TABSTOP},
}};

// Returns an empty string when the label cannot be read. A label may fill the whole field without
// a terminating zero, so strnlen limits the length to the array.
std::string LabelOf(int chan, uint32_t* userflags = nullptr) {
  char label[kLabelChars] = {};
  if (qzGetChanLabel(uint32_t(chan), label, userflags, nullptr, 0) != 0) return {};
  return std::string(label, strnlen(label, sizeof label));
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgLabelOptions, CManyChanListenerDialog)
  ON_BN_CLICKED(CDlgLabelOptions::kCurrentId, &CDlgLabelOptions::OnRdoCurrent)
  ON_BN_CLICKED(CDlgLabelOptions::kSequentialId, &CDlgLabelOptions::OnRdoSequential)
  ON_BN_CLICKED(CDlgLabelOptions::kChanIdId, &CDlgLabelOptions::OnRdoChanID)
  ON_BN_CLICKED(CDlgLabelOptions::kTerminalId, &CDlgLabelOptions::OnRdoTerm)
  ON_EN_CHANGE(CDlgLabelOptions::kPrefixId, &CDlgLabelOptions::OnChangeLabelPrefix)
END_MESSAGE_MAP()

CDlgLabelOptions::CDlgLabelOptions(CWnd* parent, const std::vector<int>& channels)
    : CManyChanListenerDialog(kLabelTemplate, parent, channels), m_pParent(parent) {}

CDlgLabelOptions::~CDlgLabelOptions() = default;

void CDlgLabelOptions::DoDataExchange(CDataExchange* pDX) {
  CManyChanListenerDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kStartId, m_nStart);
  DDV_MinMaxUInt(pDX, m_nStart, 1, 65535);
  DDX_Text(pDX, kPrefixId, m_strPrefix);
  DDV_MaxChars(pDX, m_strPrefix, int(kLabelChars));
  // m_nScheme is the button's position in the group that starts at kCurrentId, so "Number using
  // channel ID", the third button, gives 2. The order of the radio buttons in the template and the
  // scheme constants used in SaveToTessaly have to agree.
  DDX_Radio(pDX, kCurrentId, m_nScheme);
}

BOOL CDlgLabelOptions::OnInitDialog() {
  if (m_vChannels.empty()) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // The label dialog has no label edit of its own: the many/single set-up is not run.
  // Filling the prefix edit is no change of the operator's.
  m_bLoading = true;
  CListenerDialog::OnInitDialog();
  m_bLoading = false;
  // Setting a radio button through data exchange raises no click, so ChooseScheme has not run yet
  // and the start edit is disabled here.
  GetDlgItem(kStartId)->EnableWindow(FALSE);
  ReadFromTessaly();
  return TRUE;
}

// SetLabel(false) only works out m_strPrefix. The UpdateData call then writes the prefix, start
// number and scheme together, under m_bLoading because filling an edit raises its change
// notification at once.
void CDlgLabelOptions::ReadFromTessaly() {
  SetLabel(false);
  m_bLoading = true;
  UpdateData(FALSE);
  m_bLoading = false;
}

void CDlgLabelOptions::SetLabel(bool update) {
  std::vector<optiform::labels::ChannelLabel> channels;
  for (int chan : m_vChannels) channels.push_back({chan, LabelOf(chan)});
  m_strPrefix = CString(optiform::labels::CommonPrefix(channels));
  if (!update) return;
  m_bLoading = true;
  UpdateData(FALSE);
  m_bLoading = false;
}

void CDlgLabelOptions::GetPrefix(CString* prefix) const {
  if (prefix && !m_vChannels.empty())
    *prefix = CString(optiform::labels::WithoutTrailingDigits(LabelOf(m_vChannels.front())));
}

int CDlgLabelOptions::GetNumber(int channel) const { return optiform::labels::TrailingNumber(LabelOf(channel)); }

// A click on a scheme counts as a change even when the prefix stays the same. The start edit needs
// no change handler of its own, since it can be typed in only after the sequential scheme was
// clicked.
void CDlgLabelOptions::ChooseScheme(bool takesStart) {
  m_bChanged = true;
  GetDlgItem(kStartId)->EnableWindow(takesStart);
}

void CDlgLabelOptions::OnRdoCurrent() { ChooseScheme(false); }
void CDlgLabelOptions::OnRdoSequential() { ChooseScheme(true); }
void CDlgLabelOptions::OnRdoChanID() { ChooseScheme(false); }
void CDlgLabelOptions::OnRdoTerm() { ChooseScheme(false); }

void CDlgLabelOptions::OnChangeLabelPrefix() {
  if (!m_bLoading) m_bChanged = true;
}

void CDlgLabelOptions::SaveToTessaly() {
  if (!m_bChanged) return;
  // A start number that is not a whole number from 1 to 65535 is refused with a message.
  if (!UpdateData(TRUE)) return;
  switch (m_nScheme) {
    case optiform::labels::kCurrent: NumberCurrent(); break;
    case optiform::labels::kSequential: NumberSequentially(); break;
    case optiform::labels::kChannelId: NumberChanID(); break;
    case optiform::labels::kTerminal: NumberTerm(); break;
    default: break;
  }
}

void CDlgLabelOptions::SendLabel(int chan, const std::string& label) {
  // The label and the user flags are sent in one call, so the channel's present flags are read
  // first and passed back with the new label.
  uint32_t userflags = 0;
  LabelOf(chan, &userflags);
  char field[kLabelChars] = {};
  // The copy stops at the field size, and a shorter label leaves zeros behind it. A label of
  // exactly that size is sent without a terminating zero.
  std::memcpy(field, label.data(), std::min(label.size(), sizeof field));
  qzSetChanLabel(uint32_t(chan), field, userflags, nullptr, 0);
}

void CDlgLabelOptions::NumberCurrent() {
  // Each number is taken from the channel's old label before that label is replaced: a label
  // ending in 12 keeps 12 behind the new prefix.
  for (int chan : m_vChannels) SendLabel(chan, optiform::labels::NumberedLabel(m_strPrefix, GetNumber(chan)));
}

void CDlgLabelOptions::NumberSequentially() {
  // One width serves the whole run, so it is taken before the loop raises m_nStart. With 12
  // channels starting at 1 the sum is 13, which gives two digits. The next save reads the start
  // number from its edit again.
  const int width = optiform::labels::DecimalDigits(uint64_t(m_vChannels.size()) + m_nStart);
  for (int chan : m_vChannels) SendLabel(chan, optiform::labels::NumberedLabel(m_strPrefix, m_nStart++, width));
}

void CDlgLabelOptions::NumberChanID() {
  for (int chan : m_vChannels) SendLabel(chan, optiform::labels::NumberedLabel(m_strPrefix, chan));
}

void CDlgLabelOptions::NumberTerm() {
  for (int chan : m_vChannels) {
    // Declared inside the loop so that one channel's terminal number cannot carry over to the
    // next.
    uint32_t term = 0;
    qzGetChanLocation(uint32_t(chan), nullptr, nullptr, nullptr, &term, 0);
    SendLabel(chan, optiform::labels::NumberedLabel(m_strPrefix, term));
  }
}

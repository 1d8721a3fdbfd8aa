/*
 * Lets the operator choose how the digital input port samples, translating between function codes
 * 0 to 7 and the option bits the instrument stores. OnInitDialog fills the list with the functions
 * the port can do, each row carrying its code as item data, and then selects the stored one.
 * Digital-input reports take the same reading path through ReadFromTessaly and SetSaveOptions.
 * SaveToTessaly goes the other way and writes only when the list is marked modified.
 */
#include "Optiform/CDlgDigIn.h"

#include "Optiform/ProcessorLists.h"
#include "instlib/qzGetters.h"
#include "instlib/qzSetters.h"

#include <array>

namespace {

const DialogTemplate kDigInTemplate{CDlgDigIn::kTemplateId, "Digital Input Properties", 220, 100, {
    {CDlgDigIn::kLocationId, ControlKind::Edit, "", 8, 8, 204, 12, ES_READONLY},
    {IDC_STATIC, ControlKind::Static, "Label: ", 8, 28, 30, 8},
    {CCtrlManyChanListenerDialog::kLabelEditId, ControlKind::Edit, "", 48, 26, 110, 12, ES_READONLY | WS_TABSTOP},
    {CCtrlManyChanListenerDialog::kEditButtonId, ControlKind::PushButton, "Edit", 164, 26, 48, 13, WS_TABSTOP},
    {IDC_STATIC, ControlKind::Static, "Function:", 8, 48, 38, 8},
    {CDlgDigIn::kFunctionId, ControlKind::ComboBox, "", 48, 46, 164, 100, WS_TABSTOP | WS_VSCROLL},
    {CDlgDigIn::kDefaultsId, ControlKind::PushButton, "Reset to Defaults", 8, 64, 70, 13, 0, true},
    {CDlgDigIn::kHelpId, ControlKind::PushButton, "Help", 8, 80, 40, 13, 0, true},
    {IDOK, ControlKind::DefPushButton, "OK", 60, 80, 48, 13, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 112, 80, 48, 13, WS_TABSTOP},
    {CDlgDigIn::kApplyId, ControlKind::PushButton, "Apply", 164, 80, 48, 13, WS_TABSTOP},
}};

// Sampling with word strobes and the 8-bit forms need this capability.
constexpr uint32_t kStrobeCapability = 0x2000;

// Each options value is 0x400 plus the function's readBit, so what is written reads back as the
// same code: code 2 writes 0x1400, and 0x1000 in it leads back to code 2.
struct Function {
  const char* text;
  bool needsStrobe;
  uint32_t options;  // written
  uint32_t readBit;  // stored options read as this function (0: none of the bits below)
};

// The position in this table is the function code, used as item data and in kReadOrder, so moving
// an entry means changing kReadOrder with it.
const std::array<Function, 8> kFunctions{{
    {"<disabled>", false, 0x400, 0},
    {"16-bit on word strobe", true, 0x2400, 0x2000},
    {"16-bit on bit changes", false, 0x1400, 0x1000},
    {"16-bit on rising edge", false, 0x20400, 0x20000},
    {"16-bit on falling edge", false, 0x40400, 0x40000},
    {"8-bit strobe / 8-bit bit changes", true, 0x80400, 0x80000},
    {"8-bit strobe / 8-bit bit rising edge", true, 0x100400, 0x100000},
    {"8-bit strobe / 8-bit bit falling edge", true, 0x200400, 0x200000},
}};

// The order the bits are tested in: the first set one names the function.
constexpr std::array<int, 7> kReadOrder{2, 1, 3, 4, 5, 6, 7};

}  // namespace

CDlgDigIn::CDlgDigIn(CWnd* parent, const std::vector<int>& channels)
    : CCtrlManyChanListenerDialog(kDigInTemplate, parent, channels) {}

CDlgDigIn::~CDlgDigIn() = default;

// A code outside the table gives 0, which differs from the 0x400 of "<disabled>".
uint32_t CDlgDigIn::OptionsOfFunction(int code) {
  return code >= 0 && code < int(kFunctions.size()) ? kFunctions[size_t(code)].options : 0;
}

// Several bits may be set at once: 0x3400 holds both 0x1000 and 0x2000 and reads as code 2, which
// is tested first. With none of the bits, as in 0x400, the result is 0. Code 0 is not in
// kReadOrder because its readBit of 0 can never match.
int CDlgDigIn::FunctionOfOptions(uint32_t options) {
  for (int code : kReadOrder)
    if (options & kFunctions[size_t(code)].readBit) return code;
  return 0;
}

void CDlgDigIn::DoDataExchange(CDataExchange* pDX) {
  CCtrlManyChanListenerDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kFunctionId, m_comboFunction);
}

BOOL CDlgDigIn::OnInitDialog() {
  CCtrlManyChanListenerDialog::OnInitDialog();
  if (m_vChannels.empty()) return TRUE;
  CString location;
  GetLocationText(location);
  SetDlgItemText(kLocationId, location);
  // Starts at 0, so the strobe functions stay out of the list if the query fills in nothing.
  uint32_t caps = 0;
  qzGetDinpCaps(uint32_t(m_vChannels.front()), &caps, 0);
  m_comboFunction.ResetContent();
  for (size_t code = 0; code < kFunctions.size(); ++code) {
    // Skipped functions make rows and codes differ: without the capability, row 1 holds code 2.
    // Rows are therefore always found and read through their item data.
    if (kFunctions[code].needsStrobe && !(caps & kStrobeCapability)) continue;
    m_comboFunction.SetItemData(m_comboFunction.AddString(kFunctions[code].text), code);
  }
  ReadFromTessaly();
  return TRUE;
}

void CDlgDigIn::ReadFromTessaly() { SetSaveOptions(); }

void CDlgDigIn::SetSaveOptions() {
  uint32_t options = 0, eop = 0;
  if (m_vChannels.empty() || qzGetDinpOptions(uint32_t(m_vChannels.front()), &options, &eop, 0) != 0) return;
  const int row = optiform::RowOfItemData(m_comboFunction, uint32_t(FunctionOfOptions(options)));
  // A stored function that is not in the list leaves the selection as it is.
  if (row >= 0) m_comboFunction.SetCurSel(row);
}

// The packet's content is not used; the options are fetched again for the first channel.
void CDlgDigIn::ProcessPktDinp(const qzPKT_CHANINFO&) { ReadFromTessaly(); }

void CDlgDigIn::SaveToTessaly() {
  CCtrlManyChanListenerDialog::SaveToTessaly();
  const int row = m_comboFunction.GetCurSel();
  // An untouched list writes nothing, which keeps stored bits the table cannot express. Options of
  // 0x3400 show as code 2 and would otherwise be replaced by 0x1400.
  if (m_comboFunction.IsModified() && row >= 0 && !m_vChannels.empty()) {
    const int code = int(m_comboFunction.GetItemData(row));
    if (code >= 0 && code < int(kFunctions.size()))
      qzSetDinpOptions(uint32_t(m_vChannels.front()), OptionsOfFunction(code), 0, 0);
  }
  // Cleared so that another save without a new choice does not write again.
  m_comboFunction.SetModified(false);
}

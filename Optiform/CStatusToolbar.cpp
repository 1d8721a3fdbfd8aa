#include "Optiform/CStatusToolbar.h"

#include "Optiform/OptiformArt.h"
#include "Optiform/OptiformResource.h"
#include "Optiform/OptiformStrings.h"

#include <QLabel>

using namespace optiform;

namespace {

const ToolBarTemplate kStatusToolbar{IDR_STATUS_TOOLBAR, CSize(16, 15), {ID_LEVEL_OF_CRITICALITY}, 1, nullptr};

// Icons of the levels 0 to 3.
constexpr UINT kLevelIcons[4] = {IDI_LOAD_LOW, IDI_LOAD_MEDIUM, IDI_LOAD_HIGH, IDI_LOAD_CRITICAL};

enum : int { kLevelIconId = 1001, kLevelTextId = 1011 };

// clang-format off
const DialogTemplate kStatusTemplate{IDD_STATUS, "Level of Criticality", 260, 132, {
    {kLevelIconId, ControlKind::Picture, "", 10, 10, 16, 16},
    {kLevelTextId, ControlKind::Static, "System load is low.", 34, 13, 216, 10},
    {kLevelIconId + 1, ControlKind::Picture, "", 10, 32, 16, 16},
    {kLevelTextId + 1, ControlKind::Static, "System load is becoming noticable.", 34, 35, 216, 10},
    {kLevelIconId + 2, ControlKind::Picture, "", 10, 54, 16, 16},
    {kLevelTextId + 2, ControlKind::Static, "System load is high and all information is displayed.", 34, 57, 216, 10},
    {kLevelIconId + 3, ControlKind::Picture, "", 10, 76, 16, 16},
    {kLevelTextId + 3, ControlKind::Static,
     "System load is very high. All information is processed and saved to disk but some is not displayed.",
     34, 76, 216, 20},
    {IDOK, ControlKind::DefPushButton, "OK", 105, 110, 50, 14, WS_TABSTOP},
}};
// clang-format on

}  // namespace

BEGIN_MESSAGE_MAP(CStatusToolbar, CToolBar)
  ON_COMMAND(ID_LEVEL_OF_CRITICALITY, &CStatusToolbar::OnBtnStatus)
END_MESSAGE_MAP()

BOOL CStatusToolbar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect borders, UINT id) {
  if (!CToolBar::CreateEx(parent, ctrlStyle, style, borders, id) || !LoadToolBar(kStatusToolbar)) return FALSE;
  m_font.CreatePointFont(85, "Toolbar Font");
  SetFont(&m_font);
  LoadIcons();
  // The icon button takes the place of the bar's one button: the bar keeps that place for it
  // as a slot of the button's size, so no button of the bar's own lies under it.
  const int index = CommandToIndex(ID_LEVEL_OF_CRITICALITY);
  CRect rect;
  GetItemRect(index, &rect);
  SetButtonInfo(index, ID_LEVEL_OF_CRITICALITY, TBBS_SEPARATOR, rect.Width());
  GetItemRect(index, &rect);
  m_btnStatus.Create("", WS_CHILD | WS_VISIBLE | BS_ICON, rect, this, ID_LEVEL_OF_CRITICALITY);
  m_btnStatus.SetIcon(m_hIcons[qzLOC_LOW]);
  m_strToolTip = LibraryString(ID_LEVEL_OF_CRITICALITY);
  return TRUE;
}

void CStatusToolbar::LoadIcons() {
  for (int level = 0; level < 4; ++level) m_hIcons[level] = LibraryIcon(kLevelIcons[level]);
}

// The hosts pass the level every second: the picture is given only when it changes, since each
// one given is drawn anew and kept in the toolkit's picture cache beside those before it.
void CStatusToolbar::Update(qzLevelOfConcern level) {
  if (unsigned(level) > qzLOC_CRITICAL || m_btnStatus.GetIcon() == m_hIcons[level]) return;
  m_btnStatus.SetIcon(m_hIcons[level]);
}

void CStatusToolbar::OnBtnStatus() {
  CDlgStatus legend(nullptr);
  legend.DoModal();
}

CString CStatusToolbar::OnToolTipText(UINT) { return m_strToolTip; }

CDlgStatus::CDlgStatus(CWnd* parent) : CDialog(kStatusTemplate, parent) {}

BOOL CDlgStatus::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int level = 0; level < 4; ++level) {
    if (auto* icon = dynamic_cast<CStatic*>(GetDlgItem(kLevelIconId + level)))
      icon->SetIcon(LibraryIcon(kLevelIcons[level]));
    // The longest text takes two lines.
    if (auto* text = dynamic_cast<QLabel*>(GetDlgItem(kLevelTextId + level)->GetWidget())) text->setWordWrap(true);
  }
  return TRUE;
}

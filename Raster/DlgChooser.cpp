/*
 * Lets the user sort lines into a shown and a hidden list box. The entries given beforehand are
 * copied into the two boxes, moves change the boxes alone, and the result is read back into the
 * entries only on OK, so a cancelled dialog leaves them unchanged.
 */
#include "Raster/DlgChooser.h"

#include "Raster/RasterResource.h"

BEGIN_MESSAGE_MAP(CDlgChooser, CDialog)
  ON_BN_CLICKED(IDC_MOVE_RIGHT, &CDlgChooser::OnMoveRight)
  ON_BN_CLICKED(IDC_MOVE_LEFT, &CDlgChooser::OnMoveLeft)
  ON_BN_CLICKED(IDC_ALL_RIGHT, &CDlgChooser::OnAllRight)
  ON_BN_CLICKED(IDC_ALL_LEFT, &CDlgChooser::OnAllLeft)
  ON_LBN_DBLCLK(IDC_HIDDEN, &CDlgChooser::OnMoveRight)
  ON_LBN_DBLCLK(IDC_SHOWN, &CDlgChooser::OnMoveLeft)
  ON_LBN_SELCHANGE(IDC_HIDDEN, &CDlgChooser::OnSelChange)
  ON_LBN_SELCHANGE(IDC_SHOWN, &CDlgChooser::OnSelChange)
END_MESSAGE_MAP()

CDlgChooser::CDlgChooser(CWnd* parent) : CDialog(kChooserTemplate, parent) {}

BOOL CDlgChooser::OnInitDialog() {
  CDialog::OnInitDialog();
  for (const auto& e : m_entries) {
    CListBox* list = List(e.shown ? IDC_SHOWN : IDC_HIDDEN);
    const int at = list->AddString(e.text.c_str());
    list->SetItemData(at, DWORD_PTR(e.lineId));
  }
  EnableMoves();
  return TRUE;
}

void CDlgChooser::MoveItems(int fromId, int toId, bool all) {
  CListBox* from = List(fromId);
  CListBox* to = List(toId);
  std::vector<int> moving;
  if (all)
    for (int i = 0; i < from->GetCount(); ++i) moving.push_back(i);
  else
    moving = from->GetSelItems();
  for (int index : moving) {
    // The target ids are read again for each item, because the previous insertion shifted them and
    // the insert position depends on the current order.
    std::vector<int> ids;
    for (int i = 0; i < to->GetCount(); ++i) ids.push_back(int(to->GetItemData(i)));
    const int lineId = int(from->GetItemData(index));
    CString text;
    from->GetText(index, text);
    const int at = to->InsertString(int(raster::ChooserInsertIndex(ids, lineId)), text.c_str());
    to->SetItemData(at, DWORD_PTR(lineId));
  }
  // Deleting from the highest index down keeps the other indices valid: with 1 and 3 moving, 3
  // goes first and 1 still names the same item.
  for (auto it = moving.rbegin(); it != moving.rend(); ++it) from->DeleteString(*it);
  EnableMoves();
}

void CDlgChooser::EnableMoves() {
  GetDlgItem(IDC_MOVE_RIGHT)->EnableWindow(List(IDC_HIDDEN)->GetSelCount() > 0);
  GetDlgItem(IDC_MOVE_LEFT)->EnableWindow(List(IDC_SHOWN)->GetSelCount() > 0);
}

// Rebuilds the entries with the shown ones first, so the order in which they were added is not
// kept.
void CDlgChooser::OnOK() {
  m_entries.clear();
  for (int id : {IDC_SHOWN, IDC_HIDDEN}) {
    CListBox* list = List(id);
    for (int i = 0; i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      m_entries.push_back({text.c_str(), int(list->GetItemData(i)), id == IDC_SHOWN});
    }
  }
  CDialog::OnOK();
}

/*
 * Holds the layout of a small information dialog and fills its two empty text fields from strings
 * the constructor keeps until OnInitDialog runs.
 */
#include "ChannelGrid/MapInfoDialog.h"

#include "ChannelGrid/GridResource.h"
#include "platform/ui/Controls.h"

namespace grid {
namespace {

const DialogTemplate kMapInfoTemplate{IDD_MAPINFO, "Mapfile Information", 260, 90, {
    {IDC_MAPINFO_PATH_LABEL, ControlKind::Static, "Mapfile path and name:", 7, 7, 246, 8},
    {IDC_MAPINFO_PATH, ControlKind::Static, "", 7, 17, 246, 16},
    {IDC_MAPINFO_DESCRIPTION_LABEL, ControlKind::Static, "Mapfile description:", 7, 38, 246, 8},
    {IDC_MAPINFO_DESCRIPTION, ControlKind::Static, "", 7, 48, 246, 16},
    {IDOK, ControlKind::DefPushButton, "OK", 105, 70, 50, 14},
}};

}  // namespace

CMapInfo::CMapInfo(CWnd* parent, const char* path, const char* description)
    : CDialog(kMapInfoTemplate, parent), path_(path), description_(description) {}

BOOL CMapInfo::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_MAPINFO_DESCRIPTION, description_);
  SetDlgItemText(IDC_MAPINFO_PATH, path_);
  // TRUE leaves the starting focus to the dialog's default choice; FALSE would say this method had
  // set it.
  return TRUE;
}

}  // namespace grid

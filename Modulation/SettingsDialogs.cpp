/*
 * Moves the settings between the edit fields and the dialog members and holds each number to its
 * limits.
 */
#include "Modulation/SettingsDialogs.h"

#include "Modulation/ModulationResource.h"
#include "Modulation/core/ModulationSettings.h"

using namespace modulation;

CDlgFrequencyRange::CDlgFrequencyRange(CWnd* parent) : CDialog(kFrequencyRangeTemplate, parent) {}

// Runs both ways: members to fields on opening, fields to members on OK. Each check directly
// follows the transfer of its own value. How far the top lies above the bottom is left to
// EditFrequencyRange.
void CDlgFrequencyRange::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_HIGH_FREQUENCY, m_nHighHz);
  DDV_MinMaxInt(pDX, m_nHighHz, int(kMinHighHz), int(kMaxHighHz));
  DDX_Text(pDX, IDC_LOW_FREQUENCY, m_nLowHz);
  DDV_MinMaxInt(pDX, m_nLowHz, 0, int(kMaxLowHz));
  DDX_Text(pDX, IDC_BIN_COUNT, m_nBins);
  DDV_MinMaxInt(pDX, m_nBins, int(kMinBins), int(kMaxBins));
}

CDlgRangeWarning::CDlgRangeWarning(CWnd* parent) : CDialog(kRangeWarningTemplate, parent) {}

CDlgWindowCount::CDlgWindowCount(CWnd* parent) : CDialog(kWindowCountTemplate, parent) {}

void CDlgWindowCount::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_WINDOW_COUNT, m_nWindows);
  DDV_MinMaxInt(pDX, m_nWindows, int(kMinWindows), int(kMaxWindows));
}

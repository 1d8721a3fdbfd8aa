/*
 * Starts the modulation program: InitInstance registers the texts and icon, attaches, then builds
 * the frame and hands it over.
 */
#include "Modulation/ModulationApp.h"

#include "Modulation/MainFrame.h"
#include "Modulation/ModulationResource.h"

#include <QPainter>

#include <memory>

namespace {

// Red bars of a histogram on white.
QImage ProgramIcon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(255, 255, 255));
  QPainter p(&icon);
  const int heights[] = {8, 18, 26, 14, 6};
  // Bars are 5 wide on a pitch of 6, their feet at 30: the third covers x 15 to 19 and y 4 to 29.
  for (int i = 0; i < 5; ++i) p.fillRect(3 + i * 6, 30 - heights[i], 5, heights[i], QColor(255, 0, 0));
  return icon;
}

}  // namespace

CAppModulation::CAppModulation() = default;
CAppModulation::~CAppModulation() = default;

BOOL CAppModulation::InitInstance() {
  if (!InitApp("Modulation")) return FALSE;
  RegisterModulationStrings();
  RegisterIcon(IDR_MAINFRAME, ProgramIcon());
  if (!TakeInstanceGuard() || !Attach(false)) return FALSE;
  auto frame = std::make_unique<CMainFrame>();
  if (!frame->CreateFrame()) return FALSE;
  KeepFrame(std::move(frame), false);
  return TRUE;
}

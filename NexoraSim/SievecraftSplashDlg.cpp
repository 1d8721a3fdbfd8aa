#include "NexoraSim/SievecraftSplashDlg.h"

#include "platform/kernel/WindowMessages.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QWidget>

namespace nexora {

const DialogTemplate kSievecraftSplashTemplate{IDD_SIEVECRAFT_SPLASH, "", 200, 80, {
    {IDC_SPLASH_PICTURE, ControlKind::Picture, "", 0, 0, 200, 80},
}};

namespace {

// The editor's picture: its name on the maker's blue.
void PaintSplashPicture(CWnd* place) {
  auto* label = place ? qobject_cast<QLabel*>(place->GetWidget()) : nullptr;
  if (!label) return;
  QPixmap picture(label->size());
  picture.fill(QColor(40, 90, 160));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  painter.drawText(picture.rect(), Qt::AlignCenter, kFilterEditorTitle);
  painter.end();
  label->setPixmap(picture);
}

}  // namespace

BOOL CSievecraftSplashDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  GetWidget()->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  PaintSplashPicture(GetDlgItem(IDC_SPLASH_PICTURE));
  return TRUE;
}

void CSievecraftSplashDlg::Start() {
  ticks_.Reset();
  finished_ = false;
  ShowWindow(SW_SHOWNORMAL);
  SetTimer(kSplashTimer, kSplashTickMs);
}

// The window only hides here: it is inside its own timer's event. The main window
// deletes it with the next launch or when it closes.
void CSievecraftSplashDlg::OnTimer(UINT_PTR id) {
  if (id != kSplashTimer || finished_) return;
  const bool running = editorRunning_ && editorRunning_();
  if (ticks_.Tick(running, FilterEditorWindowShown(platform::ListTopLevelWindows()))) return;
  KillTimer(kSplashTimer);
  finished_ = true;
  ShowWindow(SW_HIDE);
}

}  // namespace nexora

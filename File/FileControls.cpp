/*
 * Limits typed input to hexadecimal digits and keeps a path readable in a narrow control, fitting
 * it again whenever the path or the size changes.
 */
#include "File/FileControls.h"

#include <QFontMetrics>
#include <QLabel>

bool CHexEdit::Accepts(UINT c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == '\b';
}

void CHexEdit::OnChar(UINT character, UINT repeat, UINT flags) {
  if (Accepts(character)) CEdit::OnChar(character, repeat, flags);
}

void CFitPathStatic::SetPath(const std::string& path) {
  path_ = path;
  Fit();
}

void CFitPathStatic::OnSize(UINT type, int cx, int cy) {
  CStatic::OnSize(type, cx, cy);
  Fit();
}

void CFitPathStatic::Fit() {
  auto* label = dynamic_cast<QLabel*>(GetWidget());
  if (!label) return;
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setWordWrap(false);
  const QString full = QString::fromStdString(path_);
  // The text is cut afresh from the full path each time, so a control that grows shows more again.
  label->setText(label->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(0, label->width())));
  label->setToolTip(full);
}

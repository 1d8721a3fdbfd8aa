#include "platform/ui/detail/FolderChooser.h"

#include "platform/ui/FolderDialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace platform::ui::detail {

FolderChooser::FolderChooser(QWidget* parent, const QString& title, const QString& initialFolder, unsigned flags)
    : LeavesWholeWhenModal(parent, title, initialFolder), validate_(flags & BIF_VALIDATE) {
  // Our own dialog: its layout takes the status line and accept() checks the name.
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::Directory);
  setOption(QFileDialog::ShowDirsOnly);
  // Without the button for new folders, the dialog makes none.
  setOption(QFileDialog::ReadOnly, flags & BIF_NONEWFOLDERBUTTON);
  if (!(flags & BIF_STATUSTEXT)) return;
  status_ = new QLabel(initialFolder, this);
  status_->setObjectName(QStringLiteral("folderStatus"));
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(status_, grid->rowCount(), 0, 1, -1);
  QObject::connect(this, &QFileDialog::currentChanged, status_, &QLabel::setText);
  QObject::connect(this, &QFileDialog::directoryEntered, status_, &QLabel::setText);
}

QString FolderChooser::StatusText() const { return status_ ? status_->text() : QString(); }

void FolderChooser::accept() {
  const QStringList chosen = selectedFiles();
  if (validate_ && (chosen.isEmpty() || !QFileInfo(chosen.first()).isDir())) {
    ++refused_;
    QApplication::beep();  // the error beep; the browser stays open for another name
    return;
  }
  if (!chosen.isEmpty()) chosen_ = chosen.first();
  QFileDialog::accept();
}

}  // namespace platform::ui::detail

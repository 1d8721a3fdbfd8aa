#pragma once
// The folder browser's window (CFolderDialog): a folder chooser that starts at its initial
// folder, shows the selected folder below its list when asked to (BIF_STATUSTEXT) and,
// when asked to validate (BIF_VALIDATE), answers a typed name that is no folder with the
// error beep and stays open.

#include "platform/ui/detail/ModalLeave.h"

#include <QFileDialog>

class QLabel;

namespace platform::ui::detail {

class FolderChooser : public LeavesWholeWhenModal<QFileDialog> {
 public:
  FolderChooser(QWidget* parent, const QString& title, const QString& initialFolder, unsigned flags);
  // The status line's text (empty without BIF_STATUSTEXT).
  QString StatusText() const;
  // Typed names refused so far.
  int RefusedNames() const { return refused_; }
  // The folder the dialog was accepted with.
  QString Chosen() const { return chosen_; }
  void accept() override;

 private:
  QLabel* status_ = nullptr;
  bool validate_ = false;
  int refused_ = 0;
  QString chosen_;
};

}  // namespace platform::ui::detail

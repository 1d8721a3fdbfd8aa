// Comments typed into the main window.

#include "NexoraSim/NexoraDlg.h"
#include "Optiform/CDlgComment.h"

namespace nexora {

void CNexoraDlg::OpenCommentDialog(char first) {
  const char text[2] = {first, '\0'};
  // The dialog sends the comment itself and deletes itself when it ends.
  auto* comment = new CDlgComment(this, text, 0, -1, -1);
  comment->CreateModeless(this);
}

}  // namespace nexora

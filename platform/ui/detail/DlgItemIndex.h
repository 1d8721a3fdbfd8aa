#pragma once
// GetDlgItem's answers, kept per parent widget until the widget tree changes anywhere in
// the application. Dialogs ask for the same controls many times a second (a heartbeat
// updates a handful of labels), and every search walks all of the parent's descendants.
// Any child added or removed, and any change of a control's number or wrapper (both are
// dynamic properties), anywhere in the GUI thread, makes every kept answer stale, so a
// kept answer is always the one a search would give.

class CWnd;
class QWidget;

namespace platform::ui::detail {

// The wrapped descendant of `parent` that has control number `id`, first in the order
// QObject::findChildren gives (depth first); null when there is none.
CWnd* FindDlgItem(const QWidget* parent, int id);

}  // namespace platform::ui::detail

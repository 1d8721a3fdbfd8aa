/*
 * Looks up controls by number through a cache that is dropped lazily. FindDlgItem passes a
 * GUI-thread call to the one Index, which runs Search only when it holds no usable answer; its
 * event filter merely raises a counter, and a parent's answers are cleared when it is next asked
 * about.
 */
#include "platform/ui/detail/DlgItemIndex.h"

#include "platform/ui/Wnd.h"
#include "platform/ui/detail/Bridge.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <unordered_map>

namespace platform::ui::detail {
namespace {

CWnd* Search(const QWidget* parent, int id) {
  for (QWidget* child : parent->findChildren<QWidget*>()) {
    const QVariant stored = child->property(kCtrlIdProperty);
    // An unset property converts to 0, so without isValid a search for 0 would match unnumbered
    // children.
    if (stored.isValid() && stored.toInt() == id) {
      if (CWnd* wrapper = CWnd::FromWidget(child)) return wrapper;
    }
  }
  return nullptr;
}

class Index : public QObject {
 public:
  explicit Index(QCoreApplication* app) : QObject(app) { app->installEventFilter(this); }

  CWnd* Find(const QWidget* parent, int id) {
    auto [place, added] = parents_.try_emplace(parent);
    Answers& answers = place->second;
    // The key is an address: left in place, its answers could pass to a later widget allocated
    // there.
    if (added) connect(parent, &QObject::destroyed, this, [this, parent] { parents_.erase(parent); });
    if (answers.generation != generation_) {
      answers.items.clear();
      answers.generation = generation_;
    }
    if (auto kept = answers.items.find(id); kept != answers.items.end()) {
      // Misses are kept too: found false means none exists, while found true with a null widget
      // means it was deleted, so the search runs again.
      if (!kept->second.found) return nullptr;
      // A control deleted with its parent leaves no event behind: its answer goes with it.
      if (kept->second.widget)
        if (CWnd* wrapper = CWnd::FromWidget(kept->second.widget)) return wrapper;
    }
    CWnd* found = Search(parent, id);
    answers.items[id] = {found ? found->GetWidget() : nullptr, found != nullptr};
    return found;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
      case QEvent::ChildRemoved:
      case QEvent::DynamicPropertyChange:
        ++generation_;
        break;
      default:
        break;
    }
    return false;
  }

 private:
  struct Answer {
    QPointer<QWidget> widget;
    bool found = false;
  };
  struct Answers {
    uint64_t generation = 0;
    std::unordered_map<int, Answer> items;
  };
  std::unordered_map<const QObject*, Answers> parents_;
  // Starts above the 0 of a new Answers, so a parent's first lookup stamps it.
  uint64_t generation_ = 1;
};

}  // namespace

CWnd* FindDlgItem(const QWidget* parent, int id) {
  QCoreApplication* app = QCoreApplication::instance();
  // The application's filter sees the GUI thread's widgets only.
  if (!app || QThread::currentThread() != app->thread()) return Search(parent, id);
  // Becomes null when the application deletes its Index, so a later application gets a new one.
  static QPointer<Index> index;
  if (!index) index = new Index(app);
  return index->Find(parent, id);
}

}  // namespace platform::ui::detail

/*
 * Turns lists of laid-out widgets into text and back, and looks through one such list for widgets
 * that a user could not reach or that cover each other. Window answers the questions about the
 * tree by following parent indices upwards until one is negative, so parents have to lead to a
 * root without a loop; ParseLayouts refuses lists that break this. LayoutFaults takes the widgets
 * with an area, first looks for those out of reach, then compares them pair by pair from the
 * outermost inwards, and returns its findings as lines of text.
 */
#include "platform/ui/testing/LayoutCheck.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <utility>

namespace platform::ui::testing {

namespace {

bool Empty(const ScreenRect& r) { return r.width <= 0 || r.height <= 0; }

// Rectangles that are apart give a width or height of 0, never a negative one: spans 0 to 10 and
// 15 to 20 have left 15 and right 10, so the width is max(0, -5) = 0.
ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
  const int left = std::max(a.left, b.left), top = std::max(a.top, b.top);
  const int right = std::min(a.left + a.width, b.left + b.width);
  const int bottom = std::min(a.top + a.height, b.top + b.height);
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// Widgets that only touch don't meet: one ending at 10 and one beginning at 10 share a strip of
// width 0, which is empty.
bool Meet(const ScreenRect& a, const ScreenRect& b) { return !Empty(Intersect(a, b)); }

char KindLetter(LaidOutWidget::Kind kind) {
  switch (kind) {
    case LaidOutWidget::Kind::Frame:
      return 'F';
    case LaidOutWidget::Kind::Viewport:
      return 'V';
    case LaidOutWidget::Kind::Control:
      break;
  }
  return 'C';
}

// The four numbers in the order operator>> reads them; Text below is the form for people and is
// not read back.
std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
  return out << r.left << ' ' << r.top << ' ' << r.width << ' ' << r.height;
}

std::string Text(const ScreenRect& r) {
  std::ostringstream out;
  out << '(' << r.left << ", " << r.top << ") " << r.width << 'x' << r.height;
  return out.str();
}

std::istream& operator>>(std::istream& in, ScreenRect& r) { return in >> r.left >> r.top >> r.width >> r.height; }

// One line of a name: what follows the numbers of its line.
std::string OneLine(std::string text) {
  // A break inside a title or name would end its line early, and the parser would take the rest
  // for the next record.
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

class Window {
 public:
  // Marks every ancestor of each widget that has an id, so that holdsControl_ tells whether a
  // control lies anywhere below, not just directly below.
  explicit Window(const LaidOutWindow& window) : w_(window.widgets), holdsControl_(w_.size(), false) {
    for (size_t i = 0; i < w_.size(); ++i)
      if (w_[i].id != 0)
        for (int p = w_[i].parent; p >= 0; p = w_[p].parent) holdsControl_[size_t(p)] = true;
  }

  // Inside one control that holds no other: its parts are its own affair.
  bool WithinOneControl(int index) const {
    for (int p = index; p >= 0; p = w_[p].parent)
      if (w_[p].id != 0 && !holdsControl_[size_t(p)]) return true;
    return false;
  }

  // Strict: a widget is not its own ancestor.
  bool IsAncestor(int ancestor, int of) const {
    for (int p = w_[of].parent; p >= 0; p = w_[p].parent)
      if (p == ancestor) return true;
    return false;
  }
  bool AncestorOrSelf(int ancestor, int of) const { return ancestor == of || IsAncestor(ancestor, of); }

  // Climbs from a's parent, so the first hit is the nearest one; -1 when the two have no ancestor
  // in common.
  int CommonParent(int a, int b) const {
    for (int p = w_[a].parent; p >= 0; p = w_[p].parent)
      if (AncestorOrSelf(p, b)) return p;
    return -1;
  }

  // As much of the widget as shows through its parents below `top`.
  ScreenRect Shown(int index, int top) const {
    ScreenRect shown = w_[index].rect;
    for (int p = w_[index].parent; p >= 0 && p != top; p = w_[p].parent) shown = Intersect(shown, w_[p].rect);
    return shown;
  }

  // Where a widget's children can be seen or scrolled to.
  ScreenRect Room(int index) const {
    const LaidOutWidget& widget = w_[index];
    if (widget.kind == LaidOutWidget::Kind::Viewport) return widget.reach;
    if (widget.parent < 0) return widget.rect;
    return Intersect(widget.rect, Room(widget.parent));
  }

  bool Reachable(int index) const {
    const int parent = w_[index].parent;
    return parent < 0 || Inside(w_[index].rect, Room(parent));
  }

  // A frame holds the other wholly inside its box, or leaves it in its blank margin: either
  // way clear of its caption.
  static bool Clear(const LaidOutWidget& frame, const ScreenRect& other) {
    return frame.kind == LaidOutWidget::Kind::Frame && !Meet(other, frame.caption) &&
           (Inside(other, frame.box) || !Meet(other, frame.box));
  }

  int Depth(int index) const {
    int depth = 0;
    for (int p = w_[index].parent; p >= 0; p = w_[p].parent) ++depth;
    return depth;
  }

  // A reference, so a Window must not outlive the list it was made from. It is declared before
  // holdsControl_ because members are initialised in this order and holdsControl_ takes its size
  // from it.
  const std::vector<LaidOutWidget>& w_;
  std::vector<bool> holdsControl_;
};

std::string Described(const LaidOutWidget& widget) {
  std::ostringstream out;
  out << widget.name << " at " << Text(widget.rect);
  return out.str();
}

}  // namespace

// The title and the name come last on their lines because they may contain spaces; the closing
// "end" lets the parser tell a whole text from a cut one.
std::string Serialize(const std::vector<LaidOutWindow>& windows) {
  std::ostringstream out;
  for (const LaidOutWindow& window : windows) {
    out << "window " << window.widgets.size() << ' ' << OneLine(window.title) << '\n';
    for (const LaidOutWidget& widget : window.widgets)
      out << widget.parent << ' ' << widget.id << ' ' << KindLetter(widget.kind) << ' ' << widget.rect << ' '
          << widget.caption << ' ' << widget.box << ' ' << widget.reach << ' ' << OneLine(widget.name) << '\n';
  }
  out << "end\n";
  return out.str();
}

std::optional<std::vector<LaidOutWindow>> ParseLayouts(const std::string& text) {
  std::istringstream in(text);
  std::vector<LaidOutWindow> windows;
  std::string word;
  while (in >> word) {
    if (word == "end") return windows;
    if (word != "window") return std::nullopt;
    size_t count = 0;
    LaidOutWindow window;
    if (!(in >> count)) return std::nullopt;
    // Skips the single space after the count, which getline would otherwise put at the front of
    // the title.
    in.ignore(1);
    std::getline(in, window.title);
    for (size_t i = 0; i < count; ++i) {
      LaidOutWidget widget;
      char kind = 0;
      if (!(in >> widget.parent >> widget.id >> kind >> widget.rect >> widget.caption >> widget.box >> widget.reach))
        return std::nullopt;
      // The first widget must have a negative parent and each later one a parent before it: widget
      // 3 may name 0, 1 or 2. Indices thus fall at every step up, which ends all the parent walks
      // in Window.
      if (widget.parent >= int(i) || (i > 0 && widget.parent < 0)) return std::nullopt;
      widget.kind = kind == 'F'   ? LaidOutWidget::Kind::Frame
                    : kind == 'V' ? LaidOutWidget::Kind::Viewport
                                  : LaidOutWidget::Kind::Control;
      in.ignore(1);
      std::getline(in, widget.name);
      window.widgets.push_back(std::move(widget));
    }
    windows.push_back(std::move(window));
  }
  return std::nullopt;  // cut short: the writer had not finished
}

std::vector<std::string> LayoutFaults(const LaidOutWindow& laidOut, const ScreenRect& screen) {
  std::vector<std::string> faults;
  const std::vector<LaidOutWidget>& widgets = laidOut.widgets;
  if (widgets.empty()) return faults;
  const Window window(laidOut);
  const ScreenRect client = widgets[0].rect;
  if (client.width > screen.width || client.height > screen.height)
    faults.push_back("the window is larger than the screen (" + Text(screen) + "): " + Text(client));

  // Index 0 is the window itself, and widgets without an area cover nothing, so neither takes
  // part.
  std::vector<int> shown;
  for (int i = 1; i < int(widgets.size()); ++i)
    if (!Empty(widgets[i].rect)) shown.push_back(i);

  // Out of reach: named for the outermost widget, whose parts go with it.
  std::set<int> unreachable;
  // Parents come before their children in the list, so a parent's verdict is already in the set
  // when its child is looked at.
  for (int i : shown) {
    bool parentOut = false;
    for (int p = widgets[i].parent; p > 0; p = widgets[p].parent) parentOut = parentOut || unreachable.count(p);
    if (parentOut || window.Reachable(i)) continue;
    unreachable.insert(i);
    faults.push_back(Described(widgets[i]) + " lies outside " + Described(widgets[widgets[i].parent]) +
                     (widgets[i].parent == 0 ? " (the window)" : "") + " and cannot be scrolled to");
  }

  // Over each other: the pairs by depth, outermost first.
  std::vector<std::pair<int, int>> pairs;
  for (size_t x = 0; x < shown.size(); ++x)
    for (size_t y = x + 1; y < shown.size(); ++y)
      if (!window.IsAncestor(shown[x], shown[y]) && !window.IsAncestor(shown[y], shown[x]))
        pairs.emplace_back(shown[x], shown[y]);
  // Orders by the sum of both depths: a pair of panes at depth 1 (sum 2) comes before a pane and a
  // button inside the other pane (1 + 2 = 3). The check for pairs already named below depends on
  // this, and the stable sort keeps list order among equal sums.
  std::stable_sort(pairs.begin(), pairs.end(), [&](const auto& p, const auto& q) {
    return window.Depth(p.first) + window.Depth(p.second) < window.Depth(q.first) + window.Depth(q.second);
  });
  std::vector<std::pair<int, int>> over;
  for (const auto& [a, b] : pairs) {
    const int top = window.CommonParent(a, b);
    if (window.WithinOneControl(top)) continue;
    // Both are clipped only below the common parent, so parts hidden by their own parents can't
    // count as an overlap.
    const ScreenRect ra = window.Shown(a, top), rb = window.Shown(b, top);
    if (!Meet(ra, rb) || Window::Clear(widgets[a], rb) || Window::Clear(widgets[b], ra)) continue;
    // Skips a pair that lies within one already reported. Both ways round are tried, since a and b
    // are ordered by index and may match the earlier pair crosswise.
    const bool named = std::any_of(over.begin(), over.end(), [&](const auto& o) {
      return (window.AncestorOrSelf(o.first, a) && window.AncestorOrSelf(o.second, b)) ||
             (window.AncestorOrSelf(o.first, b) && window.AncestorOrSelf(o.second, a));
    });
    if (named) continue;
    over.emplace_back(a, b);
    faults.push_back(Described(widgets[a]) + " and " + Described(widgets[b]) + " are over each other");
  }
  return faults;
}

// The pointers lead into window.widgets and hold only while that list lives unchanged; the match
// is case-sensitive.
std::vector<const LaidOutWidget*> WidgetsNamed(const LaidOutWindow& window, const std::string& part) {
  std::vector<const LaidOutWidget*> found;
  for (const LaidOutWidget& widget : window.widgets)
    if (widget.name.find(part) != std::string::npos) found.push_back(&widget);
  return found;
}

}  // namespace platform::ui::testing

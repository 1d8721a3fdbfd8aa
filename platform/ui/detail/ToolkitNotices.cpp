#include "platform/ui/detail/ToolkitNotices.h"

#include "platform/ui/detail/DisplayAnswer.h"
#include "platform/ui/detail/EndingPaths.h"
#include "platform/ui/detail/XConnection.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <vector>

namespace platform::ui::detail {

namespace {

QtMessageHandler passOn = nullptr;

bool Harmless(QtMsgType type, const QString& message) {
  if (type != QtWarningMsg) return false;
  static const QLatin1String kUnsupported[] = {
      QLatin1String("This plugin does not support propagateSizeHints()"),
      QLatin1String("This plugin does not support raise()"),
      QLatin1String("This plugin does not support setParent!"),
  };
  for (const QLatin1String& notice : kUnsupported)
    if (message == notice) return true;
  return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '"));
}

// The toolkit says so just before it calls exit(), on the window thread when it next looks for
// events, or on the thread whose call met the broken connection. What it says before that of a
// call the broken connection failed (a shared image, OpenGL) is the same news.
bool EndsTheProgramNext(const QString& message) { return message.startsWith(QLatin1String("The X11 connection broke")); }

bool DisplayGone(QtMsgType type, const QString& message) {
  return EndsTheProgramNext(message) ||
         (type == QtWarningMsg && (XConnectionBroken() || OwnConnectionClosedByTheServer()));
}

// What the toolkit says while it starts waits until it has started: a start that fails (its
// display going or stopping meanwhile) is told in one line, without the toolkit's lines about
// each step the failure cut short.
struct HeldNotice {
  QtMsgType type;
  QByteArray file, function, category;
  int line;
  QString message;
};
std::mutex heldLock;
std::vector<HeldNotice> held;

bool HoldBack(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  std::lock_guard lock(heldLock);
  if (!ToolkitStarting()) return false;
  held.push_back({type, context.file, context.function, context.category, context.line, message});
  return true;
}

// What the toolkit says of an X display it could not open while it starts, before the fatal
// error that the program's one line tells.
bool NoDisplayAtStart(QtMsgType type, const QString& message) {
  return type == QtWarningMsg && ToolkitStarting() &&
         (message.startsWith(QLatin1String("could not connect to display")) ||
          message.startsWith(QLatin1String("Could not load the Qt platform plugin")));
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (Harmless(type, message) || NoDisplayAtStart(type, message)) return;
  if (DisplayGone(type, message)) {
    // The window thread closing without its windows has the news already; but a call of that
    // close which met the broken connection does not return from the toolkit's end.
    if (ClosingWithoutWindowsHere() && !EndsTheProgramNext(message)) return;
    EndAsTheDisplayWent();
  }
  if (type == QtFatalMsg) EndOnFatalToolkitError(message.toStdString());
  if (passOn && !HoldBack(type, context, message)) passOn(type, context, message);
}

}  // namespace

void TellToolkitNoticesHeldBack() {
  std::vector<HeldNotice> notices;
  {
    std::lock_guard lock(heldLock);
    notices.swap(held);
  }
  for (const HeldNotice& notice : notices) {
    const QMessageLogContext context(notice.file.isNull() ? nullptr : notice.file.constData(), notice.line,
                                     notice.function.isNull() ? nullptr : notice.function.constData(),
                                     notice.category.isNull() ? nullptr : notice.category.constData());
    if (passOn) passOn(notice.type, context, notice.message);
  }
}

void KeepHarmlessToolkitNoticesOffTheConsole() {
  const QtMessageHandler before = qInstallMessageHandler(Filter);
  if (before != Filter) passOn = before;
}

}  // namespace platform::ui::detail

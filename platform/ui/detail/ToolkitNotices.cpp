#include "platform/ui/detail/ToolkitNotices.h"

#include "platform/ui/detail/EndingPaths.h"
#include "platform/ui/detail/XConnection.h"

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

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
bool DisplayGone(QtMsgType type, const QString& message) {
  return message.startsWith(QLatin1String("The X11 connection broke")) || (type == QtWarningMsg && XConnectionBroken());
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
    if (ClosingWithoutWindowsHere()) return;
    EndAsTheDisplayWent();
  }
  if (type == QtFatalMsg) EndOnFatalToolkitError(message.toStdString());
  if (passOn) passOn(type, context, message);
}

}  // namespace

void KeepHarmlessToolkitNoticesOffTheConsole() {
  const QtMessageHandler before = qInstallMessageHandler(Filter);
  if (before != Filter) passOn = before;
}

}  // namespace platform::ui::detail

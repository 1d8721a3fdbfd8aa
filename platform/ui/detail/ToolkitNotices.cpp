#include "platform/ui/detail/ToolkitNotices.h"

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

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (Harmless(type, message)) return;
  if (passOn) passOn(type, context, message);
}

}  // namespace

void KeepHarmlessToolkitNoticesOffTheConsole() {
  const QtMessageHandler before = qInstallMessageHandler(Filter);
  if (before != Filter) passOn = before;
}

}  // namespace platform::ui::detail

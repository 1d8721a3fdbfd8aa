// The toolkit's messages on the console of a program of the suite: the notices that give the
// user nothing to act on stay off it (those of the offscreen platform as the toolkit itself
// words them among them), and every other message gets through as it was.

#include "platform/ui/detail/ToolkitNotices.h"
#include "platform/ui/testing/UiTest.h"

#include <QMessageLogger>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace toolkit_notices_test {
namespace {

// Takes the messages the console would get, and leaves the console's handler as it was.
class ConsoleSeen {
 public:
  ConsoleSeen() {
    seen_ = this;
    previous_ = qInstallMessageHandler(&ConsoleSeen::Note);
  }
  ~ConsoleSeen() {
    qInstallMessageHandler(previous_);
    seen_ = nullptr;
  }
  QStringList lines;

 private:
  static void Note(QtMsgType, const QMessageLogContext&, const QString& message) { seen_->lines << message; }
  static inline ConsoleSeen* seen_ = nullptr;
  QtMessageHandler previous_ = nullptr;
};

TEST(ToolkitNotices, OnlyNoticesThatGiveNothingToActOnStayOffTheConsole) {
  struct Case {
    QtMsgType type;
    const char* text;
    bool shown;
  };
  const Case cases[] = {
      {QtWarningMsg, "This plugin does not support propagateSizeHints()", false},
      {QtWarningMsg, "This plugin does not support raise()", false},
      {QtWarningMsg, "This plugin does not support setParent!", false},
      {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-someone'", false},
      {QtWarningMsg, "QStandardPaths: wrong permissions on runtime directory /tmp/x, 0755 instead of 0700", true},
      {QtWarningMsg, "This plugin does not support grabbing the keyboard", true},
      {QtWarningMsg, "qt.qpa.xcb: X server does not support XInput 2", true},
      {QtCriticalMsg, "This plugin does not support raise()", true},
      {QtInfoMsg, "This plugin does not support setParent!", true},
  };
  ConsoleSeen console;
  platform::ui::detail::KeepHarmlessToolkitNoticesOffTheConsole();
  platform::ui::detail::KeepHarmlessToolkitNoticesOffTheConsole();  // once is once
  for (const Case& message : cases) {
    console.lines.clear();
    const QMessageLogger logger;
    switch (message.type) {
      case QtCriticalMsg:
        logger.critical("%s", message.text);
        break;
      case QtInfoMsg:
        logger.info("%s", message.text);
        break;
      default:
        logger.warning("%s", message.text);
        break;
    }
    EXPECT_EQ(console.lines.size(), message.shown ? 1 : 0) << message.text;
  }
}

// As the offscreen platform words them: a window of fixed size, raised, and one put into
// another as a native window.
TEST(ToolkitNotices, TheOffscreenPlatformsOwnNoticesStayOffTheConsole) {
  platform::ui::testing::TestApplication();
  auto ask = [] {
    QWidget window;
    window.show();
    window.setFixedSize(120, 80);
    window.raise();
    QWidget holder;
    holder.show();
    auto* native = new QWidget;
    native->winId();
    native->setParent(&holder);
    native->show();
  };
  {
    ConsoleSeen console;
    ask();
    for (const char* notice : {"This plugin does not support propagateSizeHints()",
                               "This plugin does not support raise()", "This plugin does not support setParent!"})
      ASSERT_TRUE(console.lines.contains(notice)) << "the platform did not say: " << notice;
  }
  ConsoleSeen console;
  platform::ui::detail::KeepHarmlessToolkitNoticesOffTheConsole();
  ask();
  EXPECT_TRUE(console.lines.isEmpty()) << console.lines.join("\n").toStdString();
}

}  // namespace
}  // namespace toolkit_notices_test

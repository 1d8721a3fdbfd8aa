// The layout probe: a plugin of the toolkit that a test loads into the real programs it starts
// (ProgramLayouts.h sets the environment that loads it), so that a program run whole tells
// where its windows' widgets lie, as WidgetLayout.h reads them, and shows how its windows
// look. It looks for a request in the probe's folder ten times a second and writes its
// answer beside it, once: the layout last, once the pictures are there.

#include "platform/ui/testing/WidgetLayout.h"

#include <QDir>
#include <QFile>
#include <QGenericPlugin>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

class Probe : public QObject {
 public:
  explicit Probe(const QString& folder) : folder_(folder) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { Look(); });
    timer->start(100);
  }

 private:
  QString Path(const QString& name) const { return QDir(folder_).filePath(QString::number(getpid()) + "." + name); }

  void Look() {
    QFile ask(Path("ask"));
    if (!ask.open(QIODevice::ReadOnly)) return;
    const QString request = QString::fromUtf8(ask.readAll()).trimmed();
    ask.remove();
    // A request asked again (the test heard nothing for a while) that has its answer already
    // is not answered anew: rewriting the pictures would truncate the ones the test may be
    // copying, and they would no longer be those of the layout it read.
    if (request.isEmpty() || QFile::exists(Path(request + ".layout"))) return;
    const std::vector<QWidget*> shown = platform::ui::testing::ShownWindows();
    std::vector<platform::ui::testing::LaidOutWindow> layouts;
    for (size_t k = 0; k < shown.size(); ++k) {
      layouts.push_back(platform::ui::testing::LayoutOf(shown[k]));
      shown[k]->grab().save(Path(request + "." + QString::number(k) + ".png"), "PNG");
    }
    QFile answer(Path(request + ".tmp"));
    if (!answer.open(QIODevice::WriteOnly)) return;
    answer.write(QByteArray::fromStdString(platform::ui::testing::Serialize(layouts)));
    answer.close();
    QFile::rename(answer.fileName(), Path(request + ".layout"));
  }

  QString folder_;
};

}  // namespace

class LayoutProbePlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "LayoutProbe.json")
 public:
  QObject* create(const QString& key, const QString&) override {
    const QString folder = qEnvironmentVariable("VELTRANE_LAYOUT_PROBE");
    if (key.compare("veltranelayoutprobe", Qt::CaseInsensitive) != 0 || folder.isEmpty()) return nullptr;
    return new Probe(folder);
  }
};

#include "LayoutProbe.moc"

// The start-up benchmark's baseline: a Qt program that shows one empty window and waits.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Empty");
  window.resize(640, 480);
  window.show();
  return app.exec();
}

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Tegul");
  window.resize(1440, 900);
  window.show();
  return app.exec();
}

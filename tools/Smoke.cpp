/*
 * Opens a Qt application showing one "Tavrix" label window until it closes.
 */
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("Tavrix"));
  label.resize(320, 120);
  label.show();
  return app.exec();
}

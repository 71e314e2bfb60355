#include "mainwindow/mainscreen.h"

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Quenlark DWQ"));
  resize(1024, 720);
}

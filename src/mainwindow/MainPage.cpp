#include "mainwindow/MainPage.h"

#include "model/ModelStrings.h"

#include <QLabel>
#include <QVBoxLayout>

TPagePlaceholder::TPagePlaceholder(TFormMain* AMain, QWidget* parent) : TMainPage(AMain, parent) {
  auto* layout = new QVBoxLayout(this);
  FLabel = new QLabel(this);
  FLabel->setAlignment(Qt::AlignCenter);
  FLabel->setWordWrap(true);
  layout->addWidget(FLabel);
  Retranslate();
}

void TPagePlaceholder::Retranslate() {
  FLabel->setText(InterfaceText("Diese Seite ist in dieser Version noch nicht verfügbar.",
                                "This page is not available in this version yet."));
}

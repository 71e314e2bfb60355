/*
 * Gives the main window's pages their shared behaviour. User handlers run through the window's
 * error guard when a window exists. A test page takes the window's status list, change mark and
 * active test when it is shown. A placeholder page shows one centred, wrapped notice.
 * Measured-data charts get one common axis set-up.
 */
#include "mainwindow/MainPage.h"

#include "graphics/VomkAxis.h"
#include "graphics/VomkChart.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"

#include <QLabel>
#include <QVBoxLayout>

void TMainPage::Guarded(const std::function<void()>& AHandler) {
  // A page on its own (a benchmark) has no window to tell.
  if (FMain)
    FMain->Guarded(AHandler);
  else
    AHandler();
}

void TTestPage::PageShown() {
  // A page built without a window keeps its test, status list and change hook as they were.
  if (!FMain) return;
  StatusList = FMain->StatusList();
  // The hook captures this page and FMain, so each showing replaces the previous hook.
  OnChanged = [this] { FMain->SetChanged(); };
  // Without a project the page keeps no test.
  SetTest(FMain->Project() ? dynamic_cast<TDWQ*>(FMain->Project()->ActiveTest) : nullptr);
}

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

// The margins of 200 are the 20 mm the header names, so the chart takes its margins in tenths of a
// millimetre.
void InitDataChartAxes(TVomkChart* AChart) {
  AChart->TopAxis()->SetVisible(false);
  TVomkAxis* b = AChart->BottomAxis();
  b->CaptionFont().SetSize(9);
  b->SetShowCaption(true);
  b->SetLabelFormat(QStringLiteral("0.####"));
  b->SetSegmentCount(5);
  b->Font().SetSize(8);
  TVomkAxis* l = AChart->LeftAxis();
  l->SetInvert(true);
  l->SetShowCaption(true);
  l->SetLabelFormat(QStringLiteral("0.###"));
  l->SetSegmentCount(5);
  l->CaptionFont().SetSize(9);
  l->Font().SetSize(8);
  AChart->SetMarginBottom(200);
  AChart->SetMarginLeft(200);
}

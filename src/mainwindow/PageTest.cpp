/*
 * Shows and edits the project's header data, the active test's name, start, units and borehole,
 * and draws the probe type. SetProjectFields, SetTestControls and SetBoreholeControls fill the
 * fields from the model under a TFillGuard, so filling never triggers the write-back handlers that
 * the constructor connects. Those handlers write each user edit into the model and call
 * SetChanged. Borehole lengths are held in metres and shown in the test's units: Unit_L for radii
 * and wall thicknesses, Unit_LMap for depths, lengths and positions, both through FromMetres and
 * ToMetres. A unit change either converts the stored values or only relabels them, then refills
 * the borehole fields. A Zorv test hides the probe-specific fields and swaps the visible pages.
 */
#include "mainwindow/PageTest.h"

#include "dialogs/DlgBoreholeProp.h"
#include "dialogs/NumberEdit.h"
#include "mainwindow/DataGrid.h"
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/mainscreen.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "model/Units.h"
#include "model/ZorvObj.h"
#include "platform/core/DateUtils.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/ui/DatePickers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Blocks the signals of every child control while the page is filled.
class TFillGuard {
public:
  explicit TFillGuard(QWidget* APage) {
    // Each QSignalBlocker restores its widget's previous blocking state when the guard is
    // destroyed, at the end of the fill.
    for (QWidget* w : APage->findChildren<QWidget*>()) FBlockers.emplace_back(w);
  }

private:
  std::vector<QSignalBlocker> FBlockers;
};

// Metres shown in a unit; a unit that does not convert shows the number empty.
double FromMetres(double v, TConvType unit) {
  // NaN passes through unchanged, so an empty field stays empty after conversion.
  if (IsNaN(v)) return v;
  try {
    return Convert(v, ctMeter, unit);
  } catch (const EDwqError&) {
    return NaN;
  }
}
double ToMetres(double v, TConvType unit) {
  if (IsNaN(v)) return v;
  try {
    return Convert(v, unit, ctMeter);
  } catch (const EDwqError&) {
    return NaN;
  }
}

// The unit is stored as an int in the item data, and ItemUnit reads it back from the current item.
void AddUnit(QComboBox* c, const QString& text, TConvType unit) { c->addItem(text, QVariant::fromValue(int(unit))); }

TConvType ItemUnit(const QComboBox* c) { return TConvType(c->currentData().toInt()); }

// The probe drawings: a U-tube or a coaxial probe in a borehole.
QPixmap ProbeDrawing(bool coax, int w, int h) {
  QPixmap pm(w, h);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The borehole is the middle 40 % of the width with 4 pixels free above and below; on a 16 × 32
  // icon it spans x 4.8 to 11.2.
  const QRectF hole(w * 0.3, 4, w * 0.4, h - 8);
  p.setPen(QPen(QColor(110, 90, 60), 1));
  p.setBrush(QColor(220, 205, 170));
  p.drawRoundedRect(hole, 6, 6);
  // Coaxial: an outer tube drawn as a blue rectangle and an inner pipe as a red line down the
  // middle.
  if (coax) {
    p.setPen(QPen(QColor(30, 60, 160), 3));
    p.drawRect(QRectF(hole.left() + hole.width() * 0.2, 0, hole.width() * 0.6, h - 14));
    p.setPen(QPen(QColor(200, 40, 40), 3));
    p.drawLine(QPointF(w / 2.0, 0), QPointF(w / 2.0, h - 20));
  } else {
    // U-tube: down the left quarter line, a curve through the bottom middle, and back up the
    // right.
    QPainterPath u;
    const double l = hole.left() + hole.width() * 0.25, r = hole.right() - hole.width() * 0.25;
    u.moveTo(l, 0);
    u.lineTo(l, h - 24);
    u.quadTo(w / 2.0, h - 4, r, h - 24);
    u.lineTo(r, 0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 60, 160), 3));
    p.drawPath(u);
  }
  return pm;
}
}  // namespace

TPageTest::TPageTest(TFormMain* AMain, QWidget* parent) : TMainPage(AMain, parent) {
  // The whole form sits in a scroll area, so small windows scroll rather than squeeze the fields.
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* body = new QWidget(scroll);
  scroll->setWidget(body);
  auto* grid = new QGridLayout(body);
  LblPageCaption = new QLabel(body);
  QFont f = LblPageCaption->font();
  f.setPointSizeF(f.pointSizeF() * 1.4);
  f.setBold(true);
  LblPageCaption->setFont(f);
  grid->addWidget(LblPageCaption, 0, 0, 1, 2);

  // The lambda returns the group's form and hands the new group box back through the reference
  // argument.
  const auto newForm = [body](QGroupBox*& box) {
    box = new QGroupBox(body);
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
  };
  const auto addEdit = [](QFormLayout* form, QLabel*& label, QLineEdit*& edit) {
    label = new QLabel(form->parentWidget());
    edit = new QLineEdit(form->parentWidget());
    label->setBuddy(edit);
    form->addRow(label, edit);
  };
  const auto addCombo = [](QFormLayout* form, QLabel*& label, QComboBox*& combo) {
    label = new QLabel(form->parentWidget());
    combo = new QComboBox(form->parentWidget());
    label->setBuddy(combo);
    form->addRow(label, combo);
  };

  QFormLayout* fp = newForm(GroupProject);
  addEdit(fp, LblProjectname, EditProjectname);
  addEdit(fp, LblProjectNo, EditProjectNo);
  addEdit(fp, LblClient, EditProjectClient);
  addEdit(fp, LblLocation, EditProjectLocation);

  QFormLayout* ft = newForm(GroupTest);
  addEdit(ft, LblPTName, EditPTName);
  LblStart = new QLabel(GroupTest);
  DateTimeStart = new QDateTimeEdit(GroupTest);
  DateTimeStart->setCalendarPopup(true);
  LblStart->setBuddy(DateTimeStart);
  ft->addRow(LblStart, DateTimeStart);
  addEdit(ft, LblPerformed, EditPTPerformed);
  addEdit(ft, LblTimeFrame, EditDWQZeitraum);
  addEdit(ft, LblTestUser, EditTestUser);

  QFormLayout* fu = newForm(GroupUnits);
  addCombo(fu, LblLengthMap, ComboBoxLengthMap);
  addCombo(fu, LblTime, ComboBoxTime);
  addCombo(fu, LblTrans, ComboBoxTrans);
  addCombo(fu, LblLength, ComboBoxLength);
  addCombo(fu, LblPower, ComboBoxPower);
  addCombo(fu, LblFlow, ComboBoxFlow);
  CBoxConvertUnits = new QCheckBox(GroupUnits);
  // Converting existing values on a unit change is the default.
  CBoxConvertUnits->setChecked(true);
  fu->addRow(QString(), CBoxConvertUnits);
  FillLengthUnits(ComboBoxLengthMap);
  FillLengthUnits(ComboBoxLength);
  FillTimeUnits(ComboBoxTime);
  FillPowerUnits(ComboBoxPower);
  FillTemperatureUnits(ComboBoxTrans);
  FillFlowUnits(ComboBoxFlow);

  GroupBorehole = new QGroupBox(body);
  auto* bh = new QHBoxLayout(GroupBorehole);
  auto* fb = new QFormLayout;
  fb->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  bh->addLayout(fb, 1);
  addEdit(fb, LblBoreholeName, EditBoreholeName);
  addEdit(fb, LblRadius, EditBoreholeRadius);
  addEdit(fb, LblDepth, EditBoreholeDepth);
  addEdit(fb, LblCasingLength, EditCasingLength);
  addCombo(fb, LblTubeType, ComboTubeType);
  addEdit(fb, LblCasingDiameter, EditCasingDiameter);
  addEdit(fb, LblCasingThickness, EditCasingThickness);
  addEdit(fb, LblCoreDiameter, EditCoreTubeDiameter);
  addEdit(fb, LblCoreWall, EditCoreTubeWall);
  addCombo(fb, LblFluid, ComboFluid);
  auto* buttons = new QHBoxLayout;
  BtnSelectBorehole = new QPushButton(GroupBorehole);
  BtnBoreholeDetails = new QPushButton(GroupBorehole);
  buttons->addWidget(BtnSelectBorehole);
  buttons->addWidget(BtnBoreholeDetails);
  fb->addRow(buttons);
  auto* right = new QVBoxLayout;
  ProbePicture = new QLabel(GroupBorehole);
  ProbePicture->setFixedSize(90, 200);
  right->addWidget(ProbePicture, 0, Qt::AlignHCenter);
  right->addStretch();
  bh->addLayout(right);
  // Three tube types; the first two share the U-tube drawing, and their texts are set in
  // Retranslate.
  for (int i = 0; i < 3; ++i) ComboTubeType->addItem(QString());
  ComboTubeType->setItemIcon(0, QIcon(ProbeDrawing(false, 16, 32)));
  ComboTubeType->setItemIcon(1, QIcon(ProbeDrawing(false, 16, 32)));
  ComboTubeType->setItemIcon(2, QIcon(ProbeDrawing(true, 16, 32)));
  // Five fluids; the item index is cast straight to TFluid, so the order of the texts in
  // Retranslate has to follow that enum.
  for (int i = 0; i < 5; ++i) ComboFluid->addItem(QString());

  LoggerDropZone = new QLabel(body);
  LoggerDropZone->setAlignment(Qt::AlignCenter);
  LoggerDropZone->setWordWrap(true);
  LoggerDropZone->setFrameShape(QFrame::StyledPanel);
  LoggerDropZone->setMinimumHeight(48);

  grid->addWidget(GroupProject, 1, 0);
  grid->addWidget(GroupTest, 2, 0);
  grid->addWidget(GroupUnits, 3, 0);
  grid->addWidget(GroupBorehole, 1, 1, 2, 1);
  grid->addWidget(LoggerDropZone, 3, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);

  // Write-back of the user's edits.
  const auto project = [this] { return FMain->Project(); };
  OnEdited(EditProjectname, [project](const QString& s) { project()->Name = s; });
  OnEdited(EditProjectNo, [project](const QString& s) { project()->ProjectNo = s; });
  OnEdited(EditProjectClient, [project](const QString& s) { project()->Client = s; });
  OnEdited(EditProjectLocation, [project](const QString& s) { project()->Location = s; });
  OnEdited(EditPTName, [this](const QString& s) {
    TTest* t = ActiveTest();
    if (!t) return;
    t->Name = s;
    // Only the test list follows: refilling the page would put the text back
    // into the field being typed in and move its cursor.
    FMain->UpdateTestItem(t);
  });
  OnEdited(EditPTPerformed, [this](const QString& s) {
    if (TTest* t = ActiveTest()) t->PerformedBy = s;
  });
  OnEdited(EditTestUser, [this](const QString& s) {
    if (TTest* t = ActiveTest()) t->StrUser = s;
  });
  OnEdited(EditDWQZeitraum, [this](const QString& s) {
    if (TDWQ* t = ActiveDWQ()) t->TimeFrame = s;
  });
  connect(DateTimeStart, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& dt) {
    TTest* t = ActiveTest();
    if (!t) return;
    // The start is stored as an OLE date and marks the project changed on every change.
    t->Date = DateTimeToOle(dt);
    FMain->SetChanged();
  });
  OnEdited(EditBoreholeName, [this](const QString& s) {
    if (TBorehole* b = ActiveBorehole()) b->Name = s;
  });
  // The unit is read at the time of the edit, so a later unit change is honoured without
  // reconnecting.
  const auto len = [this] { return ActiveTest()->Unit_L; };
  const auto map = [this] { return ActiveTest()->Unit_LMap; };
  OnBoreholeEdited(EditBoreholeRadius, LblRadius, [](TBorehole& b) -> double& { return b.BoringRadius; }, len);
  OnBoreholeEdited(EditBoreholeDepth, LblDepth, [](TBorehole& b) -> double& { return b.Depth; }, map);
  OnBoreholeEdited(EditCasingLength, LblCasingLength, [](TBorehole& b) -> double& { return b.CasingLength; }, map);
  // The model holds the radius and the field shows the diameter, hence the factor 2.
  OnBoreholeEdited(EditCasingDiameter, LblCasingDiameter, [](TBorehole& b) -> double& { return b.CasingRadius; },
                   len, 2);
  OnBoreholeEdited(EditCasingThickness, LblCasingThickness,
                   [](TBorehole& b) -> double& { return b.CasingThickness; }, len);
  OnBoreholeEdited(EditCoreTubeDiameter, LblCoreDiameter, [](TBorehole& b) -> double& { return b.CoreTubeRadius; },
                   len, 2);
  OnBoreholeEdited(EditCoreTubeWall, LblCoreWall, [](TBorehole& b) -> double& { return b.CoreTubeWallThickness; },
                   len);
  // activated fires only on a user choice, not on setCurrentIndex during filling.
  connect(ComboFluid, &QComboBox::activated, this, [this](int i) {
    if (TDWQ* t = ActiveDWQ(); t && i >= 0) {
      t->Fluid = TFluid(i);
      FMain->SetChanged();
    }
  });
  connect(ComboTubeType, &QComboBox::activated, this, [this](int i) {
    if (TBorehole* b = ActiveBorehole(); b && i >= 0) {
      b->TubeType = TTubeType(i);
      FMain->SetChanged();
      SetTubeTypeControls();
    }
  });
  // All six unit combos go to UnitChanged, which tells them apart by pointer.
  for (QComboBox* c : {ComboBoxLengthMap, ComboBoxTime, ComboBoxTrans, ComboBoxLength, ComboBoxPower, ComboBoxFlow})
    connect(c, &QComboBox::activated, this, [this, c] { UnitChanged(c); });
  connect(BtnSelectBorehole, &QPushButton::clicked, this, [this] { BtnSelectBoreholeClick(); });
  connect(BtnBoreholeDetails, &QPushButton::clicked, this, [this] { BtnBoreholeDetailsClick(); });
  Retranslate();
}

void TPageTest::OnEdited(QLineEdit* AEdit, const std::function<void(const QString&)>& AWrite) {
  // textEdited fires only on typing, not on setText. Without a project the edit is dropped; a
  // write that throws shows the error and does not mark the project changed.
  connect(AEdit, &QLineEdit::textEdited, this, [this, AWrite](const QString& s) {
    if (!FMain->Project()) return;
    try {
      AWrite(s);
      FMain->SetChanged();
    } catch (const std::exception& e) {
      Prompts().MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
  });
}

void TPageTest::OnBoreholeEdited(QLineEdit* AEdit, QLabel* ALabel, const std::function<double&(TBorehole&)>& AField,
                                 const std::function<TConvType()>& AUnit, double AShownFactor) {
  // Example with factor 2 and Unit_L in mm: a radius of 0.0635 m shows as 127 mm. Typing 127
  // stores 0.127 m / 2 = 0.0635 m.
  TNumberEditLink link;
  link.FieldName = [ALabel] { return ALabel->text(); };
  // The link is active only while the active test has a borehole, so Stored and Write always find
  // one.
  link.Active = [this] { return ActiveBorehole() != nullptr; };
  link.Stored = [this, AField, AUnit, AShownFactor] {
    return FromMetres(AField(*ActiveBorehole()) * AShownFactor, AUnit());
  };
  link.Write = [this, AField, AUnit, AShownFactor](double v) {
    AField(*ActiveBorehole()) = ToMetres(v, AUnit()) / AShownFactor;
    FMain->SetChanged();
  };
  link.Format = [](double v) { return FormatValue(v); };
  ConnectNumberEdit(AEdit, std::move(link));
}

double TPageTest::ReadNumber(const QLineEdit* AEdit) const { return StrToFloatOrNaN(AEdit->text()); }

TTest* TPageTest::ActiveTest() const { return FMain->Project() ? FMain->Project()->ActiveTest : nullptr; }
// Null when the active test is not a TDWQ.
TDWQ* TPageTest::ActiveDWQ() const { return dynamic_cast<TDWQ*>(ActiveTest()); }
TBorehole* TPageTest::ActiveBorehole() const {
  TDWQ* t = ActiveDWQ();
  return t ? t->TestBorehole() : nullptr;
}

bool TPageTest::CanLeave() {
  TTest* t = ActiveTest();
  // The page can be left with no test, or with a test that has a borehole; otherwise the user is
  // told and stays.
  if (!t || ActiveBorehole()) return true;
  Prompts().MessageDlg(InterfaceText("Bitte wählen Sie zuerst eine Sonde für den Versuch aus!",
                                     "Please choose a borehole for the test first!"),
                       mtInformation, mbOK);
  return false;
}

// ---------------------------------------------------------------- units

void TPageTest::FillLengthUnits(QComboBox* c) {
  c->clear();
  for (TConvType u : {ctMeter, ctCentimeter, ctMillimeter, ctFoot, ctInch, ctYard})
    AddUnit(c, LengthUnitAbbreviation(ConvTypeToDescription(u)), u);
}

void TPageTest::FillTimeUnits(QComboBox* c) {
  c->clear();
  for (TConvType u : {ctSecond, ctMinute, ctHour, ctDay}) AddUnit(c, TimeUnitAbbreviation(ConvTypeToDescription(u)), u);
}

void TPageTest::FillPowerUnits(QComboBox* c) {
  c->clear();
  for (TConvType u : {ctWatt, ctKilowatt}) AddUnit(c, ConvTypeToDescription(u), u);
}

void TPageTest::FillTemperatureUnits(QComboBox* c) {
  c->clear();
  AddUnit(c, QStringLiteral("°C"), ctCelsius);
  AddUnit(c, QStringLiteral("K"), ctKelvin);
}

void TPageTest::FillFlowUnits(QComboBox* c) {
  c->clear();
  for (TConvType u : GetConvTypes(cfFlow)) AddUnit(c, ConvTypeToDescription(u), u);
}

void TPageTest::SelectUnitItem(QComboBox* c, TConvType AUnit) {
  // A unit missing from the list leaves the selection as it was; signals are blocked so selecting
  // does not count as a user change.
  const int i = c->findData(QVariant::fromValue(int(AUnit)));
  if (i >= 0) {
    const QSignalBlocker b(c);
    c->setCurrentIndex(i);
  }
}

QString TPageTest::TestLengthStr() const { return ActiveTest() ? ActiveTest()->StrLength() : QString(); }
QString TPageTest::TestLengthMapStr() const { return ActiveTest() ? ActiveTest()->StrLengthMap() : QString(); }
QString TPageTest::TestTimeStr() const { return ActiveTest() ? ActiveTest()->StrTime() : QString(); }
QString TPageTest::TestPowerStr() const { return ActiveDWQ() ? ActiveDWQ()->StrPower() : QString(); }
QString TPageTest::TestTemperatureStr() const { return ActiveDWQ() ? ActiveDWQ()->StrTemperature() : QString(); }
QString TPageTest::TestFlowStr() const {
  return ActiveTest() ? ConvTypeToDescription(ActiveTest()->Unit_Dis) : QString();
}

void TPageTest::UnitChanged(QComboBox* c) {
  TTest* t = ActiveTest();
  TDWQ* d = ActiveDWQ();
  if (!t) return;
  const TConvType u = ItemUnit(c);
  const bool convert = CBoxConvertUnits->isChecked();
  TProject* p = FMain->Project();
  if (c == ComboBoxTime) {
    // The void cast gives both branches of the conditional the same type.
    convert ? t->ConvertTime(u) : void(t->Unit_T = u);
  } else if (c == ComboBoxFlow) {
    convert ? t->ConvertDischarge(u) : void(t->Unit_Dis = u);
  } else if (c == ComboBoxPower && d) {
    convert ? d->ConvertPower(u) : void(d->Unit_Power = u);
  } else if (c == ComboBoxTrans && d) {
    convert ? d->ConvertTemperature(u) : void(d->Unit_Temperature = u);
  } else if (c == ComboBoxLength) {
    // Without converting, the project gets the size of one new unit in the old unit (metres to
    // centimetres: 0.01) and the test only takes the new unit.
    if (convert) {
      t->ConvertLength(u);
    } else {
      p->ChangeLengthUnit(Convert(1, u, t->Unit_L));
      t->Unit_L = u;
    }
  } else if (c == ComboBoxLengthMap) {
    if (convert) {
      t->ConvertLengthMap(u);
    } else {
      p->ChangeLengthMapUnit(Convert(1, u, t->Unit_LMap));
      t->Unit_LMap = u;
    }
  }
  FMain->SetChanged();
  // Borehole fields and their labels show the new unit.
  SetBoreholeControls();
  // The analyses of the test hold their values in its length units.
  if (c == ComboBoxLength || c == ComboBoxLengthMap) FMain->PageAnalysis()->SetAnalysisList();
}

// ---------------------------------------------------------------- refresh

void TPageTest::SetProjectFields() {
  TFillGuard guard(this);
  TProject* p = FMain->Project();
  // Without a project all four fields are emptied.
  EditProjectname->setText(p ? p->Name : QString());
  EditProjectNo->setText(p ? p->ProjectNo : QString());
  EditProjectClient->setText(p ? p->Client : QString());
  EditProjectLocation->setText(p ? p->Location : QString());
}

void TPageTest::SetTestControls() {
  TTest* t = ActiveTest();
  if (!t) return;
  TDWQ* d = ActiveDWQ();
  // A Zorv test shows its own temperature page instead of the discharge and temperature pages; the
  // heat page is shown for every test.
  const bool zorv = FMain->Project()->ActiveZorv() != nullptr;
  FMain->SetPageVisible(pgZorvTemperature, zorv);
  FMain->SetPageVisible(pgDischarge, !zorv);
  FMain->SetPageVisible(pgTemperature, !zorv);
  FMain->SetPageVisible(pgHeat, true);
  // Texts depend on the test kind, so they are set before the fields are filled.
  Retranslate();
  {
    TFillGuard guard(this);
    EditPTName->setText(t->Name);
    EditTestUser->setText(t->StrUser);
    EditPTPerformed->setText(t->PerformedBy);
    DateTimeStart->setDateTime(OleToDateTime(t->Date));
    EditDWQZeitraum->setText(d ? d->TimeFrame : QString());
    SelectUnitItem(ComboBoxLengthMap, t->Unit_LMap);
    SelectUnitItem(ComboBoxTime, t->Unit_T);
    SelectUnitItem(ComboBoxLength, t->Unit_L);
    SelectUnitItem(ComboBoxFlow, t->Unit_Dis);
    if (d) {
      SelectUnitItem(ComboBoxPower, d->Unit_Power);
      SelectUnitItem(ComboBoxTrans, d->Unit_Temperature);
    }
  }
  SetBoreholeControls();
}

void TPageTest::SetBoreholeControls() {
  TTest* t = ActiveTest();
  if (!t) return;
  TFillGuard guard(this);
  const bool zorv = FMain->Project()->ActiveZorv() != nullptr;
  // A Zorv test hides tube, casing, core tube, fluid, the probe drawing and the drop zone.
  for (QWidget* w : std::initializer_list<QWidget*>{ComboTubeType, LblTubeType, EditCasingDiameter, LblCasingDiameter,
                                                    EditCasingThickness, LblCasingThickness, EditCoreTubeDiameter,
                                                    LblCoreDiameter, EditCoreTubeWall, LblCoreWall, ComboFluid,
                                                    LblFluid, ProbePicture, LoggerDropZone})
    w->setVisible(!zorv);
  SetBoreholeTexts(zorv);
  // Labels carry the units, for example " [m]" for metres.
  const QString l = QStringLiteral(" [%1]").arg(t->StrLength());
  const QString lm = QStringLiteral(" [%1]").arg(t->StrLengthMap());
  LblRadius->setText(QStringLiteral("r") + l);
  LblDepth->setText(QStringLiteral("h") + lm);
  LblCasingLength->setText(QStringLiteral("L") + lm);
  LblCasingDiameter->setText(QStringLiteral("d") + l);
  LblCasingThickness->setText(QStringLiteral("s") + l);
  TBorehole* b = ActiveBorehole();
  BtnBoreholeDetails->setEnabled(b != nullptr);
  // Without a borehole the fields are emptied and only the name, radius and depth labels keep
  // meaning.
  if (!b) {
    for (QLineEdit* e : {EditBoreholeName, EditBoreholeRadius, EditBoreholeDepth, EditCasingLength,
                         EditCasingDiameter, EditCasingThickness, EditCoreTubeDiameter, EditCoreTubeWall})
      e->clear();
    return;
  }
  if (!zorv) {
    // The casing and core tube are held as radii and shown as diameters; a NaN radius shows an
    // empty field.
    const double cd = FromMetres(b->CasingRadius, t->Unit_L);
    EditCasingDiameter->setText(IsNaN(cd) ? QString() : FloatToStrG(2 * cd));
    EditCasingThickness->setText(FormatValue(FromMetres(b->CasingThickness, t->Unit_L)));
    const double ct = FromMetres(b->CoreTubeRadius, t->Unit_L);
    EditCoreTubeDiameter->setText(IsNaN(ct) ? QString() : FloatToStrG(2 * ct));
    EditCoreTubeWall->setText(FormatValue(FromMetres(b->CoreTubeWallThickness, t->Unit_L)));
    if (TDWQ* d = ActiveDWQ()) ComboFluid->setCurrentIndex(int(d->Fluid));
    ComboTubeType->setCurrentIndex(int(b->TubeType));
    SetTubeTypeControls();
  }
  EditBoreholeName->setText(b->Name);
  EditBoreholeRadius->setText(FormatValue(FromMetres(b->BoringRadius, t->Unit_L)));
  EditBoreholeDepth->setText(FormatValue(FromMetres(b->Depth, t->Unit_LMap)));
  EditCasingLength->setText(FormatValue(FromMetres(b->CasingLength, t->Unit_LMap)));
}

void TPageTest::SetTubeTypeControls() {
  TBorehole* b = ActiveBorehole();
  // Core tube sizes apply only to coaxial probes; the drawing fills the label at its fixed 90 ×
  // 200 size.
  const bool coax = b && b->TubeType == ttCoax;
  EditCoreTubeDiameter->setEnabled(coax);
  EditCoreTubeWall->setEnabled(coax);
  ProbePicture->setPixmap(ProbeDrawing(coax, ProbePicture->width(), ProbePicture->height()));
}

// ---------------------------------------------------------------- commands

void TPageTest::BoreholeUpdated() { SetBoreholeControls(); }

void TPageTest::BtnSelectBoreholeClick() {
  TProject* p = FMain->Project();
  if (!p || !ActiveTest()) return;
  // The hook is set before the boreholes are edited, so updates reported meanwhile refill this
  // page's borehole fields.
  p->EventUpdateBorehole = [this] { BoreholeUpdated(); };
  p->EditBoreholes();
  SetBoreholeControls();
  // The project is marked changed whatever the borehole editing did.
  FMain->SetChanged();
}

void TPageTest::BtnBoreholeDetailsClick() {
  TBorehole* b = ActiveBorehole();
  if (!b) return;
  // Position, altitude and benchmark are shown and read in the map length unit.
  const TConvType map = ActiveTest()->Unit_LMap;
  TFormBorehole dlg(FMain);
  dlg.LblBoreholeName->setText(b->Name);
  dlg.SetLengthUnit(ActiveTest()->StrLengthMap());
  dlg.EditX->setText(FormatValue(FromMetres(b->X, map)));
  dlg.EditY->setText(FormatValue(FromMetres(b->Y, map)));
  dlg.EditNN->setText(FormatValue(FromMetres(b->Altitude, map)));
  dlg.EditFP->setText(FormatValue(FromMetres(b->BenchmarkAlt, map)));
  dlg.EditMaterial->setText(b->FillMaterial);
  // Cancelling leaves the borehole untouched; after OK, text that is no number stores NaN.
  if (dlg.exec() != QDialog::Accepted) return;
  b->X = ToMetres(ReadNumber(dlg.EditX), map);
  b->Y = ToMetres(ReadNumber(dlg.EditY), map);
  b->Altitude = ToMetres(ReadNumber(dlg.EditNN), map);
  b->BenchmarkAlt = ToMetres(ReadNumber(dlg.EditFP), map);
  b->FillMaterial = dlg.EditMaterial->text();
  FMain->SetChanged();
}

// ---------------------------------------------------------------- texts

void TPageTest::SetBoreholeTexts(bool AZorv) {
  if (AZorv) {
    EditCasingLength->setPlaceholderText(
        InterfaceText("Heizdrahtlänge (erforderlich)", "Length of the heating cable (required)"));
    EditBoreholeRadius->setPlaceholderText(InterfaceText("Abstand Messkabel-Heizdraht (erforderlich)",
                                                         "Distance of sensor cable and heating cable (required)"));
    GroupBorehole->setTitle(InterfaceText("Bohrung", "Borehole"));
  } else {
    EditCasingLength->setPlaceholderText(InterfaceText("Sondenlänge (erforderlich)", "Heat exchanger length (required)"));
    EditBoreholeRadius->setPlaceholderText(
        InterfaceText("Radius der Bohrung (erforderlich)", "Radius of the borehole (required)"));
    GroupBorehole->setTitle(InterfaceText("Erdwärmesonde", "Borehole heat exchanger"));
  }
}

void TPageTest::Retranslate() {
  // Caption and required-field hints depend on whether the active test is a Zorv test.
  const bool zorv = FMain->Project() && FMain->Project()->ActiveZorv();
  LblPageCaption->setText(zorv ? QStringLiteral("Zorv") : QStringLiteral("Thermal Response Test"));
  GroupProject->setTitle(InterfaceText("Projekt", "Project"));
  GroupTest->setTitle(QStringLiteral("DWQ"));
  GroupUnits->setTitle(InterfaceText("Maßeinheiten", "Units"));
  // The empty required fields say what they want in the new language too.
  SetBoreholeTexts(zorv);
  LblProjectname->setText(InterfaceText("Bezeichnung", "Name"));
  LblProjectNo->setText(InterfaceText("Projekt-Nr.", "Project no."));
  LblClient->setText(InterfaceText("Auftraggeber", "Client"));
  LblLocation->setText(InterfaceText("Ort", "Location"));
  LblStart->setText(InterfaceText("Versuchsbeginn", "Start of test"));
  ShowInInterfaceLocale(DateTimeStart, true);
  DateTimeStart->setToolTip(InterfaceText("Alle anderen Zeiten werden als Zeit seit Versuchsbeginn eingegeben!",
                                          "All other times are entered as time since the start of the test!"));
  LblPTName->setText(InterfaceText("Bezeichnung", "Name"));
  LblPerformed->setText(InterfaceText("Ausgeführt von", "Performed by"));
  LblTimeFrame->setText(InterfaceText("Zeitraum", "Period"));
  // The user field takes the caption of TestField when it has one.
  LblTestUser->setText(TestField && !TestField->Caption.isEmpty() ? TestField->Caption
                                                                  : InterfaceText("Benutzerdefiniert", "User defined"));
  LblLengthMap->setText(InterfaceText("Länge", "Length"));
  ComboBoxLengthMap->setToolTip(InterfaceText("für Länge und Lage der Sonde",
                                             "for the length and position of the borehole heat exchanger"));
  LblTime->setText(InterfaceText("Zeit", "Time"));
  LblTrans->setText(InterfaceText("Temperatur", "Temperature"));
  LblLength->setText(InterfaceText("Länge (Dim)", "Length (dim.)"));
  ComboBoxLength->setToolTip(
      InterfaceText("für Durchmesser und Wandstärke der Sonde", "for the pipe diameters and wall thicknesses"));
  LblPower->setText(InterfaceText("Leistung", "Power"));
  LblFlow->setText(InterfaceText("Durchfluss", "Flow"));
  CBoxConvertUnits->setText(InterfaceText("Umrechnen", "Convert"));
  CBoxConvertUnits->setToolTip(InterfaceText("bereits bestehender Angaben beim Ändern der Maßeinheit",
                                             "existing values when the unit changes"));
  LblBoreholeName->setText(InterfaceText("Bezeichnung", "Name"));
  LblCoreDiameter->setText(QStringLiteral("di [mm]"));
  LblCoreWall->setText(QStringLiteral("si [mm]"));
  LblFluid->setText(QStringLiteral("Fluid"));
  LblTubeType->setText(InterfaceText("Typ", "Type"));
  ComboFluid->setItemText(0, InterfaceText("Wasser", "Water"));
  ComboFluid->setItemText(1, InterfaceText("Propylenglykol 25 %", "Propylene glycol 25 %"));
  ComboFluid->setItemText(2, InterfaceText("Propylenglykol 33 %", "Propylene glycol 33 %"));
  ComboFluid->setItemText(3, InterfaceText("Ethylenglykol 25 %", "Ethylene glycol 25 %"));
  ComboFluid->setItemText(4, InterfaceText("Ethylenglykol 33 %", "Ethylene glycol 33 %"));
  ComboTubeType->setItemText(0, InterfaceText("U-Sonde", "Single U"));
  ComboTubeType->setItemText(1, InterfaceText("Doppel-U-Sonde", "Double U"));
  ComboTubeType->setItemText(2, InterfaceText("Koaxialsonde", "Coaxial"));
  BtnSelectBorehole->setText(InterfaceText("Sonde wählen...", "Choose borehole..."));
  BtnBoreholeDetails->setText(InterfaceText("Weitere Angaben zur Sonde...", "More borehole details..."));
  LoggerDropZone->setText(
      InterfaceText("zum Datenimport Loggerdatei hier ablegen", "drop a logger file here to import its data"));
  // With an active test the labels carry its units; otherwise they show fixed default units.
  if (FMain->Project() && ActiveTest()) {
    const QString l = QStringLiteral(" [%1]").arg(TestLengthStr());
    const QString lm = QStringLiteral(" [%1]").arg(TestLengthMapStr());
    LblRadius->setText(QStringLiteral("r") + l);
    LblDepth->setText(QStringLiteral("h") + lm);
    LblCasingLength->setText(QStringLiteral("L") + lm);
    LblCasingDiameter->setText(QStringLiteral("d") + l);
    LblCasingThickness->setText(QStringLiteral("s") + l);
  } else {
    LblRadius->setText(QStringLiteral("r [mm]"));
    LblDepth->setText(QStringLiteral("h [m]"));
    LblCasingLength->setText(QStringLiteral("L [m]"));
    LblCasingDiameter->setText(QStringLiteral("d [mm]"));
    LblCasingThickness->setText(QStringLiteral("s [mm]"));
  }
}

// The options dialog: marker rows built from the stored styles, the copies
// that a cancelled dialog leaves behind, the reset button, the logo preview
// and the checks of OK.
#include "dialogs/DlgOptions.h"
#include "platform/core/NumUtils.h"
#include "model/Settings.h"
#include "platform/core/Prompts.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"
#include "platform/ui/PropertyBar.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <set>

namespace {

class OptionsDialog : public ::testing::Test {
protected:
  void SetUp() override {
    SetDefaultPreferences();
    SetLanguage(LanguageGerman);
  }
  void TearDown() override { SetDefaultPreferences(); }
  // Presses OK; true when the dialog closed with OK.
  static bool Ok(TDlgOptions& d) {
    d.setResult(QDialog::Rejected);
    d.BtnOK->click();
    return d.result() == QDialog::Accepted;
  }
  static void StoreStyles(int ACount) {
    TSettingsIniFile ini;
    for (int i = 0; i < ACount; ++i) {
      ini.WriteInteger("Pointers", QString("Color%1").arg(i), clRed);
      ini.WriteInteger("Pointers", QString("Size%1").arg(i), 4);
      ini.WriteInteger("Pointers", QString("Style%1").arg(i), i);
    }
    ini.UpdateFile();
  }

  TSettingsGuard Settings;
  TPromptsGuard Messages;
};

}  // namespace

TEST_F(OptionsDialog, FourStoredStylesGiveFourNumberedRowsOfEveryShape) {
  StoreStyles(4);
  TDlgOptions d;
  EXPECT_EQ(d.windowTitle(), "Optionen");
  EXPECT_EQ(d.PointerStyleList()->Count(), 4);
  for (int i = 0; i < 4; ++i) {
    auto* nr = d.PanelPointers->findChild<QLineEdit*>(QString("EditOnTheFly%1").arg(i));
    ASSERT_NE(nr, nullptr) << i;
    EXPECT_EQ(nr->text(), QString::number(i + 1));
    EXPECT_TRUE(nr->isReadOnly());
    EXPECT_EQ(d.PanelPointers->findChild<QComboBox*>(QString("ShapeOnTheFly%1").arg(i)), d.ShapeCombo(i));
    EXPECT_EQ(d.ShapeCombo(i)->currentIndex(), i);
    EXPECT_EQ(d.ColorCombo(i)->currentData().toInt(), clRed);
  }
  EXPECT_EQ(d.PanelPointers->findChild<QLineEdit*>("EditOnTheFly4"), nullptr);
  // All eight shapes, the line-only one included.
  ASSERT_EQ(d.ShapeCombo(0)->count(), MarkerShapeCount);
  EXPECT_EQ(d.ShapeCombo(0)->itemText(0), "Circle");
  EXPECT_EQ(d.ShapeCombo(0)->itemText(6), "Star");
  EXPECT_FALSE(d.ShapeCombo(0)->itemIcon(7).isNull());
}

TEST_F(OptionsDialog, MarkerStylesReachTheSettingsOnlyThroughReadPointerStyles) {
  StoreStyles(3);
  {
    TDlgOptions d;
    d.ShapeCombo(0)->setCurrentIndex(msLineOnly);
    d.ColorCombo(0)->setCurrentIndex(d.ColorCombo(0)->findData(int(clBlue)));
    d.ShapeCombo(1)->setCurrentIndex(-1);  // no shape chosen: the row keeps its shape
    d.reject();
  }
  TPointerStyleList stored;
  ASSERT_TRUE(stored.FillFromRegistry(SettingsKey));
  EXPECT_EQ(stored.Style(0)->Style, msCircle);  // cancelled: nothing written
  EXPECT_EQ(stored.Style(0)->Color, clRed);

  TDlgOptions d;
  d.ShapeCombo(0)->setCurrentIndex(msLineOnly);
  d.ColorCombo(0)->setCurrentIndex(d.ColorCombo(0)->findData(int(clBlue)));
  d.ShapeCombo(1)->setCurrentIndex(-1);
  d.ReadPointerStyles();
  ASSERT_TRUE(stored.FillFromRegistry(SettingsKey));
  EXPECT_EQ(stored.Style(0)->Style, msLineOnly);
  EXPECT_EQ(stored.Style(0)->Color, clBlue);
  EXPECT_EQ(stored.Style(1)->Style, msRectangle);
  EXPECT_EQ(TSettingsIniFile().ReadInteger("Pointers", "Style1", -7), int(msRectangle));
}

// A colour of the user's own that no list entry has stays chosen.
TEST_F(OptionsDialog, UnlistedColourStaysChosen) {
  TSettingsIniFile ini;
  ini.WriteInteger("Pointers", "Color0", 0x123456);
  ini.WriteInteger("Pointers", "Size0", 4);
  ini.WriteInteger("Pointers", "Style0", 2);
  ini.UpdateFile();
  TDlgOptions d;
  EXPECT_EQ(d.ColorCombo(0)->currentData().toInt(), 0x123456);
  d.ReadPointerStyles();
  EXPECT_EQ(TSettingsIniFile().ReadInteger("Pointers", "Color0", 0), 0x123456);
}

// The colour boxes name their colours in the interface language, also after a
// switch at run time; a colour of the user's own is named as such.
TEST_F(OptionsDialog, ColourNamesFollowTheInterfaceLanguage) {
  TSettingsIniFile ini;
  ini.WriteInteger("Pointers", "Color0", 0x123456);
  ini.WriteInteger("Pointers", "Size0", 4);
  ini.WriteInteger("Pointers", "Style0", 2);
  ini.WriteInteger("Pointers", "Color1", clWhite);
  ini.WriteInteger("Pointers", "Size1", 4);
  ini.WriteInteger("Pointers", "Style1", 2);
  ini.UpdateFile();
  const struct {
    int Row;
    TColor Color;
    const char* German;
    const char* English;
  } cases[] = {
      {1, clBlack, "Schwarz", "Black"},         {1, clGreen, "Grün", "Green"},
      {1, clWhite, "Weiß", "White"},            {1, clMoneyGreen, "Dollargrün", "Money Green"},
      {1, clMedGray, "Mittelgrau", "Medium Gray"}, {0, TColor(0x123456), "Benutzerdefiniert", "Custom"},
  };
  TDlgOptions d;
  for (const int language : {LanguageGerman, LanguageEnglish, LanguageGerman}) {
    SwitchLanguage(language);
    QApplication::processEvents();
    for (const auto& c : cases) {
      QComboBox* box = d.ColorCombo(c.Row);
      const int i = box->findData(int(c.Color));
      ASSERT_GE(i, 0) << c.English;
      EXPECT_EQ(box->itemText(i), QString::fromUtf8(language == LanguageGerman ? c.German : c.English));
    }
  }
  EXPECT_EQ(d.ColorCombo(1)->currentData().toInt(), int(clWhite));
}

// The line without markers is named in the interface language; the marker
// shapes keep their names.
TEST_F(OptionsDialog, LineOnlyShapeFollowsTheInterfaceLanguage) {
  StoreStyles(1);
  TDlgOptions d;
  for (const int language : {LanguageGerman, LanguageEnglish, LanguageGerman}) {
    SwitchLanguage(language);
    QApplication::processEvents();
    EXPECT_EQ(d.ShapeCombo(0)->itemText(msLineOnly), language == LanguageGerman ? "Nur Linie" : "Line only");
    EXPECT_EQ(d.ShapeCombo(0)->itemText(msStar), "Star");
  }
}

TEST_F(OptionsDialog, InspectorEditsACopyOfTheUserFields) {
  TestField->Caption = "Alt";
  AnalysisField->Visible = false;
  TDlgOptions d;
  ASSERT_EQ(d.ListBoxPages->count(), 4);
  EXPECT_EQ(d.ListBoxPages->item(0)->text(), "Pumping/Slug Test ");
  TPropertyPanel* panel = d.IBProp->Panel(0);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Item(1)->TextValue(), "Alt");
  panel->Item(1)->SetTextValue("Neu");
  d.StoreUserField();
  d.ListBoxPages->setCurrentRow(3);
  EXPECT_EQ(d.UserField, d.FieldCopy(3));
  panel->Item(0)->SetBoolValue(true);
  d.StoreUserField();
  d.reject();
  // Cancel: the settings keep their fields.
  EXPECT_EQ(TestField->Caption, "Alt");
  EXPECT_FALSE(AnalysisField->Visible);
  EXPECT_EQ(d.FieldCopy(0)->Caption, "Neu");
  // OK takes them over.
  d.ApplyUserFields();
  EXPECT_EQ(TestField->Caption, "Neu");
  EXPECT_TRUE(AnalysisField->Visible);
}

// The user-field page names pages of another program: the dialog keeps it
// hidden, and neither its tab nor the keyboard leads there.
TEST_F(OptionsDialog, TheFieldsPageIsHiddenAndOutOfReach) {
  TDlgOptions d;
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  EXPECT_FALSE(d.PageControl->isTabVisible(TDlgOptions::tsFields));
  EXPECT_FALSE(d.PageControl->widget(TDlgOptions::tsFields)->isVisible());
  EXPECT_FALSE(d.ListBoxPages->isVisible());
  // Every other page stays in reach.
  for (int i = 0; i < TDlgOptions::tsCount; ++i)
    EXPECT_EQ(d.PageControl->isTabVisible(i), i != TDlgOptions::tsFields) << i;
  // Ctrl+Tab on the pages and the arrow keys on the tabs run through the pages
  // twice in both directions without landing on it.
  const struct {
    QWidget* Target;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
  } keys[] = {{d.PageControl, Qt::Key_Tab, Qt::ControlModifier},
              {d.PageControl, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier},
              {d.PageControl->tabBar(), Qt::Key_Right, Qt::NoModifier},
              {d.PageControl->tabBar(), Qt::Key_Left, Qt::NoModifier}};
  for (const auto& k : keys) {
    SCOPED_TRACE(int(k.Key));
    d.PageControl->setCurrentIndex(k.Key == Qt::Key_Left ? TDlgOptions::tsDevice : TDlgOptions::tsPrint);
    std::set<int> reached{d.PageControl->currentIndex()};
    k.Target->setFocus();
    for (int i = 0; i < 2 * TDlgOptions::tsCount; ++i) {
      QTest::keyClick(k.Target, k.Key, k.Modifiers);
      reached.insert(d.PageControl->currentIndex());
      EXPECT_NE(d.PageControl->currentIndex(), TDlgOptions::tsFields);
    }
    // The arrow keys stop at the last tab, Ctrl+Tab goes round.
    EXPECT_EQ(reached.size(), size_t(TDlgOptions::tsCount - 1));
  }
}

TEST_F(OptionsDialog, ResetTouchesOnlyTheParameterRanges) {
  TDlgOptions d;
  d.EditMxIter->setValue(700);
  d.EdtTolerance->setText("1,0E-5");
  d.EdtMaxLambdaFit->setText("9");
  for (QLineEdit* e : {d.EdtLamdaMin, d.EdtLamdaMax, d.EdtLamdaStd, d.EdtRhoCPMin, d.EdtRhoCPMax, d.EdtRhoCPStd})
    e->setText("x");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  d.BtnResetParams->click();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(d.EdtLamdaMin->text(), "1");
  EXPECT_EQ(d.EdtLamdaMax->text(), "6");
  EXPECT_EQ(d.EdtLamdaStd->text(), "2");
  EXPECT_EQ(d.EdtRhoCPMin->text(), "1");
  EXPECT_EQ(d.EdtRhoCPMax->text(), "6");
  EXPECT_EQ(d.EdtRhoCPStd->text(), "2,18");
  EXPECT_EQ(d.EditMxIter->value(), 700);
  EXPECT_EQ(d.EdtTolerance->text(), "1,0E-5");
  EXPECT_EQ(d.EdtMaxLambdaFit->text(), "9");
}

TEST_F(OptionsDialog, SpinFieldsHoldTheirLimits) {
  TDlgOptions d;
  const struct {
    QSpinBox* Spin;
    int Min, Max;
  } cases[] = {{d.PMLeft, 0, 100},           {d.PMBottom, 0, 100},  {d.EdtAutosaveTime, 1, 60},
               {d.EditMxIter, 100, 100000}, {d.EdtNumMeanInitTemp, 1, 500}, {d.EdtScaling, 50, 200}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.Spin->minimum(), c.Min);
    EXPECT_EQ(c.Spin->maximum(), c.Max);
  }
  EXPECT_DOUBLE_EQ(d.EditPFactor->minimum(), 1.01);
  EXPECT_DOUBLE_EQ(d.EditPFactor->maximum(), 2);
  EXPECT_DOUBLE_EQ(d.EditPFactor->singleStep(), 0.1);
}

// OK refuses what would break a fit, with a message, on the field's page; a
// text that is no number stands for the setting it leaves unchanged.
TEST_F(OptionsDialog, OkRefusesRangesThatBreakFits) {
  const struct {
    QLineEdit* TDlgOptions::*Field;
    const char* Text;
    bool Refused;
  } cases[] = {
      {&TDlgOptions::EdtLamdaMin, "6", true},      // min = max
      {&TDlgOptions::EdtLamdaMax, "0,5", true},    // max below min
      {&TDlgOptions::EdtLamdaMin, "0", true},      // not positive
      {&TDlgOptions::EdtLamdaStd, "7", true},      // start above max
      {&TDlgOptions::EdtLamdaStd, "0,5", true},    // start below min
      {&TDlgOptions::EdtRhoCPStd, "6,5", true},    // start above max (MJ)
      {&TDlgOptions::EdtRhoCPMax, "1", true},      // max = min
      {&TDlgOptions::EdtTolerance, "0", true},
      {&TDlgOptions::EdtTolerance, "-1E-8", true},
      {&TDlgOptions::EdtMaxRBFit, "0", true},
      {&TDlgOptions::EdtMaxRhoCPFit, "-2", true},
      {&TDlgOptions::EdtDeviceVol, "-0,1", true},
      {&TDlgOptions::EdtTolerance, "abc", true},   // no number: refused, the setting stays
      {&TDlgOptions::EdtLamdaMax, "abc", true},    // max stays 6
      {&TDlgOptions::EdtLamdaStd, "5,5", false},
      {&TDlgOptions::EdtDeviceVol, "0", false},
  };
  // The ranges in the settings are the defaults: λ 1 to 6, ρc 1 to 6 MJ.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  for (const auto& c : cases) {
    TDlgOptions d;
    d.EdtTolerance->setText("1,0E-8");
    d.EdtMaxLambdaFit->setText("10");
    d.EdtMaxRhoCPFit->setText("10");
    d.EdtMaxRBFit->setText("1");
    d.EdtDeviceVol->setText("0,01");
    d.ResetParams();
    QLineEdit* field = d.*c.Field;
    field->setText(c.Text);
    d.PageControl->setCurrentIndex(TDlgOptions::tsDisplay);
    Messages.Rec.Clear();
    EXPECT_EQ(Ok(d), !c.Refused) << field->objectName().toStdString() << " " << c.Text;
    EXPECT_EQ(Messages.Rec.Entries.size(), c.Refused ? 1u : 0u) << c.Text;
    if (c.Refused) {
      EXPECT_TRUE(d.PageControl->currentWidget()->isAncestorOf(field)) << c.Text;
    }
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A number typed with the other decimal separator is refused with a message
// naming the field, not dropped for the old setting.
TEST_F(OptionsDialog, OkRefusesATextThatIsNoNumberNamingTheField) {
  const struct {
    bool CLocale;
    QLineEdit* TDlgOptions::*Field;
    const char* Text;
    const char* Message;  // empty: accepted
  } cases[] = {
      {true, &TDlgOptions::EdtTolerance, "1,5E-8", "Toleranz (Standardwert=1E-8): „1,5E-8“ ist keine Zahl."},
      {true, &TDlgOptions::EdtTolerance, "1.5E-8", ""},
      {false, &TDlgOptions::EdtTolerance, "1.5E-8", "Toleranz (Standardwert=1E-8): „1.5E-8“ ist keine Zahl."},
      {true, &TDlgOptions::EdtLamdaMax, "5,5", "Wärmeleitfähigkeit [W/(m K)] Max: „5,5“ ist keine Zahl."},
      {false, &TDlgOptions::EdtRhoCPStd, "2.5", "vol. Wärmekapazität [MJ/(m³ K)] Std.: „2.5“ ist keine Zahl."},
      {true, &TDlgOptions::EdtDeviceVol, "0,02",
       "Volumen von Gerät und Zuleitungen [m³]: „0,02“ ist keine Zahl. Zahlen werden mit „.“ als "
       "Dezimaltrennzeichen eingegeben, hier also 0.02."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.CLocale ? "C '" : "de '") + c.Text + "'");
    QLocale::setDefault(c.CLocale ? QLocale::c() : QLocale(QLocale::German, QLocale::Germany));
    TDlgOptions d;
    d.EdtTolerance->setText(FloatToStrG(1e-8));
    d.EdtMaxLambdaFit->setText("10");
    d.EdtMaxRhoCPFit->setText("10");
    d.EdtMaxRBFit->setText("1");
    d.EdtDeviceVol->setText(FloatToStrG(0.01));
    d.ResetParams();
    (d.*c.Field)->setText(QString::fromUtf8(c.Text));
    Messages.Rec.Clear();
    EXPECT_EQ(Ok(d), !*c.Message);
    if (*c.Message) {
      ASSERT_EQ(Messages.Rec.Entries.size(), 1u);
      EXPECT_TRUE(Messages.Rec.Texts()[0].startsWith(QString::fromUtf8(c.Message)))
          << Messages.Rec.Texts()[0].toStdString();
    }
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Margins (whole mm) that leave less than 100 mm × 150 mm of an A4 page are
// refused on the printout page, in the larger margin of the two that meet.
TEST_F(OptionsDialog, OkRefusesMarginsThatLeaveTooLittleToPrintOn) {
  const struct {
    int Left, Top, Right, Bottom;
    bool Refused;
    QSpinBox* TDlgOptions::*Focus;
  } cases[] = {
      {100, 100, 100, 100, true, &TDlgOptions::PMLeft},
      {60, 15, 50, 15, false, nullptr},  // 100 mm wide
      {60, 15, 51, 15, true, &TDlgOptions::PMLeft},
      {40, 15, 71, 15, true, &TDlgOptions::PMRight},
      {20, 74, 10, 73, false, nullptr},  // 150 mm high
      {20, 74, 10, 74, true, &TDlgOptions::PMTop},
      {20, 50, 10, 100, true, &TDlgOptions::PMBottom},
      {0, 0, 0, 0, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString("%1 %2 %3 %4").arg(c.Left).arg(c.Top).arg(c.Right).arg(c.Bottom).toStdString());
    TDlgOptions d;
    d.SetMargins({200, 150, 100, 150});
    d.PMLeft->setValue(c.Left);
    d.PMTop->setValue(c.Top);
    d.PMRight->setValue(c.Right);
    d.PMBottom->setValue(c.Bottom);
    d.PageControl->setCurrentIndex(TDlgOptions::tsDevice);
    Messages.Rec.Clear();
    EXPECT_EQ(Ok(d), !c.Refused);
    ASSERT_EQ(Messages.Rec.Entries.size(), c.Refused ? 1u : 0u);
    if (!c.Refused) continue;
    EXPECT_TRUE(Messages.Rec.Entries[0].Text.contains("100 mm × 150 mm"));
    EXPECT_EQ(d.PageControl->currentIndex(), int(TDlgOptions::tsPrint));
    EXPECT_EQ(d.focusWidget(), d.*c.Focus);
  }
}

TEST_F(OptionsDialog, LogoPreviewKeepsThePictureOfTheLastFileThatLoaded) {
  QTemporaryDir dir;
  const QString good = dir.filePath("logo.bmp");
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(good, "BMP"));
  TDlgOptions d;
  EXPECT_TRUE(d.ImageLogo->pixmap().isNull());
  d.EdtLogoFile->setText(good);
  ASSERT_FALSE(d.ImageLogo->pixmap().isNull());
  const qint64 shown = d.ImageLogo->pixmap().cacheKey();
  d.EdtLogoFile->setText(dir.filePath("missing.bmp"));
  emit d.EdtLogoFile->editingFinished();
  EXPECT_EQ(d.ImageLogo->pixmap().cacheKey(), shown);
}

// The logo's file dialog offers the formats a logo can be read from, and
// only those: a file of each offered kind shows in the preview. Its caption
// is in the interface language.
TEST_F(OptionsDialog, LogoFilterOffersWhatTheLogoReads) {
  const QString filter = TDlgOptions::LogoFileFilter();
  EXPECT_TRUE(filter.startsWith(QString::fromUtf8("Alle unterstützten Grafikdateien ("))) << filter.toStdString();
  SetLanguage(LanguageEnglish);
  const QString english = TDlgOptions::LogoFileFilter();
  SetLanguage(LanguageGerman);
  EXPECT_TRUE(english.startsWith("All supported graphic files (")) << english.toStdString();
  EXPECT_EQ(english.section('(', 1), filter.section('(', 1)) << "the same patterns in both languages";
  for (const char* offered : {"*.bmp", "*.png", "*.jpg", "*.jpeg"}) EXPECT_TRUE(filter.contains(offered)) << offered;
  for (const char* hidden : {"*.wmf", "*.emf", "*emf"}) EXPECT_FALSE(filter.contains(hidden)) << hidden;
  const QString patterns = filter.section('(', 1).section(')', 0, 0);
  QTemporaryDir dir;
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::blue);
  for (const QString& pattern : patterns.split(' ')) {
    const QString suffix = pattern.mid(2);
    const QString file = dir.filePath("logo." + suffix);
    if (!img.save(file, suffix.toLatin1())) continue;  // a format Qt reads but does not write
    TDlgOptions d;
    d.EdtLogoFile->setText(file);
    EXPECT_FALSE(d.ImageLogo->pixmap().isNull()) << pattern.toStdString();
  }
}

TEST_F(OptionsDialog, CompanyFontComesFromTheFontChooser) {
  auto& chooser = TPropertyBar::FontChooser();
  const auto saved = chooser;
  chooser = [](QWidget*, QFont& f, QColor& c) {
    f.setFamily("Liberation Serif");
    f.setPointSize(14);
    c = Qt::blue;
    return true;
  };
  TDlgOptions d;
  d.SetCompanyFont(CompanyFont);
  d.BtnFont->click();
  chooser = saved;
  EXPECT_EQ(d.CompanyFont.FontName(), "Liberation Serif");
  EXPECT_EQ(d.CompanyFont.Color(), clBlue);
  EXPECT_EQ(d.REdtCompany->font().family(), "Liberation Serif");
}

TEST_F(OptionsDialog, EnglishCaptions) {
  SetLanguage(LanguageEnglish);
  TDlgOptions d;
  EXPECT_EQ(d.windowTitle(), "Options");
  EXPECT_EQ(d.BtnCancel->text(), "Cancel");
  EXPECT_EQ(d.PageControl->tabText(TDlgOptions::tsCalculation), "Calculation");
  SetLanguage(LanguageGerman);
}

// Tab runs through each page as its fields stand: down the columns of the
// fit options, then across the rows of the parameter ranges.
TEST_F(OptionsDialog, TabFollowsTheFieldsAsTheyStand) {
  TDlgOptions d;
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  const struct {
    int Page;
    std::vector<QWidget*> Order;
  } cases[] = {
      {TDlgOptions::tsCalculation,
       {d.EditMxIter, d.EdtTolerance, d.EdtMaxLambdaFit, d.EdtMaxRhoCPFit, d.EdtMaxRBFit, d.EdtNumMeanInitTemp,
        d.EditPFactor, d.EdtLamdaMin, d.EdtLamdaMax, d.EdtLamdaStd, d.EdtRhoCPMin, d.EdtRhoCPMax, d.EdtRhoCPStd,
        d.BtnResetParams}},
      {TDlgOptions::tsEnvironment,
       {d.EdtWorkDir, d.BtnWorkDir, d.CBFullScreen, d.CBCreateBackup, d.CBAutosave, d.EdtAutosaveTime,
        d.CBNotifications, d.CBAddUnitText, d.ComboBoxLengthMap, d.ComboBoxLength, d.ComboBoxTime, d.ComboBoxPower,
        d.ComboBoxTemperature, d.ComboBoxFlow}},
      {TDlgOptions::tsPrint,
       {d.CBDrawFrame, d.PMLeft, d.PMRight, d.PMTop, d.PMBottom, d.CBDrawTitleblock, d.REdtCompany, d.BtnFont}},
  };
  for (const auto& c : cases) {
    d.PageControl->setCurrentIndex(c.Page);
    c.Order.front()->setFocus();
    for (size_t i = 1; i < c.Order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* f = QApplication::focusWidget();
      EXPECT_TRUE(f == c.Order[i] || c.Order[i]->isAncestorOf(f))
          << c.Page << " " << i << " " << (f ? f->metaObject()->className() : "none");
    }
  }
}

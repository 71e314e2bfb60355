/*
 * Checks the unit registry: how a unit is stored as two texts and read back, which families and
 * units are added to the standard ones, their factors, the default units, abbreviations, unit
 * callbacks, and registering and removing the added families. UnitRecord writes through
 * WriteConvType, while Record writes a family text and a type text directly, so comparing the two
 * pins down the stored texts. ReadRecord reads one unit and requires that nothing is left over.
 */
#include "model/StreamUtils.h"
#include "model/Units.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <cmath>

namespace {
QByteArray UnitRecord(TConvType u) {
  return WrittenBytes([&](BinWriter& w) { WriteConvType(w, u); });
}

QByteArray Record(const QString& family, const QString& type) {
  return WrittenBytes([&](BinWriter& w) {
    WriteStreamString(w, family);
    WriteStreamString(w, type);
  });
}

TConvType ReadRecord(QByteArray b) {
  QBuffer buf(&b);
  buf.open(QIODevice::ReadOnly);
  BinReader r(&buf);
  TConvType u = ReadConvType(r);
  EXPECT_TRUE(r.AtEnd());
  return u;
}

// Looks a unit up by family and description and fails the test when none matches, leaving
// CIllegalConvType.
TConvType Unit(TConvFamily f, const char* description) {
  TConvType t = CIllegalConvType;
  EXPECT_TRUE(DescriptionToConvType(f, QString::fromUtf8(description), t)) << description;
  return t;
}

QStringList Descriptions(TConvFamily f) {
  QStringList r;
  for (TConvType t : GetConvTypes(f)) r << ConvTypeToDescription(t);
  return r;
}
}  // namespace

TEST(UnitRecord, WritesGermanFixedTextsAndRegistryDescriptions) {
  // Millimetres, seconds and m³/s as a test stores them.
  EXPECT_EQ(Hex(UnitRecord(ctMillimeter)), Hex(Record("Entfernung", "Millimeter")));
  EXPECT_EQ(Hex(UnitRecord(ctSecond)), Hex(Record("Uhrzeit", "Sekunde")));
  // These are the bytes Record("Flow", "m³/s") writes: an Int32 count of 4, then UTF-16LE
  // characters, with ³ written as B3 00.
  EXPECT_EQ(Hex(UnitRecord(ctCubicMeterPerSecond)),
            QStringLiteral("04 00 00 00 46 00 6C 00 6F 00 77 00 04 00 00 00 6D 00 B3 00 2F 00 73 00"));
  EXPECT_EQ(Hex(UnitRecord(ctFoot)), Hex(Record("Entfernung", "Fuß")));
  EXPECT_EQ(Hex(UnitRecord(ctKelvin)), Hex(Record("Temperatur", "Kelvin")));
  EXPECT_EQ(Hex(UnitRecord(ctFahrenheit)), Hex(Record("Temperatur", "Fahrenheit")));
  EXPECT_EQ(Hex(UnitRecord(ctKilowatt)), Hex(Record("Power", "kW")));
}

TEST(UnitRecord, EveryUnitReadsBackAsItself) {
  for (TConvFamily f : GetConvFamilies())
    for (TConvType t : GetConvTypes(f)) EXPECT_EQ(ReadRecord(UnitRecord(t)), t) << ConvTypeToDescription(t).toStdString();
}

TEST(UnitRecord, ReadsOtherLetterCasesAndRefusesUnknownTexts) {
  struct {
    const char* family;
    const char* type;
    TConvType* expected;  // null: the invalid type
  } cases[] = {
      {"flow", "M³/S", &ctCubicMeterPerSecond},
      {"Uhrzeit", "Tag", &ctDay},
      {"uhrzeit", "tag", &ctDay},
      {"ENTFERNUNG", "fuß", &ctFoot},
      {"Temperatur", "celsius", &ctCelsius},
      {"POWER", "btu/H", &ctBtuPerHour},
      {"Gewicht", "Meter", nullptr},
      {"Entfernung", "Sekunde", nullptr},
      {"Length", "Meter", nullptr},
      {"", "", nullptr},
  };
  // Both texts match regardless of letter case. An unknown family, a type from another family or
  // empty texts give CIllegalConvType, not a read error.
  for (const auto& c : cases) {
    const TConvType u = ReadRecord(Record(QString::fromUtf8(c.family), QString::fromUtf8(c.type)));
    EXPECT_EQ(u, c.expected ? *c.expected : CIllegalConvType) << c.family << "/" << c.type;
  }
  const TConvType bad = ReadRecord(Record("Gewicht", "Meter"));
  // The invalid type reads without error, but any conversion with it throws.
  EXPECT_THROW(Convert(1, bad, ctMeter), EConversionError);
  // The invalid type is stored as empty texts and stays invalid.
  EXPECT_EQ(ReadRecord(UnitRecord(bad)), CIllegalConvType);
}

TEST(UnitRecord, TruncatedRecordIsAReadError) {
  const QByteArray full = Record("Flow", "m³/s");
  // Every proper prefix, from empty up to one byte short, must throw EStreamError instead of
  // giving a unit.
  for (int n = 0; n < full.size(); ++n) {
    QByteArray part = full.left(n);
    QBuffer buf(&part);
    buf.open(QIODevice::ReadOnly);
    BinReader r(&buf);
    EXPECT_THROW(ReadConvType(r), EStreamError) << n;
  }
}

TEST(OwnUnits, FamiliesFollowTheStandardOnesInOrder) {
  const QList<TConvFamily> all = GetConvFamilies();
  const qsizetype first = all.indexOf(cfLength);
  ASSERT_GE(first, 0);
  // The added families follow every standard family, in this order, and cfLength has no units of
  // its own.
  EXPECT_EQ(all.mid(first), QList<TConvFamily>({cfLength, cfPressure, cfTransmissivity, cfFlow, cfConductivity, cfPower}));
  for (TConvFamily standard : {cfDistance, cfTime, cfTemperature, cfArea, cfVolume})
    EXPECT_LT(all.indexOf(standard), first);
  EXPECT_TRUE(GetConvTypes(cfLength).isEmpty());
}

TEST(OwnUnits, SelectionListsInRegistrationOrder) {
  // The first registered unit of each family is its base unit, which the factor test below relies
  // on: m³/s, Pa, m²/s, m/s and W.
  EXPECT_EQ(Descriptions(cfFlow),
            QStringList({"m³/s", "m³/min", "m³/h", "m³/d", "l/s", "ft³/s", "ft³/min", "ft³/h", "ft³/d", "U.S. gal/min",
                         "U.S. gal/d", "U.K. gal/min", "U.K. gal/d"}));
  EXPECT_EQ(Descriptions(cfPressure), QStringList({"Pa", "bar", "mbar", "mm Hg", "atm", "at"}));
  EXPECT_EQ(Descriptions(cfTransmissivity), QStringList({"m²/s", "m²/min", "m²/h", "m²/d", "ft²/s", "ft²/min", "ft²/h",
                                                         "ft²/d", "U.S. gal/d-ft", "cm²/s"}));
  EXPECT_EQ(Descriptions(cfConductivity), QStringList({"m/s", "m/min", "m/h", "m/d", "ft/s", "ft/min", "ft/h", "ft/d",
                                                       "U.S. gal/d-ft²", "cm/s"}));
  EXPECT_EQ(Descriptions(cfPower), QStringList({"W", "kW", "BTU/h"}));
}

TEST(OwnUnits, FactorsInBaseUnits) {
  struct {
    TConvFamily* family;
    const char* unit;
    double base;  // one unit in the family's base unit
  } cases[] = {
      {&cfPower, "kW", 1000},
      {&cfPower, "BTU/h", 1 / 3.41},
      {&cfPressure, "mm Hg", 133.2828},
      {&cfPressure, "at", 98066.5},
      {&cfFlow, "m³/h", 1.0 / 3600},
      {&cfFlow, "l/s", 0.001},
      {&cfFlow, "ft³/s", 0.028316846592},
      {&cfFlow, "ft³/d", 0.028316846592 / 86400},
      {&cfFlow, "U.S. gal/min", 0.003785411784 / 60},
      {&cfFlow, "U.K. gal/d", 0.00454609 / 86400},
      {&cfTransmissivity, "ft²/s", 0.09290304},
      {&cfTransmissivity, "ft²/h", 0.09290304 / 3600},
      {&cfTransmissivity, "U.S. gal/d-ft", 1.4374e-7},
      {&cfTransmissivity, "cm²/s", 0.0001},
      {&cfConductivity, "ft/s", 0.3048},
      {&cfConductivity, "ft/min", 0.3048 / 60},
      {&cfConductivity, "U.S. gal/d-ft²", 4.7160e-7},
      {&cfConductivity, "cm/s", 0.01},
  };
  for (const auto& c : cases) {
    const TConvType u = Unit(*c.family, c.unit);
    const TConvType base = GetConvTypes(*c.family).first();
    const double v = Convert(1, u, base);
    // The two derived gallon units are given to five digits only.
    const double tol = c.base < 1e-6 ? 1e-4 : 1e-12;
    EXPECT_LT(std::fabs(v - c.base) / c.base, tol) << c.unit << ": " << v;
    // Converting the result back must give 1 again, so each factor works the same way in both
    // directions.
    EXPECT_LT(std::fabs(Convert(v, base, u) - 1), 1e-12) << c.unit;
  }
  EXPECT_DOUBLE_EQ(Convert(1, ctKilowatt, ctWatt), 1000);
  // One BTU/h is 1/3.41 W, so a watt is 3.41 BTU/h. Units from different families cannot be
  // converted into each other.
  EXPECT_DOUBLE_EQ(Convert(1, ctWatt, ctBtuPerHour), 3.41);
  EXPECT_THROW(Convert(1, ctWatt, ctCubicMeterPerSecond), EConversionError);
}

TEST(OwnUnits, DefaultUnits) {
  EXPECT_EQ(DefaultUnitLength, ctMillimeter);
  EXPECT_EQ(DefaultUnitMap, ctMeter);
  EXPECT_EQ(DefaultUnitTime, ctSecond);
  EXPECT_EQ(ConvTypeToDescription(DefaultUnitFlow), QStringLiteral("m³/s"));
  EXPECT_EQ(ConvTypeToDescription(DefaultUnitTrans), QStringLiteral("m²/s"));
  EXPECT_EQ(ConvTypeToDescription(DefaultUnitPressure), QStringLiteral("Pa"));
  EXPECT_EQ(ConvTypeToDescription(DefaultUnitPower), QStringLiteral("W"));
  EXPECT_EQ(DefaultUnitTemperature, ctCelsius);
}

TEST(UnitAbbreviation, ExactTextsOnly) {
  struct {
    const char* in;
    const char* length;
    const char* time;
  } cases[] = {
      {"Meter", "m", "Meter"},        {"Millimeter", "mm", "Millimeter"}, {"Zentimeter", "cm", "Zentimeter"},
      {"Fuß", "ft", "Fuß"},           {"Zoll", "in", "Zoll"},             {"Yard", "yd", "Yard"},
      {"meter", "meter", "meter"},    {"Sekunde", "Sekunde", "s"},        {"Minute", "Minute", "min"},
      {"Stunde", "Stunde", "h"},      {"Tag", "Tag", "d"},                {"tag", "tag", "tag"},
      {"m³/s", "m³/s", "m³/s"},       {"", "", ""},
  };
  // Only the exact German length and time names are abbreviated, each by its own function. Any
  // other text, including a lower-case variant, comes back unchanged.
  for (const auto& c : cases) {
    EXPECT_EQ(LengthUnitAbbreviation(QString::fromUtf8(c.in)), QString::fromUtf8(c.length)) << c.in;
    EXPECT_EQ(TimeUnitAbbreviation(QString::fromUtf8(c.in)), QString::fromUtf8(c.time)) << c.in;
  }
}

TEST(UnitFunction, BoundCallbackGivesItsUnitUnboundOneRaises) {
  TConvType unit = ctHour;
  // The callback captures unit by reference, so each call returns its current value.
  TUnitFunction bound = [&unit] { return unit; };
  EXPECT_EQ(CallUnitFunction(bound, TUnitQuantity::Time), ctHour);
  unit = ctDay;
  EXPECT_EQ(CallUnitFunction(bound, TUnitQuantity::Time), ctDay);

  struct {
    TUnitQuantity q;
    const char* text;
  } cases[] = {{TUnitQuantity::Flow, "No unit specified for Flow"},
               {TUnitQuantity::Time, "No unit specified for Time"},
               {TUnitQuantity::Power, "No unit specified for Power"},
               {TUnitQuantity::Temperature, "No unit specified for Temperature"}};
  for (const auto& c : cases) {
    try {
      // An empty function throws EDwqError naming the quantity; if nothing is thrown, ADD_FAILURE
      // fails the case.
      CallUnitFunction(TUnitFunction(), c.q);
      ADD_FAILURE() << c.text;
    } catch (const EDwqError& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.text));
    }
  }
}

TEST(OwnUnits, InitTwiceChangesNothing) {
  const QList<TConvFamily> before = GetConvFamilies();
  // A second InitUnits must not register the added families again.
  InitUnits();
  EXPECT_EQ(GetConvFamilies(), before);
}

TEST(OwnUnits, FinalizeRemovesOnlyTheOwnFamilies) {
  // oldWatt keeps the handle from before FinalizeUnits; once the family is removed, it no longer
  // converts, not even to itself.
  const TConvType oldWatt = ctWatt;
  FinalizeUnits();
  EXPECT_THROW(Convert(1, oldWatt, oldWatt), EConversionError);
  TConvFamily f = 0;
  EXPECT_FALSE(DescriptionToConvFamily(QStringLiteral("Flow"), f));
  // Standard units are untouched by FinalizeUnits.
  EXPECT_DOUBLE_EQ(Convert(1, ctMeter, ctMillimeter), 1000);
  // InitUnits registers the added families again, so ctKilowatt, ctWatt and DefaultUnitPower
  // convert and describe again.
  InitUnits();
  EXPECT_DOUBLE_EQ(Convert(2, ctKilowatt, ctWatt), 2000);
  EXPECT_EQ(ConvTypeToDescription(DefaultUnitPower), QStringLiteral("W"));
}

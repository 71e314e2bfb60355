/*
 * Registers the program's own unit families and types on top of the standard conversion registry,
 * sets the default units of new tests, and reads and writes the unit record of a stream. InitUnits
 * must run before any unit variable here is used, because every family and type handle stays 0
 * until it has registered them. The record writer prefers fixed German texts for the distance,
 * time and temperature families and their usual units, and the reader maps those texts back before
 * it asks the registry. FinalizeUnits unregisters the own families again.
 */
#include "model/Units.h"

#include "model/StreamUtils.h"

#include <utility>

// Every handle is 0 until InitUnits assigns it; FinalizeUnits sets the families to
// CIllegalConvFamily.
TConvFamily cfLength = 0, cfPressure = 0, cfTransmissivity = 0, cfFlow = 0, cfConductivity = 0, cfPower = 0;
TConvType ctPascal = 0, ctSquareMeterPerSecond = 0, ctCubicMeterPerSecond = 0, ctLiterPerSecond = 0, ctWatt = 0,
          ctKilowatt = 0, ctBtuPerHour = 0;
TConvType DefaultUnitLength = 0, DefaultUnitMap = 0, DefaultUnitTime = 0, DefaultUnitFlow = 0, DefaultUnitTrans = 0,
          DefaultUnitPressure = 0, DefaultUnitPower = 0, DefaultUnitTemperature = 0;

namespace {
// Registers one unit whose factor is given relative to the family's base unit (the one with factor
// 1).
TConvType Reg(TConvFamily f, const char* description, double factor) {
  return RegisterConversionType(f, QString::fromUtf8(description), factor);
}

// German texts of the standard units that the unit record always carries.
struct TFixedText {
  TConvType* Type;
  const char* Text;
};
const TFixedText kFixedTypes[] = {
    {&ctCelsius, "Celsius"},   {&ctKelvin, "Kelvin"},         {&ctSecond, "Sekunde"}, {&ctMinute, "Minute"},
    {&ctHour, "Stunde"},       {&ctDay, "Tag"},               {&ctMillimeter, "Millimeter"},
    {&ctCentimeter, "Zentimeter"}, {&ctMeter, "Meter"},       {&ctInch, "Zoll"},      {&ctFoot, "Fuß"},
    {&ctYard, "Yard"},
};

// Only the three standard families get a fixed text; an empty result tells WriteConvType to use
// the registry's description instead.
QString FixedFamilyText(TConvFamily f) {
  if (f == CIllegalConvFamily) return QString();
  if (f == cfDistance) return QStringLiteral("Entfernung");
  if (f == cfTime) return QStringLiteral("Uhrzeit");
  if (f == cfTemperature) return QStringLiteral("Temperatur");
  return QString();
}

QString FixedTypeText(TConvType t) {
  if (t == CIllegalConvType) return QString();
  for (const auto& e : kFixedTypes)
    if (*e.Type == t) return QString::fromUtf8(e.Text);
  return QString();
}

// The fixed German text of a unit of family f, compared exactly.
TConvType FixedType(TConvFamily f, const QString& text) {
  for (const auto& e : kFixedTypes)
    if (ConvTypeToFamily(*e.Type) == f && text == QString::fromUtf8(e.Text)) return *e.Type;
  return CIllegalConvType;
}

// Registers "<unit>/s", "/min", "/h" and "/d"; returns the per-second type.
TConvType RegPerTime(TConvFamily f, const char* unit, double perSecond) {
  const QString u = QString::fromUtf8(unit);
  const TConvType t = RegisterConversionType(f, u + QStringLiteral("/s"), perSecond);
  RegisterConversionType(f, u + QStringLiteral("/min"), perSecond / 60);
  RegisterConversionType(f, u + QStringLiteral("/h"), perSecond / 3600);
  RegisterConversionType(f, u + QStringLiteral("/d"), perSecond / 86400);
  return t;
}

// The first exact match in table order wins; a text found nowhere is returned unchanged.
QString Abbreviate(const QString& d, std::initializer_list<std::pair<const char*, const char*>> table) {
  for (const auto& [from, to] : table)
    if (d == QString::fromUtf8(from)) return QString::fromUtf8(to);
  return d;
}
}  // namespace

void InitUnits() {
  RegisterStandardConversions();
  // A second call skips everything below, including SetDefaultUnits, once cfLength has a
  // description.
  if (!ConvFamilyToDescription(cfLength).isEmpty()) return;

  // Factors of the imperial units, from the registry's own conversion of 1.
  const double sqFeetPerSqMeter = Convert(1, ctSquareMeter, ctSquareFoot);
  const double feetPerMeter = Convert(1, ctMeter, ctFoot);
  const double cuFeetPerCuMeter = Convert(1, ctCubicMeter, ctCubicFoot);
  const double usGalPerCuMeter = Convert(1, ctCubicMeter, ctUSGallon);
  const double ukGalPerCuMeter = Convert(1, ctCubicMeter, ctUKGallon);

  // Lengths use the standard distance family; this one stays empty.
  cfLength = RegisterConversionFamily(QStringLiteral("Length"));

  cfPressure = RegisterConversionFamily(QStringLiteral("Pressure"));
  ctPascal = Reg(cfPressure, "Pa", 1);
  Reg(cfPressure, "bar", 100000);
  Reg(cfPressure, "mbar", 100);
  Reg(cfPressure, "mm Hg", 133.2828);
  Reg(cfPressure, "atm", 101325);
  Reg(cfPressure, "at", 98066.5);

  cfTransmissivity = RegisterConversionFamily(QStringLiteral("Transmissivity"));
  ctSquareMeterPerSecond = RegPerTime(cfTransmissivity, "m²", 1);
  RegPerTime(cfTransmissivity, "ft²", 1 / sqFeetPerSqMeter);
  // One U.S. gallon per day and foot is (1/usGalPerCuMeter) m³ over 86400 s and (1/feetPerMeter)
  // m, which in m²/s is feetPerMeter / usGalPerCuMeter / 86400.
  Reg(cfTransmissivity, "U.S. gal/d-ft", feetPerMeter / usGalPerCuMeter / 86400);

  cfFlow = RegisterConversionFamily(QStringLiteral("Flow"));
  ctCubicMeterPerSecond = RegPerTime(cfFlow, "m³", 1);
  ctLiterPerSecond = Reg(cfFlow, "l/s", 0.001);
  RegPerTime(cfFlow, "ft³", 1 / cuFeetPerCuMeter);
  Reg(cfFlow, "U.S. gal/min", 1 / usGalPerCuMeter / 60);
  Reg(cfFlow, "U.S. gal/d", 1 / usGalPerCuMeter / 86400);

  cfConductivity = RegisterConversionFamily(QStringLiteral("Conductivity"));
  RegPerTime(cfConductivity, "m", 1);
  RegPerTime(cfConductivity, "ft", 1 / feetPerMeter);
  // One U.S. gallon per day and square foot is the volume over the time and over
  // (1/sqFeetPerSqMeter) m², giving m/s as sqFeetPerSqMeter / usGalPerCuMeter / 86400.
  Reg(cfConductivity, "U.S. gal/d-ft²", sqFeetPerSqMeter / usGalPerCuMeter / 86400);

  Reg(cfFlow, "U.K. gal/min", 1 / ukGalPerCuMeter / 60);
  Reg(cfFlow, "U.K. gal/d", 1 / ukGalPerCuMeter / 86400);

  cfPower = RegisterConversionFamily(QStringLiteral("Power"));
  ctWatt = Reg(cfPower, "W", 1);
  ctKilowatt = Reg(cfPower, "kW", 1000);
  ctBtuPerHour = Reg(cfPower, "BTU/h", 1 / 3.41);  // one watt is 3.41 BTU/h

  Reg(cfTransmissivity, "cm²/s", 0.0001);
  Reg(cfConductivity, "cm/s", 0.01);

  SetDefaultUnits();
}

void SetDefaultUnits() {
  DefaultUnitLength = ctMillimeter;
  DefaultUnitMap = ctMeter;
  DefaultUnitTime = ctSecond;
  DefaultUnitFlow = ctCubicMeterPerSecond;
  DefaultUnitTrans = ctSquareMeterPerSecond;
  DefaultUnitPressure = ctPascal;
  DefaultUnitPower = ctWatt;
  DefaultUnitTemperature = ctCelsius;
}

void FinalizeUnits() {
  // Resetting each variable to CIllegalConvFamily leaves no handle to a family that is no longer
  // registered.
  for (TConvFamily* f : {&cfLength, &cfPressure, &cfTransmissivity, &cfFlow, &cfConductivity, &cfPower}) {
    UnregisterConversionFamily(*f);
    *f = CIllegalConvFamily;
  }
}

// The fixed German texts win over the registry's descriptions, so those units are written the same
// way whatever the registry's descriptions are.
void WriteConvType(BinWriter& S, TConvType AUnit) {
  const TConvFamily family = ConvTypeToFamily(AUnit);
  QString familyText = FixedFamilyText(family);
  if (familyText.isEmpty()) familyText = ConvFamilyToDescription(family);
  QString typeText = FixedTypeText(AUnit);
  if (typeText.isEmpty()) typeText = ConvTypeToDescription(AUnit);
  WriteStreamString(S, familyText);
  WriteStreamString(S, typeText);
}

TConvType ReadConvType(BinReader& S) {
  const QString familyText = ReadStreamString(S);
  const QString typeText = ReadStreamString(S);
  TConvFamily family = CIllegalConvFamily;
  // The three German family texts are matched before the registry; any other text must be a
  // registered description, or the record gives CIllegalConvType.
  if (familyText == QLatin1String("Uhrzeit"))
    family = cfTime;
  else if (familyText == QLatin1String("Temperatur"))
    family = cfTemperature;
  else if (familyText == QLatin1String("Entfernung"))
    family = cfDistance;
  else if (!DescriptionToConvFamily(familyText, family))
    return CIllegalConvType;

  // Fixed unit texts are tried first, and only then the registry's descriptions within the same
  // family.
  TConvType type = FixedType(family, typeText);
  if (type == CIllegalConvType && !DescriptionToConvType(family, typeText, type)) return CIllegalConvType;
  return type;
}

QString LengthUnitAbbreviation(const QString& ADescription) {
  return Abbreviate(ADescription, {{"Meter", "m"},
                                   {"Millimeter", "mm"},
                                   {"Zentimeter", "cm"},
                                   {"Fuß", "ft"},
                                   {"Zoll", "in"},
                                   {"Yard", "yd"}});
}

QString TimeUnitAbbreviation(const QString& ADescription) {
  return Abbreviate(ADescription, {{"Sekunde", "s"}, {"Minute", "min"}, {"Stunde", "h"}, {"Tag", "d"}});
}

TConvType CallUnitFunction(const TUnitFunction& AFunction, TUnitQuantity AQuantity) {
  if (AFunction) return AFunction();
  // The preset name covers a quantity value outside the switch.
  const char* name = "Flow";
  switch (AQuantity) {
    case TUnitQuantity::Flow: name = "Flow"; break;
    case TUnitQuantity::Time: name = "Time"; break;
    case TUnitQuantity::Power: name = "Power"; break;
    case TUnitQuantity::Temperature: name = "Temperature"; break;
  }
  throw EDwqError(QStringLiteral("No unit specified for %1").arg(QLatin1String(name)));
}

double TemperatureDifferenceToKelvin(TConvType AUnit) {
  if (AUnit == ctCelsius || AUnit == ctKelvin) return 1;
  // Over a span of 100 units the offsets of the scales cost no digits.
  return (Convert(100, AUnit, ctCelsius) - Convert(0, AUnit, ctCelsius)) / 100;
}

#include "platform/core/ConvUtils.h"

#include "platform/core/StringTable.h"

#include <cmath>
#include <limits>
#include <vector>

// These stay 0, which is the illegal identifier, until RegisterStandardConversions assigns them.
TConvFamily cfDistance = 0, cfTime = 0, cfTemperature = 0, cfArea = 0, cfVolume = 0;
TConvType ctMillimeter = 0, ctCentimeter = 0, ctMeter = 0, ctInch = 0, ctFoot = 0, ctYard = 0;
TConvType ctSecond = 0, ctMinute = 0, ctHour = 0, ctDay = 0;
TConvType ctCelsius = 0, ctKelvin = 0, ctFahrenheit = 0;
TConvType ctSquareMeter = 0, ctSquareFoot = 0;
TConvType ctCubicMeter = 0, ctCubicFoot = 0, ctUSGallon = 0, ctUKGallon = 0;

namespace {
// Registered turns false on unregistering, but the entry itself stays in place so later
// identifiers keep their indices.
struct TFamilyInfo {
  QString Description;
  bool Registered = false;
  // Identifiers of this family's types, in registration order; lookups by family walk this list.
  std::vector<TConvType> Types;
};

// A type uses either Factor alone or both conversion functions; the registering overloads ensure
// only those two shapes occur.
struct TTypeInfo {
  QString Description;
  QString English;  // shown in the English interface; empty: the description
  TConvFamily Family = CIllegalConvFamily;
  double Factor = 1;                  // used when ToBase is null
  TConversionProc ToBase = nullptr;
  TConversionProc FromBase = nullptr;
};

// Index 0 is the invalid identifier of both tables.
std::vector<TFamilyInfo>& Families() {
  // The function-local static is built on first use, so registration works regardless of
  // static-initialisation order.
  static std::vector<TFamilyInfo> f(1);
  return f;
}
std::vector<TTypeInfo>& Types() {
  static std::vector<TTypeInfo> t(1);
  return t;
}

const TFamilyInfo* FamilyInfo(TConvFamily id) {
  const auto& f = Families();
  // Any failing condition yields null, so callers treat unknown and unregistered families alike.
  if (id == CIllegalConvFamily || id >= f.size() || !f[id].Registered) return nullptr;
  return &f[id];
}

const TTypeInfo* TypeInfo(TConvType id) {
  const auto& t = Types();
  // A type's entry outlives its family; checking the family here hides the types of removed
  // families.
  if (id == CIllegalConvType || id >= t.size() || !FamilyInfo(t[id].Family)) return nullptr;
  return &t[id];
}

bool SameText(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

TConvType AddType(TConvFamily AFamily, TTypeInfo info) {
  if (!FamilyInfo(AFamily))
    throw EConversionError(QStringLiteral("Unbekannte Konvertierungsfamilie %1").arg(AFamily));
  auto& t = Types();
  // The new identifier will be the current size. With 65535 entries the next id is 65535; at 65536
  // it would no longer fit in TConvType.
  if (t.size() > std::numeric_limits<TConvType>::max())
    throw EConversionError(QStringLiteral("Zu viele Konvertierungstypen"));
  info.Family = AFamily;
  t.push_back(std::move(info));
  const auto id = static_cast<TConvType>(t.size() - 1);
  Families()[AFamily].Types.push_back(id);
  return id;
}

// Error texts stay readable even when an identifier is unknown.
QString DescriptionForMessage(TConvType id) {
  return TypeInfo(id) ? ConvTypeToDescription(id) : QStringLiteral("Unbekannter Typ %1").arg(id);
}

// A standard type gets the English twin of its German description.
TConvType WithTwin(TConvType t, const char* English) {
  // Indexes the table without checking, so t must be an identifier just returned by a Register
  // call.
  Types()[t].English = QString::fromUtf8(English);
  return t;
}

// Celsius is the temperature base, so Kelvin and Fahrenheit convert through these function pairs,
// not a factor.
double KelvinToCelsius(double v) { return v - 273.15; }
double CelsiusToKelvin(double v) { return v + 273.15; }
double FahrenheitToCelsius(double v) { return (v - 32) * 5 / 9; }
double CelsiusToFahrenheit(double v) { return v * 9 / 5 + 32; }
}  // namespace

TConvFamily RegisterConversionFamily(const QString& ADescription) {
  auto& f = Families();
  if (f.size() > std::numeric_limits<TConvFamily>::max())
    throw EConversionError(QStringLiteral("Zu viele Konvertierungsfamilien"));
  TFamilyInfo info;
  info.Description = ADescription;
  info.Registered = true;
  f.push_back(std::move(info));
  return static_cast<TConvFamily>(f.size() - 1);
}

TConvType RegisterConversionType(TConvFamily AFamily, const QString& ADescription, double AFactor) {
  // Zero is rejected because operator() divides by the target's factor. isfinite also rejects NaN
  // and infinities.
  if (!(AFactor != 0) || !std::isfinite(AFactor))
    throw EInvalidArgument(QStringLiteral("Ungültiger Umrechnungsfaktor für %1").arg(ADescription));
  TTypeInfo info;
  info.Description = ADescription;
  info.Factor = AFactor;
  return AddType(AFamily, std::move(info));
}

TConvType RegisterConversionType(TConvFamily AFamily, const QString& ADescription, TConversionProc AToBase,
                                 TConversionProc AFromBase) {
  if (!AToBase || !AFromBase)
    throw EInvalidArgument(QStringLiteral("Fehlende Umrechnung für %1").arg(ADescription));
  TTypeInfo info;
  info.Description = ADescription;
  info.ToBase = AToBase;
  info.FromBase = AFromBase;
  return AddType(AFamily, std::move(info));
}

void UnregisterConversionFamily(TConvFamily AFamily) {
  auto& f = Families();
  // Slots are neither erased nor reused; clearing the type list empties the family-scoped lookups.
  if (AFamily == CIllegalConvFamily || AFamily >= f.size()) return;
  f[AFamily].Registered = false;
  f[AFamily].Types.clear();
}

bool CompatibleConversionTypes(TConvType AFrom, TConvType ATo) {
  const TTypeInfo* a = TypeInfo(AFrom);
  const TTypeInfo* b = TypeInfo(ATo);
  // Both types must be visible through TypeInfo, so a type of an unregistered family is
  // incompatible even with itself.
  return a && b && a->Family == b->Family;
}

TUnitConversion::TUnitConversion(TConvType AFrom, TConvType ATo) {
  if (!CompatibleConversionTypes(AFrom, ATo))
    throw EConversionError(QStringLiteral("Inkompatible Konvertierungstypen [%1, %2]")
                               .arg(DescriptionForMessage(AFrom), DescriptionForMessage(ATo)));
  FSame = AFrom == ATo;
  if (FSame) return;
  // The compatibility check above guarantees that both look-ups return non-null.
  const TTypeInfo& a = *TypeInfo(AFrom);
  const TTypeInfo& b = *TypeInfo(ATo);
  // Factor and function are copied separately, so a factor type converts with a function type.
  // Example: 2 inches to feet is 2 × 0.0254 / 0.3048 ≈ 0.6667. 300 kelvin to Fahrenheit runs
  // KelvinToCelsius (26.85), then CelsiusToFahrenheit (80.33).
  FFromFactor = a.Factor;
  FToFactor = b.Factor;
  FToBase = a.ToBase;
  FFromBase = b.FromBase;
}

// Builds a fresh TUnitConversion on each call and repeats both registry look-ups; for many values,
// keep one TUnitConversion.
double Convert(double AValue, TConvType AFrom, TConvType ATo) { return TUnitConversion(AFrom, ATo)(AValue); }

QString ConvTypeToDescription(TConvType AType) {
  const TTypeInfo* t = TypeInfo(AType);
  return t ? t->Description : QString();
}

QString ConvTypeToDisplayText(TConvType AType) {
  const TTypeInfo* t = TypeInfo(AType);
  if (!t) return QString();
  // Falls back to the German description when no English twin was set, which is the case for any
  // type registered outside RegisterStandardConversions.
  return Language() == LanguageEnglish && !t->English.isEmpty() ? t->English : t->Description;
}

QString ConvFamilyToDescription(TConvFamily AFamily) {
  const TFamilyInfo* f = FamilyInfo(AFamily);
  return f ? f->Description : QString();
}

TConvFamily ConvTypeToFamily(TConvType AType) {
  const TTypeInfo* t = TypeInfo(AType);
  return t ? t->Family : CIllegalConvFamily;
}

bool DescriptionToConvFamily(const QString& ADescription, TConvFamily& AFamily) {
  const auto& f = Families();
  // Starts at 1 to skip the invalid slot 0.
  for (size_t i = 1; i < f.size(); ++i) {
    if (f[i].Registered && SameText(f[i].Description, ADescription)) {
      AFamily = static_cast<TConvFamily>(i);
      return true;
    }
  }
  return false;
}

bool DescriptionToConvType(TConvFamily AFamily, const QString& ADescription, TConvType& AType) {
  const TFamilyInfo* f = FamilyInfo(AFamily);
  if (!f) return false;
  for (TConvType t : f->Types) {
    // Searches only this family's own list, so a type with the same description in another family
    // is not found.
    if (SameText(Types()[t].Description, ADescription)) {
      AType = t;
      return true;
    }
  }
  return false;
}

bool DescriptionToConvType(const QString& ADescription, TConvType& AType) {
  const auto& t = Types();
  for (size_t i = 1; i < t.size(); ++i) {
    // TypeInfo filters out types whose family was unregistered.
    if (TypeInfo(static_cast<TConvType>(i)) && SameText(t[i].Description, ADescription)) {
      AType = static_cast<TConvType>(i);
      return true;
    }
  }
  return false;
}

QList<TConvType> GetConvTypes(TConvFamily AFamily) {
  QList<TConvType> r;
  if (const TFamilyInfo* f = FamilyInfo(AFamily))
    for (TConvType t : f->Types) r.append(t);
  return r;
}

QList<TConvFamily> GetConvFamilies() {
  QList<TConvFamily> r;
  const auto& f = Families();
  for (size_t i = 1; i < f.size(); ++i)
    if (f[i].Registered) r.append(static_cast<TConvFamily>(i));
  return r;
}

void RegisterStandardConversions() {
  // The guard checks cfDistance alone. Unregistering distance makes a later call register every
  // standard family again under new identifiers, while unregistering any other family is not
  // undone.
  if (FamilyInfo(cfDistance)) return;
  // The descriptions are German whatever the interface language: files and
  // settings store them. The English twins are only shown.
  const auto reg = [](TConvFamily f, const char* german, const char* english, double factor) {
    return WithTwin(RegisterConversionType(f, QString::fromUtf8(german), factor), english);
  };
  cfDistance = RegisterConversionFamily(QStringLiteral("Entfernung"));
  ctMillimeter = reg(cfDistance, "Millimeter", "millimeters", 0.001);
  ctCentimeter = reg(cfDistance, "Zentimeter", "centimeters", 0.01);
  ctMeter = reg(cfDistance, "Meter", "meters", 1);
  ctInch = reg(cfDistance, "Zoll", "inches", 0.0254);
  ctFoot = reg(cfDistance, "Fuß", "feet", 0.3048);
  ctYard = reg(cfDistance, "Yard", "yards", 0.9144);

  cfArea = RegisterConversionFamily(QStringLiteral("Fläche"));
  ctSquareMeter = reg(cfArea, "Quadratmeter", "square meters", 1);
  ctSquareFoot = reg(cfArea, "Quadratfuß", "square feet", 0.09290304);

  cfVolume = RegisterConversionFamily(QStringLiteral("Volumen"));
  ctCubicMeter = reg(cfVolume, "Kubikmeter", "cubic meters", 1);
  ctCubicFoot = reg(cfVolume, "Kubikfuß", "cubic feet", 0.028316846592);
  ctUSGallon = reg(cfVolume, "Gallone (Flüssigkeit)", "gallons (US liquid)", 0.003785411784);
  ctUKGallon = reg(cfVolume, "Gallone (UK)", "gallons (UK)", 0.00454609);

  cfTemperature = RegisterConversionFamily(QStringLiteral("Temperatur"));
  ctCelsius = reg(cfTemperature, "Celsius", "degrees Celsius", 1);
  // Kelvin is registered with a function pair rather than a factor, because its offset from
  // Celsius cannot be expressed as a factor.
  ctKelvin = WithTwin(
      RegisterConversionType(cfTemperature, QStringLiteral("Kelvin"), KelvinToCelsius, CelsiusToKelvin), "kelvin");
  ctFahrenheit = WithTwin(RegisterConversionType(cfTemperature, QStringLiteral("Fahrenheit"), FahrenheitToCelsius,
                                                 CelsiusToFahrenheit),
                          "degrees Fahrenheit");

  cfTime = RegisterConversionFamily(QStringLiteral("Uhrzeit"));
  // The time base is the day, matching the day numbers of TDateTime: one second is 1/86400 of it.
  ctSecond = reg(cfTime, "Sekunde", "seconds", 1.0 / 86400);
  ctMinute = reg(cfTime, "Minute", "minutes", 1.0 / 1440);
  ctHour = reg(cfTime, "Stunde", "hours", 1.0 / 24);
  ctDay = reg(cfTime, "Tag", "days", 1);
}

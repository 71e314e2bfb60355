#pragma once
// The conversion-type registry: a process-wide table of unit families, each with
// an ordered list of unit types. A type converts to its family's base unit
// either by a factor (the size of one unit in the base unit) or by a pair of
// functions. Identifiers are handed out in registration order and are never
// stored; files and settings store descriptions.
//
// Registration and removal happen on the main thread at start-up and shutdown,
// while no other thread converts; in between the registry is only read and may
// be read from any thread.
#include "platform/core/Errors.h"

#include <QList>
#include <QString>
#include <cstdint>

using TConvType = uint16_t;
using TConvFamily = uint16_t;
inline constexpr TConvType CIllegalConvType = 0;
inline constexpr TConvFamily CIllegalConvFamily = 0;
using TConversionProc = double (*)(double);

// Raised by Convert for types of different families or unknown types.
class EConversionError : public EDwqError {
public:
  using EDwqError::EDwqError;
};

TConvFamily RegisterConversionFamily(const QString& ADescription);
// A type whose unit is AFactor base units.
TConvType RegisterConversionType(TConvFamily AFamily, const QString& ADescription, double AFactor);
// A type converted by functions to and from the family's base unit.
TConvType RegisterConversionType(TConvFamily AFamily, const QString& ADescription, TConversionProc AToBase,
                                 TConversionProc AFromBase);
// Removes a family and its types; their identifiers are not handed out again.
void UnregisterConversionFamily(TConvFamily AFamily);

// AValue in unit AFrom expressed in unit ATo. Types of different families, or an
// unknown type, raise EConversionError "Inkompatible Konvertierungstypen [%s, %s]".
double Convert(double AValue, TConvType AFrom, TConvType ATo);
bool CompatibleConversionTypes(TConvType AFrom, TConvType ATo);

// One conversion between two types, looked up once, for converting many values:
// it gives exactly what Convert gives, without the registry look-ups per value.
// Incompatible or unknown types raise EConversionError as Convert does.
class TUnitConversion {
public:
  TUnitConversion(TConvType AFrom, TConvType ATo);
  double operator()(double AValue) const {
    // The same unit is not converted at all, so affine units keep their value exactly.
    if (FSame) return AValue;
    if (!FToBase && !FFromBase) return AValue * FFromFactor / FToFactor;
    const double base = FToBase ? FToBase(AValue) : AValue * FFromFactor;
    return FFromBase ? FFromBase(base) : base / FToFactor;
  }

private:
  bool FSame = true;
  double FFromFactor = 1, FToFactor = 1;
  TConversionProc FToBase = nullptr, FFromBase = nullptr;
};

// Descriptions; an unknown identifier gives an empty text.
QString ConvTypeToDescription(TConvType AType);
// The text a user sees for a unit: the description, or in the English
// interface the English twin of a standard unit's German description.
QString ConvTypeToDisplayText(TConvType AType);
QString ConvFamilyToDescription(TConvFamily AFamily);
// Family of a type; CIllegalConvFamily for an unknown type.
TConvFamily ConvTypeToFamily(TConvType AType);

// Lookups by description, case-insensitive, first match in registration order.
bool DescriptionToConvFamily(const QString& ADescription, TConvFamily& AFamily);
bool DescriptionToConvType(TConvFamily AFamily, const QString& ADescription, TConvType& AType);
// Over the types of every family.
bool DescriptionToConvType(const QString& ADescription, TConvType& AType);

// The types of a family, and the registered families, in registration order.
QList<TConvType> GetConvTypes(TConvFamily AFamily);
QList<TConvFamily> GetConvFamilies();

// The standard families and the types of them the program uses, with their
// German descriptions ("Entfernung", "Uhrzeit", "Temperatur", "Fläche",
// "Volumen"). Registered once by RegisterStandardConversions; zero before.
extern TConvFamily cfDistance, cfTime, cfTemperature, cfArea, cfVolume;
extern TConvType ctMillimeter, ctCentimeter, ctMeter, ctInch, ctFoot, ctYard;
extern TConvType ctSecond, ctMinute, ctHour, ctDay;
extern TConvType ctCelsius, ctKelvin, ctFahrenheit;
extern TConvType ctSquareMeter, ctSquareFoot;
extern TConvType ctCubicMeter, ctCubicFoot, ctUSGallon, ctUKGallon;

// Registers the standard families; further calls do nothing while they exist.
void RegisterStandardConversions();

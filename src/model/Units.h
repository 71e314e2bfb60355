#pragma once
// Units of measure of the program: its own unit families (registered after the
// standard ones), the default units of new tests, the unit record of the
// project file, the abbreviations of captions and the unit callbacks through
// which data lists learn their units.
#include "platform/core/BinStream.h"
#include "platform/core/ConvUtils.h"

#include <QString>
#include <functional>

// The program's own families, in registration order.
extern TConvFamily cfLength, cfPressure, cfTransmissivity, cfFlow, cfConductivity, cfPower;
// Own types the program refers to directly; the others are reached through
// the registry.
extern TConvType ctPascal, ctSquareMeterPerSecond, ctCubicMeterPerSecond, ctLiterPerSecond, ctWatt, ctKilowatt,
    ctBtuPerHour;

// Units of new tests, all of them settings.
extern TConvType DefaultUnitLength, DefaultUnitMap, DefaultUnitTime, DefaultUnitFlow, DefaultUnitTrans,
    DefaultUnitPressure, DefaultUnitPower, DefaultUnitTemperature;

// Puts the default units back to millimetre, metre, second, m³/s, m²/s, Pa, W
// and degree Celsius.
void SetDefaultUnits();

// Registers the standard families (when not yet there) and the program's own
// ones, and sets the default units. Called once at start-up before any test is
// created; a further call while the families exist does nothing.
void InitUnits();
// Unregisters the program's own families (shutdown).
void FinalizeUnits();

// Kelvin per unit of a temperature difference in AUnit (1 for Celsius and
// Kelvin, 5/9 for Fahrenheit): measured and modelled temperatures are compared
// as differences in kelvin whatever unit a test keeps them in.
double TemperatureDifferenceToKelvin(TConvType AUnit);

// Unit record: family description, then unit description, both stream strings.
// The distance, time and temperature families and their usual units are always
// written with their German texts.
void WriteConvType(BinWriter& S, TConvType AUnit);
// Reads a unit record. A family or unit that matches nothing gives
// CIllegalConvType; every later conversion with it raises the conversion error.
TConvType ReadConvType(BinReader& S);

// "Meter" -> "m", "Millimeter" -> "mm", "Zentimeter" -> "cm", "Fuß" -> "ft",
// "Zoll" -> "in", "Yard" -> "yd"; other texts unchanged (exact comparison).
QString LengthUnitAbbreviation(const QString& ADescription);
// "Sekunde" -> "s", "Minute" -> "min", "Stunde" -> "h", "Tag" -> "d".
QString TimeUnitAbbreviation(const QString& ADescription);

// A callback bound to an object that gives the unit of one quantity.
using TUnitFunction = std::function<TConvType()>;
enum class TUnitQuantity { Flow, Time, Power, Temperature };
// The unit of the callback; an unbound callback raises EDwqError
// "No unit specified for Flow" (Time, Power, Temperature).
TConvType CallUnitFunction(const TUnitFunction& AFunction, TUnitQuantity AQuantity);

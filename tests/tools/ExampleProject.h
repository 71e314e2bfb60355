#pragma once
// Builds the example project that ships with the program from the measured
// sand-box test of Beier, Smith and Spitler (2011): its inlet and outlet
// temperatures, its heater power and the borehole as the data set describes it.
#include <QString>
#include <memory>

class TProject;

// Reads the data file (two header lines, then time [s], inlet [°C], outlet
// [°C], heater power as a fraction of 1056 W, tab-separated) into a new
// project. Raises EDwqError when the file cannot be read.
std::unique_ptr<TProject> BuildSandboxExampleProject(const QString& ADataFile);

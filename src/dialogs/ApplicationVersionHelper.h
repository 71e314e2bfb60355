#pragma once
// The running program's version information, shared for the program's life.
#include "dialogs/VersionInfo.h"

// The version data compiled in from the build: file and product version from
// the project's version, product name "DWQ", German (Windows-1252) strings.
TVersionData ProgramVersionData();
// The shared reader of the running program, made at first use.
const TVersionInfo& ApplicationVersionInfo();

#pragma once
// The system's reasons for a failed call, in the interface language, for every
// reader and writer of files.
#include <QString>

// The system's reason for the error number in the interface language
// ("Kein Platz auf dem Gerät"); rare reasons in the system's own words.
QString SystemErrorText(int AErrno);

#pragma once
// File names that the user typed or chose, on their way into the program.
#include <QString>

// The name as a path that Qt reads as a file of the file system. Qt takes a
// name beginning with ":" for one of the program's built-in resources, while
// the user means a file of the current folder by it (":site.DWQ"): "./" in
// front says so. Every other name stays as it is.
QString UserFilePath(const QString& AName);

#pragma once
// The system's 8-bit code page (Windows-1252) and the decoding of text files:
// UTF-16 (little or big endian) after its byte-order mark, UTF-8 (with or
// without byte-order mark) when the bytes are valid UTF-8, else Windows-1252.
#include <QByteArray>
#include <QString>

QString Cp1252ToString(const QByteArray& bytes);
QByteArray StringToCp1252(const QString& s);  // characters outside the code page become '?'
QString DecodeTextFile(const QByteArray& bytes);
bool IsValidUtf8(const QByteArray& bytes);

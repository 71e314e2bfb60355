#pragma once
// The system's 8-bit code page (Windows-1252) and the decoding of text files:
// UTF-16 (little or big endian) after its byte-order mark, UTF-8 (with or
// without byte-order mark) when the bytes are valid UTF-8, else Windows-1252.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

QString Cp1252ToString(const QByteArray& bytes);
QByteArray StringToCp1252(const QString& s);  // characters outside the code page become '?'
QString DecodeTextFile(const QByteArray& bytes);
bool IsValidUtf8(const QByteArray& bytes);

class QIODevice;

// How reading a text file line by line ended.
struct TTextLinesRead {
  bool ReadFailed = false;  // the device reported an error (its errorString says why)
  qint64 TooLongLine = 0;   // 1-based number of a line longer than the limit, 0 for none
};

// Reads the text of ADevice from its start in pieces and hands each line to
// ALine, without its line end (CR LF, LF or CR; a line end after the last line
// adds no empty line). The text is decoded as DecodeTextFile decodes the whole
// file, so that every line reads alike either way; what is held at any time is
// one piece and one line, whatever the size of the file. Reading stops at a
// read error, or at the first line longer than AMaxLineChars, which is not
// handed on. The device must be able to go back to its start.
TTextLinesRead ReadTextLines(QIODevice& ADevice, qsizetype AMaxLineChars,
                             const std::function<void(QStringView ALine)>& ALine);

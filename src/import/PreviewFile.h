#pragma once
// The head of a text file as a preview window shows it: the first lines, each
// cut to what a grid row can show. What is held stays in proportion to what
// is shown, whatever the size of the file: a file of one line of 200 MB holds
// one short line, and a device or a pipe chosen as a file is refused before
// anything is read from it. Free of widgets.
#include <QByteArray>
#include <QString>
#include <vector>

class TTextLines;

struct TPreviewLimits {
  int MaxLines = 10000;           // lines held at most
  int MaxLineChars = 2000;        // characters held of each line
  qint64 MaxBytes = 4LL << 20;    // bytes read from the head of a file
};

class TPreviewLines {
public:
  TPreviewLines() = default;
  // The first lines of ALines, each cut to the limit.
  explicit TPreviewLines(const TTextLines& ALines, const TPreviewLimits& ALimits = {});

  int Count() const { return static_cast<int>(FLines.size()); }
  const QString& Line(int i) const { return FLines[static_cast<size_t>(i)]; }
  // False when the file goes on beyond the lines held.
  bool Complete() const { return FComplete; }
  // Characters held over all lines: what the preview costs.
  qint64 HeldChars() const;

  // The lines of the head of a text. AGoesOn tells that the text continues
  // beyond AHead: a line cut by the end of the head is then left out, unless
  // it is the only one, and the preview is not complete.
  static TPreviewLines FromHead(const QByteArray& AHead, bool AGoesOn, const TPreviewLimits& ALimits = {});

private:
  std::vector<QString> FLines;
  bool FComplete = true;
};

// Reads the head of a regular file (at most ALimits.MaxBytes of it) for a
// preview. Raises EDwqError when the file is no regular file or cannot be read.
TPreviewLines ReadPreviewFile(const QString& AFilename, const TPreviewLimits& ALimits = {});

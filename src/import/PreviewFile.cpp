#include "import/PreviewFile.h"

#include "import/ImportDataCore.h"
#include "platform/core/Errors.h"
#include "platform/core/ReadFile.h"
#include "platform/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <algorithm>

TPreviewLines::TPreviewLines(const TTextLines& ALines, const TPreviewLimits& ALimits) {
  const int n = std::min(ALines.Count(), std::max(ALimits.MaxLines, 0));
  FLines.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) FLines.push_back(ALines.Line(i).left(ALimits.MaxLineChars).toString());
  FComplete = n == ALines.Count();
}

qint64 TPreviewLines::HeldChars() const {
  qint64 n = 0;
  for (const QString& l : FLines) n += l.size();
  return n;
}

namespace {

// Where a head that stops inside a line is cut: after its last line end; in a
// head without one, before a UTF-8 sequence that the cut split, so that the
// one long line keeps its beginning and its encoding is still recognised.
qsizetype HeadEnd(const QByteArray& AHead) {
  const qsizetype lastEnd = std::max(AHead.lastIndexOf('\n'), AHead.lastIndexOf('\r'));
  if (lastEnd >= 0) return lastEnd + 1;
  qsizetype end = AHead.size();
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(AHead[i]); };
  qsizetype cont = 0;
  while (end > 0 && cont < 3 && (byte(end - 1) & 0xC0) == 0x80) {
    --end;
    ++cont;
  }
  if (end > 0 && byte(end - 1) >= 0xC0) return end - 1;
  return AHead.size();
}

}  // namespace

TPreviewLines TPreviewLines::FromHead(const QByteArray& AHead, bool AGoesOn, const TPreviewLimits& ALimits) {
  const bool utf16 = AHead.startsWith("\xFF\xFE") || AHead.startsWith("\xFE\xFF");
  QByteArray head = AHead;
  if (AGoesOn && !utf16) head.truncate(HeadEnd(AHead));
  if (AGoesOn && utf16) head.truncate(head.size() & ~qsizetype(1));
  TPreviewLines r;
  {
    const TTextLines lines(DecodeTextFile(head));
    r = TPreviewLines(lines, ALimits);
    // A UTF-16 head is cut between characters, not after a line end: a last
    // line that the cut shortened is left out as from any other head.
    if (AGoesOn && utf16 && !lines.LastLineEnded() && lines.Count() > 1 && r.Count() == lines.Count())
      r.FLines.pop_back();
  }
  if (AGoesOn) r.FComplete = false;
  return r;
}

TPreviewLines ReadPreviewFile(const QString& AFilename, const TPreviewLimits& ALimits) {
  // One byte more than the head tells whether the file goes on.
  const qint64 limit = std::max<qint64>(ALimits.MaxBytes, 0);
  QByteArray head = ReadStandingFile(AFilename, [limit](TFileReader& f) {
    f.Open();
    return f.ReadBytes(limit + 1);
  });
  const bool goesOn = head.size() > limit;
  if (goesOn) head.truncate(limit);
  return TPreviewLines::FromHead(head, goesOn, ALimits);
}

// libFuzzer target over the update information that the update check
// downloads ("webinfo.xml").
//
// The whole input is the file. Besides crashes, sanitizer reports, hangs and
// stack overflows it traps on broken invariants: a document is built only from
// a file nested no deeper than the limit, no more news items are taken than
// the panel shows, and a release that is found is one of the main version
// asked for.
#include "dialogs/UpdateDlg.h"
#include "platform/core/Errors.h"

#include <QByteArray>
#include <QDomDocument>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Nesting depth of the elements from Root down, without recursion.
int ElementDepth(const QDomElement& Root) {
  int deepest = 0, depth = 0;
  QDomNode n = Root;
  for (;;) {
    if (n.isElement()) deepest = std::max(deepest, ++depth);
    if (n.isElement() && !n.firstChild().isNull()) {
      n = n.firstChild();
      continue;
    }
    // n is done: leave it and every ancestor that has no next sibling.
    for (;;) {
      if (n.isElement()) --depth;
      if (n == Root) return deepest;
      if (!n.nextSibling().isNull()) {
        n = n.nextSibling();
        break;
      }
      n = n.parentNode();
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QDomDocument doc;
  try {
    ParseUpdateInformation(bytes, doc);
  } catch (const EDwqError&) {
    return 0;  // a refused file is a result, not a fault
  }
  Check(ElementDepth(doc.documentElement()) <= MaxUpdateInformationDepth);
  Check(NewsItems(doc).size() <= MaxNewsItems);
  TUpdateProgramm release;
  try {
    if (release.FindProgram(QStringLiteral("DWQ"), 2, &doc)) Check(release.MainVersion() == 2);
  } catch (const EDwqError&) {
    // A version entry that is no integer is reported to the user.
  }
  return 0;
}

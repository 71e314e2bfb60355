/*
 * Turns an error number into a reason in the interface language: common numbers map to a German
 * and English pair through InterfaceText, any other to the C library's own text.
 */
#include "platform/core/SystemErrors.h"

#include "platform/core/StringTable.h"

#include <cerrno>
#include <cstring>

QString SystemErrorText(int AErrno) {
  // Each text is chosen by the language current at the call, so a later language switch changes
  // only later results.
  switch (AErrno) {
    case ENOSPC: return InterfaceText("Kein Platz auf dem Gerät", "No space left on device");
    case EDQUOT: return InterfaceText("Der zugeteilte Plattenplatz ist erschöpft", "Disk quota exceeded");
    case EFBIG: return InterfaceText("Die Datei ist zu groß", "File too large");
    case EACCES: return InterfaceText("Keine Berechtigung", "Permission denied");
    case EPERM: return InterfaceText("Die Operation ist nicht erlaubt", "Operation not permitted");
    case EROFS: return InterfaceText("Das Dateisystem ist nur lesbar", "Read-only file system");
    case EIO: return InterfaceText("Ein-/Ausgabefehler", "Input/output error");
    case ENOENT: return InterfaceText("Datei oder Verzeichnis nicht gefunden", "No such file or directory");
    case ENOTDIR: return InterfaceText("Ist kein Verzeichnis", "Not a directory");
    case EISDIR: return InterfaceText("Ist ein Verzeichnis", "Is a directory");
    case ENAMETOOLONG: return InterfaceText("Der Dateiname ist zu lang", "File name too long");
    case ELOOP: return InterfaceText("Zu viele Ebenen aus symbolischen Links", "Too many levels of symbolic links");
    case EXDEV: return InterfaceText("Ungültige Verknüpfung über Gerätegrenzen hinweg", "Invalid cross-device link");
    case EBUSY: return InterfaceText("Das Gerät oder die Ressource ist belegt", "Device or resource busy");
    case EMFILE: return InterfaceText("Zu viele offene Dateien", "Too many open files");
    case ENFILE: return InterfaceText("Zu viele offene Dateien im System", "Too many open files in system");
    case ENOMEM: return InterfaceText("Nicht genügend Hauptspeicher verfügbar", "Cannot allocate memory");
    case EINVAL: return InterfaceText("Ungültiges Argument", "Invalid argument");
    default: break;
  }
  // Rarer reasons in the system's own words.
  char buffer[256] = {};
  // Uses the GNU form of strerror_r, which returns a pointer to the text, either into buffer or to
  // a static string; that text is read in the local 8-bit encoding.
  return QString::fromLocal8Bit(strerror_r(AErrno, buffer, sizeof buffer));
}

#pragma once
// Messages between running instances of the program, in place of window
// messages broadcast to all applications. Each instance listens on a local
// socket in a folder that only the user can enter; sending connects to every
// other socket there and writes one fixed token. Messages carry no data: a
// receiver accepts only the known tokens and ignores everything else. The one
// question an instance asks the others is whether one of them holds a file;
// the holder answers and comes forward.
// A connection that has not delivered its line within a short time is closed,
// and only a few connections are kept open at a time.
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

class TInstanceBus : public QObject {
  Q_OBJECT
public:
  // The two messages the program exchanges.
  static const QString SettingsChanged;  // "DWQSettingsChanged"
  static const QString FilesChanged;     // "DWQFilesChanged"

  // Listens in AFolder (empty: "dwq" below the user's runtime folder). The
  // folder is created with owner-only access; one that others can enter or
  // that belongs to someone else leaves the bus switched off.
  explicit TInstanceBus(const QString& AFolder = QString(), QObject* parent = nullptr);
  ~TInstanceBus() override;

  bool Listening() const;
  QString ServerPath() const { return FServerPath; }
  static QString DefaultFolder();

  // Posts a known message to every other instance; returns the number reached.
  // Sockets of instances that are gone are removed. An unknown message is not sent.
  int Broadcast(const QString& AMessage);

  // Asks the other instances whether one of them holds AFileName (compared by
  // canonical path); true when one answers that it does (it has come forward).
  // Waits up to AReplyMs for each answer.
  bool AskHolderToShow(const QString& AFileName, int AReplyMs = 2000);
  // Answers another instance's question: true when this instance holds the
  // file of the canonical path given, and has brought its window forward.
  std::function<bool(const QString& ACanonicalPath)> OnFileQuery;

  // At most AMaxOpen connections at a time (a further one is closed at once);
  // each is closed after ATimeoutMs whatever it has sent.
  void SetConnectionLimits(int AMaxOpen, int ATimeoutMs);
  int OpenConnections() const { return int(FOpen.size()); }

signals:
  // A known message arrived from another instance.
  void MessageReceived(const QString& AMessage);

private:
  void OnNewConnection();
  void OnReadyRead(QLocalSocket* Socket);
  void Drop(QLocalSocket* Socket);

  QString FFolder;
  QString FServerPath;
  QLocalServer* FServer = nullptr;
  QSet<QLocalSocket*> FOpen;
  int FMaxOpen = 16;
  int FTimeoutMs = 3000;
};

#pragma once
// Messages between running instances of the program, in place of window
// messages broadcast to all applications. Each instance listens on a local
// socket in a folder that only the user can enter; sending connects to every
// other socket there and writes one fixed token. Messages carry no data: a
// receiver accepts only the known tokens and ignores everything else.
#include <QObject>
#include <QString>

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

signals:
  // A known message arrived from another instance.
  void MessageReceived(const QString& AMessage);

private:
  void OnNewConnection();
  void OnReadyRead(QLocalSocket* Socket);

  QString FFolder;
  QString FServerPath;
  QLocalServer* FServer = nullptr;
};

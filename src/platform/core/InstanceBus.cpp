#include "platform/core/InstanceBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

const QString TInstanceBus::SettingsChanged = QStringLiteral("DWQSettingsChanged");
const QString TInstanceBus::FilesChanged = QStringLiteral("DWQFilesChanged");

namespace {
// A message is its token and a line end; anything longer is not one of ours.
constexpr qint64 kMaxMessage = 64;
const char* const kSocketSuffix = ".sock";

bool KnownMessage(const QString& m) {
  return m == TInstanceBus::SettingsChanged || m == TInstanceBus::FilesChanged;
}

// The folder must be ours and closed to everyone else.
bool PrivateFolder(const QString& folder) {
  QDir().mkpath(folder);
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  struct stat st {};
  if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}
}  // namespace

QString TInstanceBus::DefaultFolder() {
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) runtime = QDir::temp().filePath(QStringLiteral("runtime-%1").arg(::getuid()));
  return QDir(runtime).filePath(QStringLiteral("dwq"));
}

TInstanceBus::TInstanceBus(const QString& AFolder, QObject* parent)
    : QObject(parent), FFolder(AFolder.isEmpty() ? DefaultFolder() : AFolder) {
  if (!PrivateFolder(FFolder)) return;
  static int counter = 0;
  FServerPath = QDir(FFolder).filePath(
      QStringLiteral("%1-%2%3").arg(QCoreApplication::applicationPid()).arg(++counter).arg(kSocketSuffix));
  QLocalServer::removeServer(FServerPath);
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(FServerPath)) {
    delete FServer;
    FServer = nullptr;
    FServerPath.clear();
    return;
  }
  connect(FServer, &QLocalServer::newConnection, this, &TInstanceBus::OnNewConnection);
}

TInstanceBus::~TInstanceBus() {
  if (FServer) FServer->close();  // removes the socket file
}

bool TInstanceBus::Listening() const { return FServer && FServer->isListening(); }

int TInstanceBus::Broadcast(const QString& AMessage) {
  if (!KnownMessage(AMessage) || !PrivateFolder(FFolder)) return 0;
  const QByteArray data = AMessage.toLatin1() + '\n';
  int reached = 0;
  const QDir dir(FFolder);
  for (const QString& name : dir.entryList({QStringLiteral("*") + kSocketSuffix}, QDir::System | QDir::Files)) {
    const QString path = dir.filePath(name);
    if (path == FServerPath) continue;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(200)) {
      // Nobody listens there any more: an instance that did not end cleanly.
      if (socket.error() == QLocalSocket::ConnectionRefusedError ||
          socket.error() == QLocalSocket::ServerNotFoundError)
        QFile::remove(path);
      continue;
    }
    socket.write(data);
    socket.waitForBytesWritten(200);
    socket.disconnectFromServer();
    ++reached;
  }
  return reached;
}

void TInstanceBus::OnNewConnection() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    if (socket->bytesAvailable() > 0) OnReadyRead(socket);
  }
}

void TInstanceBus::OnReadyRead(QLocalSocket* Socket) {
  if (Socket->bytesAvailable() > kMaxMessage) {
    Socket->abort();
    return;
  }
  if (!Socket->canReadLine()) return;
  const QByteArray line = Socket->readLine(kMaxMessage).trimmed();
  Socket->disconnectFromServer();
  const QString m = QString::fromLatin1(line);
  if (KnownMessage(m)) emit MessageReceived(m);
}

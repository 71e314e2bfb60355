#include "platform/core/InstanceBus.h"

#include "platform/core/UserFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

const QString TInstanceBus::SettingsChanged = QStringLiteral("DWQSettingsChanged");
const QString TInstanceBus::FilesChanged = QStringLiteral("DWQFilesChanged");

namespace {
// A message is its token and a line end, or the file question with a
// percent-encoded path; anything longer is not one of ours.
constexpr qint64 kMaxMessage = 16384;
const char* const kSocketSuffix = ".sock";
const QByteArray kFileQuery = QByteArrayLiteral("DWQHoldsFile ");
const QByteArray kYes = QByteArrayLiteral("1\n");
const QByteArray kNo = QByteArrayLiteral("0\n");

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

namespace {
// Connects to every other instance's socket in Folder (skipping Own) and runs
// Talk on each connected socket; sockets nobody listens on any more are removed.
template <class F>
void ForEachOtherInstance(const QString& Folder, const QString& Own, F Talk) {
  const QDir dir(Folder);
  for (const QString& name : dir.entryList({QStringLiteral("*") + kSocketSuffix}, QDir::System | QDir::Files)) {
    const QString path = dir.filePath(name);
    if (path == Own) continue;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(200)) {
      // Nobody listens there any more: an instance that did not end cleanly.
      if (socket.error() == QLocalSocket::ConnectionRefusedError ||
          socket.error() == QLocalSocket::ServerNotFoundError)
        QFile::remove(path);
      continue;
    }
    if (!Talk(socket)) return;
  }
}
}  // namespace

int TInstanceBus::Broadcast(const QString& AMessage) {
  if (!KnownMessage(AMessage) || !PrivateFolder(FFolder)) return 0;
  const QByteArray data = AMessage.toLatin1() + '\n';
  int reached = 0;
  ForEachOtherInstance(FFolder, FServerPath, [&](QLocalSocket& socket) {
    socket.write(data);
    socket.waitForBytesWritten(200);
    socket.disconnectFromServer();
    ++reached;
    return true;
  });
  return reached;
}

bool TInstanceBus::AskHolderToShow(const QString& AFileName, int AReplyMs) {
  const QString canonical = QFileInfo(UserFilePath(AFileName)).canonicalFilePath();
  if (canonical.isEmpty() || !PrivateFolder(FFolder)) return false;
  const QByteArray question = kFileQuery + QUrl::toPercentEncoding(canonical) + '\n';
  if (question.size() > kMaxMessage) return false;
  bool held = false;
  ForEachOtherInstance(FFolder, FServerPath, [&](QLocalSocket& socket) {
    socket.write(question);
    socket.waitForBytesWritten(200);
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine() && waited.elapsed() < AReplyMs &&
           socket.waitForReadyRead(int(std::max<qint64>(1, AReplyMs - waited.elapsed())))) {
    }
    held = socket.canReadLine() && socket.readLine(8) == kYes;
    socket.abort();
    return !held;
  });
  return held;
}

void TInstanceBus::SetConnectionLimits(int AMaxOpen, int ATimeoutMs) {
  FMaxOpen = std::max(1, AMaxOpen);
  FTimeoutMs = std::max(1, ATimeoutMs);
}

void TInstanceBus::OnNewConnection() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    if (FOpen.size() >= FMaxOpen) {
      // Legitimate senders deliver their line at once; a crowd of connections
      // is not ours and must not use up the process's descriptors.
      socket->abort();
      socket->deleteLater();
      continue;
    }
    FOpen.insert(socket);
    socket->setReadBufferSize(kMaxMessage + 1);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    // Idle or half-sent connections end after a while.
    QTimer::singleShot(FTimeoutMs, socket, [this, socket] { Drop(socket); });
    if (socket->bytesAvailable() > 0) OnReadyRead(socket);
  }
}

void TInstanceBus::Drop(QLocalSocket* Socket) {
  if (!FOpen.remove(Socket)) return;
  Socket->disconnect(this);
  Socket->abort();
  Socket->deleteLater();
}

void TInstanceBus::OnReadyRead(QLocalSocket* Socket) {
  if (!FOpen.contains(Socket)) return;
  if (!Socket->canReadLine()) {
    if (Socket->bytesAvailable() > kMaxMessage) Drop(Socket);
    return;
  }
  const QByteArray line = Socket->readLine(kMaxMessage + 1);
  if (!line.endsWith('\n')) {
    Drop(Socket);
    return;
  }
  const QByteArray text = line.trimmed();
  if (text.startsWith(kFileQuery)) {
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(kFileQuery.size())));
    const bool held = OnFileQuery && !path.isEmpty() && OnFileQuery(path);
    if (!FOpen.contains(Socket)) return;  // the answer ran an event loop that closed it
    Socket->write(held ? kYes : kNo);
    // Closes once the answer is written; the time-out still applies.
    Socket->disconnectFromServer();
    return;
  }
  Socket->disconnectFromServer();
  const QString m = QString::fromLatin1(text);
  if (KnownMessage(m)) emit MessageReceived(m);
}

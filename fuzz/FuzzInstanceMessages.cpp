// libFuzzer target over the messages that another running instance sends on
// the instance channel.
//
// One bus listens in a private folder of its own; every input is sent to it
// over a local socket like another instance would, in chunks: the first byte
// is the size of a chunk (0: all at once), the rest is what is sent. The
// event loop then runs until the bus has answered or closed the connection.
// Besides crashes, sanitizer reports and hangs it traps on broken invariants:
// only the known messages are passed on, a file question reaches the program
// with a path that is not empty, an answer is one of the two the bus gives,
// and no more connections stay open than the bus allows.
#include "platform/core/InstanceBus.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr int kMaxOpen = 4;
// Connections that have not sent a line are closed after this long; the
// target waits no longer than a few times this for one input.
constexpr int kTimeoutMs = 20;

struct TChannel {
  TChannel() : Bus(Dir.filePath(QStringLiteral("bus"))) {
    Check(Bus.Listening());
    Bus.SetConnectionLimits(kMaxOpen, kTimeoutMs);
    Bus.OnFileQuery = [](const QString& path) {
      Check(!path.isEmpty());
      return path == QLatin1String("/held/file.DWQ");
    };
    QObject::connect(&Bus, &TInstanceBus::MessageReceived, [](const QString& m) {
      Check(m == TInstanceBus::SettingsChanged || m == TInstanceBus::FilesChanged);
    });
  }
  QTemporaryDir Dir;
  TInstanceBus Bus;
};

TChannel* Channel = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  Channel = new TChannel;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const qsizetype chunk = data[0] == 0 ? qsizetype(size) : qsizetype(data[0]);
  const QByteArray message(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  QLocalSocket socket;
  socket.connectToServer(Channel->Bus.ServerPath());
  if (!socket.waitForConnected(1000)) return 0;
  for (qsizetype at = 0; at < message.size() && socket.state() == QLocalSocket::ConnectedState; at += chunk) {
    socket.write(message.mid(at, chunk));
    socket.flush();
    QCoreApplication::processEvents();
  }
  QElapsedTimer waited;
  waited.start();
  while (socket.state() == QLocalSocket::ConnectedState && waited.elapsed() < 5 * kTimeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, kTimeoutMs);
    socket.waitForReadyRead(1);
  }
  const QByteArray answer = socket.readAll();
  Check(answer.isEmpty() || answer == "0\n" || answer == "1\n");
  socket.abort();
  QCoreApplication::processEvents();
  Check(Channel->Bus.OpenConnections() <= kMaxOpen);
  return 0;
}

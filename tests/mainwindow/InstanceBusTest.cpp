// Two instance buses in one process exchange the program's two messages; a
// stranger's bytes on the socket are ignored; a file is held by one window only.
#include "mainwindow/mainscreen.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "platform/core/InstanceBus.h"
#include "support/RecordingLauncher.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QThread>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

TEST(InstanceBus, TwoBusesExchangeTheKnownMessagesOnly) {
  QTemporaryDir dir;
  const QString folder = QDir(dir.path()).filePath("bus");
  TInstanceBus a(folder), b(folder);
  ASSERT_TRUE(a.Listening());
  ASSERT_TRUE(b.Listening());
  EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
  QSignalSpy gotA(&a, &TInstanceBus::MessageReceived), gotB(&b, &TInstanceBus::MessageReceived);
  EXPECT_EQ(a.Broadcast(TInstanceBus::SettingsChanged), 1);  // not to itself
  ASSERT_TRUE(WaitForEvents([&] { return gotB.size() == 1; }));
  EXPECT_EQ(gotB.at(0).at(0).toString(), "DWQSettingsChanged");
  EXPECT_EQ(b.Broadcast(TInstanceBus::FilesChanged), 1);
  ASSERT_TRUE(WaitForEvents([&] { return gotA.size() == 1; }));
  EXPECT_EQ(gotA.at(0).at(0).toString(), "DWQFilesChanged");
  EXPECT_EQ(a.Broadcast("rm -rf /"), 0);

  // Hostile writers: an unknown token, a flood, a half line.
  for (const QByteArray& bytes : {QByteArray("DWQSettingsChangedX\n"), QByteArray(100000, 'A'),
                                  QByteArray("DWQFilesCh"), QByteArray("\n\n")}) {
    QLocalSocket s;
    s.connectToServer(b.ServerPath());
    ASSERT_TRUE(s.waitForConnected(1000));
    s.write(bytes);
    s.waitForBytesWritten(1000);
    s.disconnectFromServer();
  }
  QTest::qWait(200);
  EXPECT_EQ(gotB.size(), 1);
  EXPECT_EQ(gotA.size(), 1);
}

TEST(InstanceBus, SocketsOfEndedInstancesAreRemoved) {
  QTemporaryDir dir;
  const QString folder = QDir(dir.path()).filePath("bus");
  TInstanceBus a(folder);
  QString stale;
  {
    TInstanceBus gone(folder);
    stale = gone.ServerPath();
  }
  // A file left behind by an instance that did not end cleanly.
  QFile f(stale);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_EQ(a.Broadcast(TInstanceBus::FilesChanged), 0);
}

TEST(InstanceBus, AWindowReReadsSettingsWhenAnotherAnnouncesThem) {
  QTemporaryDir dir;
  TMainServices s;
  s.BusFolder = QDir(dir.path()).filePath("bus");
  TFormMain w(nullptr, s);
  TInstanceBus other(s.BusFolder);
  {
    TSettingsIniFile ini;
    ini.WriteBool("Environment", "AutoSave", true);
    ini.UpdateFile();
  }
  AutoSave = false;
  EXPECT_EQ(other.Broadcast(TInstanceBus::SettingsChanged), 1);
  ASSERT_TRUE(WaitForEvents([] { return AutoSave; }));
  EXPECT_TRUE(w.AutoSaveTimer->isActive());
  AutoSave = false;
  TSettingsIniFile ini;
  ini.EraseSection("Environment");
  ini.UpdateFile();
}

namespace {

// Another running instance: a bus with an event loop in a thread of its own,
// so that it answers while this thread waits for the answer.
class TOtherInstance : public QThread {
public:
  TOtherInstance(const QString& AFolder, const QString& AHeldFile)
      : FFolder(AFolder), FHeld(QFileInfo(AHeldFile).canonicalFilePath()) {
    start();
    while (!Ready) QThread::msleep(5);
  }
  ~TOtherInstance() override {
    quit();
    wait();
  }
  std::atomic<int> Questions{0};

protected:
  void run() override {
    TInstanceBus bus(FFolder);
    bus.OnFileQuery = [this](const QString& path) {
      ++Questions;
      return !FHeld.isEmpty() && path == FHeld;
    };
    Ready = true;
    exec();
  }

private:
  QString FFolder, FHeld;
  std::atomic<bool> Ready{false};
};

// Asks from a thread of its own while this thread's events run, as a separate
// program would ask a window of this process.
bool AskFromAnotherInstance(const QString& AFolder, const QString& AFile) {
  std::atomic<int> answer{-1};
  std::unique_ptr<QThread> t(QThread::create([&] {
    TInstanceBus asker(AFolder);
    answer = asker.AskHolderToShow(AFile) ? 1 : 0;
  }));
  t->start();
  EXPECT_TRUE(WaitForEvents([&] { return answer >= 0; }));
  t->wait();
  return answer == 1;
}

QString SavedProject(const QString& AFileName) {
  TProject p;
  SaveProjectFile(p, AFileName, false);
  return AFileName;
}

}  // namespace

TEST(InstanceBus, TheQuestionForAFileIsAnsweredByItsHolderOnly) {
  QTemporaryDir dir;
  const QString folder = QDir(dir.path()).filePath("bus");
  QDir(dir.path()).mkpath("sub");
  const QString held = SavedProject(QDir(dir.path()).filePath("held.DWQ"));
  const QString other = SavedProject(QDir(dir.path()).filePath("other.DWQ"));
  TOtherInstance holder(folder, held), bystander(folder, QString());
  TInstanceBus me(folder);
  // Another spelling of the same file is the same file.
  EXPECT_TRUE(me.AskHolderToShow(QDir(dir.path()).filePath("sub/../held.DWQ")));
  EXPECT_FALSE(me.AskHolderToShow(other));
  EXPECT_FALSE(me.AskHolderToShow(QDir(dir.path()).filePath("missing.DWQ")));
  EXPECT_EQ(holder.Questions, 2);
}

// A window with its own bus folder and a launcher that records second instances.
class FileHolder : public testing::Test {
protected:
  FileHolder() {
    TMainServices s;
    s.Launcher = &Launcher;
    s.BusFolder = Folder;
    W = std::make_unique<TFormMain>(nullptr, s);
  }
  QString Saved(const char* AName) { return SavedProject(QDir(Dir.path()).filePath(QLatin1String(AName))); }

  QTemporaryDir Dir;
  const QString Folder = QDir(Dir.path()).filePath("bus");
  TRecordingLauncher Launcher;
  std::unique_ptr<TFormMain> W;
};

TEST_F(FileHolder, AWindowHoldingTheFileComesForwardWhenAsked) {
  const QString file = Saved("held.DWQ");
  ASSERT_TRUE(W->Open(file));
  W->showMinimized();
  EXPECT_FALSE(AskFromAnotherInstance(Folder, Saved("other.DWQ")));
  EXPECT_TRUE(W->isMinimized());
  EXPECT_TRUE(AskFromAnotherInstance(Folder, file));
  EXPECT_FALSE(W->isMinimized());
  // Opening its own file again opens nothing: no second window on it.
  const TProject* project = W->Project();
  W->FileOpenAccept(file);
  EXPECT_EQ(W->Project(), project);
  EXPECT_TRUE(Launcher.Calls.isEmpty());
}

TEST_F(FileHolder, OpeningAFileThatAnotherInstanceHoldsShowsItThere) {
  const QString held = Saved("held.DWQ");
  const QString free = Saved("free.DWQ");
  TOtherInstance holder(Folder, held);
  // From the welcome panel (a recent-files entry, the command line): nothing opens here.
  EXPECT_FALSE(W->Open(held));
  EXPECT_EQ(W->Project(), nullptr);
  EXPECT_EQ(holder.Questions, 1);
  // With a project open: no second instance for the held file, one for another.
  W->ResetToNewProject();
  W->FileOpenAccept(held);
  EXPECT_TRUE(Launcher.Calls.isEmpty());
  EXPECT_EQ(holder.Questions, 2);
  W->FileOpenAccept(free);
  ASSERT_EQ(Launcher.Calls.size(), 1);
  EXPECT_EQ(QFileInfo(Launcher.Calls[0].last()).canonicalFilePath(), QFileInfo(free).canonicalFilePath());
}

// Connections that send nothing, or half a message, are closed after the
// time-out, and no more than the limit are held open meanwhile.
TEST(InstanceBus, IdleConnectionsTimeOutAndTheirNumberIsBounded) {
  QTemporaryDir dir;
  const QString folder = QDir(dir.path()).filePath("bus");
  TInstanceBus bus(folder);
  const auto connectClients = [&](int n, const QByteArray& sent) {
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < n; ++i) {
      clients.push_back(std::make_unique<QLocalSocket>());
      clients.back()->connectToServer(bus.ServerPath());
      EXPECT_TRUE(clients.back()->waitForConnected(1000));
      if (!sent.isEmpty()) {
        clients.back()->write(sent);
        clients.back()->flush();
      }
    }
    return clients;
  };
  const auto stillConnected = [](const std::vector<std::unique_ptr<QLocalSocket>>& clients) {
    QCoreApplication::processEvents();
    int n = 0;
    for (const auto& c : clients) n += c->state() == QLocalSocket::ConnectedState;
    return n;
  };

  bus.SetConnectionLimits(8, 60000);
  {
    auto clients = connectClients(40, QByteArray());
    EXPECT_TRUE(WaitForEvents([&] { return stillConnected(clients) == 8; })) << stillConnected(clients);
    EXPECT_EQ(bus.OpenConnections(), 8);
  }
  EXPECT_TRUE(WaitForEvents([&] { return bus.OpenConnections() == 0; }));

  bus.SetConnectionLimits(100, 200);
  for (const QByteArray& sent : {QByteArray(), QByteArray("DWQFilesCh")}) {
    auto clients = connectClients(20, sent);
    EXPECT_TRUE(WaitForEvents([&] { return stillConnected(clients) == 0; })) << stillConnected(clients);
    EXPECT_EQ(bus.OpenConnections(), 0);
  }
  // The bus still hears the other instances.
  QSignalSpy got(&bus, &TInstanceBus::MessageReceived);
  TInstanceBus other(folder);
  EXPECT_EQ(other.Broadcast(TInstanceBus::FilesChanged), 1);
  EXPECT_TRUE(WaitForEvents([&] { return got.size() == 1; }));
}

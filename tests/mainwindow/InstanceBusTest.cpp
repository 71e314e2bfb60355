// Two instance buses in one process exchange the program's two messages; a
// stranger's bytes on the socket are ignored.
#include "mainwindow/mainscreen.h"
#include "model/Settings.h"
#include "platform/core/InstanceBus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

TEST(InstanceBus, TwoBusesExchangeTheKnownMessagesOnly) {
  QTemporaryDir dir;
  const QString folder = QDir(dir.path()).filePath("bus");
  TInstanceBus a(folder), b(folder);
  ASSERT_TRUE(a.Listening());
  ASSERT_TRUE(b.Listening());
  EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
  QSignalSpy gotA(&a, &TInstanceBus::MessageReceived), gotB(&b, &TInstanceBus::MessageReceived);
  EXPECT_EQ(a.Broadcast(TInstanceBus::SettingsChanged), 1);  // not to itself
  QTRY_COMPARE(gotB.size(), 1);
  EXPECT_EQ(gotB.at(0).at(0).toString(), "DWQSettingsChanged");
  EXPECT_EQ(b.Broadcast(TInstanceBus::FilesChanged), 1);
  QTRY_COMPARE(gotA.size(), 1);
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
  QTRY_VERIFY(AutoSave);
  EXPECT_TRUE(w.AutoSaveTimer->isActive());
  AutoSave = false;
  TSettingsIniFile ini;
  ini.EraseSection("Environment");
  ini.UpdateFile();
}

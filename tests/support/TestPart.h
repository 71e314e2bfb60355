#pragma once
// Named parts of a test that run in a process of their own: a fresh start of
// the test program itself, never a fork of it. A fork copies a process that
// runs Qt and worker threads, and a lock one of them held at that moment
// (malloc's, Qt's) stays held in the copy for good. A part is declared once in
// a test source:
//
//   DWQ_TEST_PART(WriteTheReport) { SafeWriteFile(AArgs[0], "report"); }
//
// and gets what the test hands it (paths, values) as text arguments. The test
// program started as a part process (see TestPartRequest) takes the account it
// is asked to before Qt or any thread starts, runs only that part, and reports
// the part's failures to the test that started it, where they become failures
// of that test.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>

using TTestPartBody = void (*)(const QStringList& AArgs);

// Registers a part under AName (unique in the program); true, for a static
// initializer.
bool RegisterTestPart(const char* AName, TTestPartBody ABody);
// The part of that name; null when there is none.
TTestPartBody FindTestPart(const QString& AName);

#define DWQ_TEST_PART(Name)                                                                        \
  static void DwqTestPart_##Name(const QStringList& AArgs);                                        \
  [[maybe_unused]] static const bool DwqTestPartRegistered_##Name =                                \
      RegisterTestPart(#Name, &DwqTestPart_##Name);                                                \
  static void DwqTestPart_##Name([[maybe_unused]] const QStringList& AArgs)

// Runs the part AName here, in this process (as the test's own user).
void RunTestPartHere(const char* AName, const QStringList& AArgs);

// The account a part process runs as: the test's own (no user given), or a
// plain user with the group of the same id (or the primary group Group),
// supplementary groups and a umask of its own where given. Only root can take
// another account.
struct TPartAccount {
  TPartAccount() = default;
  TPartAccount(uid_t AUser) : User(AUser) {}  // NOLINT: a user id is an account
  TPartAccount(uid_t AUser, std::vector<gid_t> AGroups, std::optional<mode_t> AUmask = {})
      : User(AUser), Groups(std::move(AGroups)), Umask(AUmask) {}
  std::optional<uid_t> User;
  std::vector<gid_t> Groups;
  std::optional<mode_t> Umask;
  std::optional<gid_t> Group;
  // The same account in the primary group AGroup.
  TPartAccount InGroup(gid_t AGroup) const {
    TPartAccount a = *this;
    a.Group = AGroup;
    return a;
  }
};

// A part process that the test starts. Finish waits for it and makes the
// part's failures failures of the running test.
class TPartProcess {
public:
  struct TLaunch {
    QString Part;
    QStringList Args;
    TPartAccount Account{};
    QString SettingsRoot{};   // empty: a folder of its own
    std::vector<int> Pass{};  // open descriptors the part process keeps, under the same numbers
    QByteArray PassText{};    // tells the part what the descriptors are (see TCoWorker)
    int Serve = -1;           // a socket: the part runs each time a byte comes on it, and answers
    int Pause = -1;           // a socket: TestPartPause talks over it (see TKillableChild)
  };

  explicit TPartProcess(const TLaunch& ALaunch);
  ~TPartProcess();
  TPartProcess(const TPartProcess&) = delete;
  TPartProcess& operator=(const TPartProcess&) = delete;

  bool Started() const { return FPid > 0; }
  // Why it did not start, or why the part process could not run the part
  // (it could not take the account); empty when it ran.
  const QString& Why() const { return FWhy; }
  // Waits until the process ends. False when the part did not run (Why);
  // else its failures are added to the running test, with an abnormal end.
  bool Finish();
  // Whether the part that Finish waited for had a failure or ended abnormally.
  bool Failed() const { return FFailed; }
  // Kills the process where it is, as the system kills a program; what the
  // part did up to there is not reported.
  void Kill();

private:
  pid_t FPid = -1;
  int FReport = -1;
  QString FWhy;
  bool FFailed = false;
};

// Starts the part process of ALaunch in AProcess with a socket to it, passed
// as the launch's field ASide (Serve or Pause). The test's end of the socket;
// -1 where the process did not start.
int StartPartWithSocket(std::optional<TPartProcess>& AProcess, TPartProcess::TLaunch ALaunch,
                        int TPartProcess::TLaunch::*ASide);

// The part process's side, for the test programs' main. What the command line
// asks (Part is empty for an ordinary run of the tests).
struct TTestPartRequest {
  QString Part;
  QStringList Args;
  TPartAccount Account;
  QString SettingsRoot;
  QByteArray PassText;
  int Report = -1;
  int Serve = -1;
  int Pause = -1;
};
TTestPartRequest TestPartRequest(int argc, char** argv);
// Takes the asked account; called first in main, before Qt or any thread
// starts. Where it cannot, the process says so to the test (which skips) and
// ends.
void EnterPartAccountOrExit(const TTestPartRequest& ARequest);
// Runs the asked part once (or, served, each time it is asked); the exit code
// of the process.
int RunTestPartRequest(const TTestPartRequest& ARequest);
// What the test that started this process passed with its descriptors.
const QByteArray& PassedToTestPart();
// In a part process that the test can pause: tells the test that the part has
// come here, and waits until the test lets it go on (or kills it). Where the
// test has gone, the process ends. Elsewhere it is a failure of the part.
void TestPartPause();

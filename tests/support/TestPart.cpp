/*
 * Keeps a table of named test parts and runs a part either in the current process or in a new copy
 * of the test program started from /proc/self/exe. On the test's side, TPartProcess turns a launch
 * into command-line options, passes on only the chosen descriptors, and Finish reads the report
 * pipe to its end and raises each reported failure as a failure of the test. On the part's side,
 * main parses the options with TestPartRequest and calls EnterPartAccountOrExit before Qt starts.
 * RunTestPartRequest then runs the part once, or once per byte on a serve socket, and writes its
 * failures to the report pipe. TestPartPause waits on a pause socket for the test's answer.
 */
#include "support/TestPart.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A function-local static, so parts registered from static initializers of other files find the
// map built whatever the order of initialization.
std::map<QString, TTestPartBody>& Parts() {
  static std::map<QString, TTestPartBody> parts;
  return parts;
}

// The command line of a part process: these options, then "--" and the part's
// arguments.
constexpr char kPart[] = "--dwq-part=", kUser[] = "--dwq-user=", kGroups[] = "--dwq-groups=", kGroup[] = "--dwq-group=",
               kUmask[] = "--dwq-umask=", kSettings[] = "--dwq-settings=", kPass[] = "--dwq-pass=",
               kReport[] = "--dwq-report=", kServe[] = "--dwq-serve=", kPause[] = "--dwq-pause=";

// Retries on EINTR and on short writes; on any other error, or a zero-byte write, the rest of the
// text is dropped.
void PutAll(int AFd, const QByteArray& AText) {
  for (qsizetype at = 0; at < AText.size();) {
    const ssize_t n = ::write(AFd, AText.constData() + at, size_t(AText.size() - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += n;
  }
}

QByteArray& PassedText() {
  static QByteArray passed;
  return passed;
}

// Stays -1 unless RunTestPartRequest was given a pause descriptor.
int& PauseLink() {
  static int link = -1;
  return link;
}

void CloseIfOpen(int& AFd) {
  if (AFd >= 0) ::close(AFd);
  AFd = -1;
}

// Runs the part and gives its failures, one line each: file, line and message
// (file and message in base64, which holds no tab or line break).
QByteArray FailuresOf(TTestPartBody ABody, const QStringList& AArgs) {
  testing::TestPartResultArray results;
  {
    // INTERCEPT_ALL_THREADS collects failures from every thread of the part; the reporter must go
    // out of scope before the results are read.
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    // An exception becomes a failure in the report instead of ending the part process.
    try {
      ABody(AArgs);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "exception: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "an unknown exception";
    }
  }
  QByteArray report;
  for (int i = 0; i < results.size(); ++i) {
    const testing::TestPartResult& r = results.GetTestPartResult(i);
    if (!r.failed()) continue;
    report += QByteArray(r.file_name() ? r.file_name() : "?").toBase64() + '\t' +
              QByteArray::number(r.line_number()) + '\t' + QByteArray(r.message()).toBase64() + '\n';
  }
  return report;
}

QByteArray NoSuchPart(const QString& AName) {
  return QByteArray("?").toBase64() + "\t0\t" + ("there is no test part " + AName.toUtf8()).toBase64() + '\n';
}

}  // namespace

// Returns true so a namespace-scope bool can be initialized with it; a second part with the same
// name aborts the program.
bool RegisterTestPart(const char* AName, TTestPartBody ABody) {
  if (!Parts().emplace(QString::fromLatin1(AName), ABody).second) {
    std::fprintf(stderr, "two test parts are named %s\n", AName);
    std::abort();
  }
  return true;
}

TTestPartBody FindTestPart(const QString& AName) {
  const auto at = Parts().find(AName);
  return at == Parts().end() ? nullptr : at->second;
}

// Failures of the body land directly in the running test.
void RunTestPartHere(const char* AName, const QStringList& AArgs) {
  const TTestPartBody body = FindTestPart(QString::fromLatin1(AName));
  if (!body) {
    ADD_FAILURE() << "there is no test part " << AName;
    return;
  }
  body(AArgs);
}

// ---- the test's side ----

TPartProcess::TPartProcess(const TLaunch& ALaunch) {
  // A process may keep its own user id; only root may take another one.
  if (ALaunch.Account.User && *ALaunch.Account.User != ::geteuid() && ::geteuid() != 0) {
    FWhy = QStringLiteral("only root can act as another user");
    return;
  }
  int report[2];
  // Both ends close on exec; the child gets the write end only through the dup2 below.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    FWhy = QStringLiteral("no pipe");
    return;
  }
  // The descriptor keeps its number in the child, so the number is passed as text.
  QList<QByteArray> words = {"/proc/self/exe", kPart + ALaunch.Part.toUtf8(),
                             kReport + QByteArray::number(report[1])};
  if (ALaunch.Account.User) words << kUser + QByteArray::number(*ALaunch.Account.User);
  if (!ALaunch.Account.Groups.empty()) {
    QByteArray groups;
    // Groups {10, 20} become "--dwq-groups=10,20".
    for (const gid_t g : ALaunch.Account.Groups) groups += (groups.isEmpty() ? "" : ",") + QByteArray::number(g);
    words << kGroups + groups;
  }
  if (ALaunch.Account.Group) words << kGroup + QByteArray::number(*ALaunch.Account.Group);
  if (ALaunch.Account.Umask) words << kUmask + QByteArray::number(*ALaunch.Account.Umask);
  if (!ALaunch.SettingsRoot.isEmpty()) words << kSettings + QFile::encodeName(ALaunch.SettingsRoot);
  if (!ALaunch.PassText.isEmpty()) words << kPass + ALaunch.PassText;
  if (ALaunch.Serve >= 0) words << kServe + QByteArray::number(ALaunch.Serve);
  if (ALaunch.Pause >= 0) words << kPause + QByteArray::number(ALaunch.Pause);
  // "--" ends the options, so a part argument that starts with "--dwq-" is not read as one.
  words << "--";
  for (const QString& a : ALaunch.Args) words << QFile::encodeName(a);
  std::vector<char*> argv;
  // argv points into the buffers of words, which must live until posix_spawn returns.
  for (QByteArray& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Every descriptor of this process closes on exec; the new process keeps
  // only these. A dup2 onto the same number clears close-on-exec there.
  std::vector<int> keep = ALaunch.Pass;
  keep.push_back(report[1]);
  if (ALaunch.Serve >= 0) keep.push_back(ALaunch.Serve);
  if (ALaunch.Pause >= 0) keep.push_back(ALaunch.Pause);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : keep) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  std::fflush(nullptr);
  const int failed = ::posix_spawn(&FPid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  // posix_spawn returns the error number itself instead of setting errno.
  if (failed != 0) {
    FPid = -1;
    ::close(report[0]);
    FWhy = QStringLiteral("the test program cannot be started again (%1)")
               .arg(QString::fromLocal8Bit(std::strerror(failed)));
    return;
  }
  FReport = report[0];
}

TPartProcess::~TPartProcess() {
  // Finishing here reaps the child and reports its failures even when the owner never called
  // Finish.
  if (FPid > 0) Finish();
}

bool TPartProcess::Finish() {
  if (FPid <= 0) return false;
  QByteArray report;
  char buffer[4096];
  // EOF comes only once every copy of the write end is closed, normally when the child exits.
  for (ssize_t n; (n = ::read(FReport, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    report.append(buffer, n);
  }
  CloseIfOpen(FReport);
  int status = 0;
  while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
  }
  FPid = -1;
  // Written by EnterPartAccountOrExit; this is a reason to skip, not a failure, so Finish returns
  // false.
  if (report.startsWith("refused\n")) {
    FWhy = QString::fromLocal8Bit(report.mid(8));
    return false;
  }
  for (const QByteArray& line : report.split('\n')) {
    const QList<QByteArray> f = line.split('\t');
    // Lines with any other field count, such as the empty piece after the last newline, are
    // ignored.
    if (f.size() == 3)
      ADD_FAILURE_AT(QByteArray::fromBase64(f[0]).constData(), f[1].toInt())
          << QByteArray::fromBase64(f[2]).toStdString() << "\n(in the test part process)";
  }
  // Each line of a report stands for one failure, so any newline marks the part as failed.
  FFailed = report.contains('\n');
  // Death by a signal and a nonzero exit code are both counted here.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    FFailed = true;
    ADD_FAILURE() << "the test part process ended abnormally (status " << status << ")";
  }
  return true;
}

void TPartProcess::Kill() {
  if (FPid <= 0) return;
  ::kill(FPid, SIGKILL);
  // The report is not read, so failures of a killed part are dropped.
  CloseIfOpen(FReport);
  int status = 0;
  while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
  }
  FPid = -1;
}

// ASide selects the Serve or Pause field. Once the child's end is closed here, the test's recv
// sees EOF when the child ends. Returns -1 when no socket or process could be made.
int StartPartWithSocket(std::optional<TPartProcess>& AProcess, TPartProcess::TLaunch ALaunch,
                        int TPartProcess::TLaunch::*ASide) {
  int link[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0) return -1;
  ALaunch.*ASide = link[1];
  AProcess.emplace(ALaunch);
  ::close(link[1]);
  if (AProcess->Started()) return link[0];
  ::close(link[0]);
  return -1;
}

// ---- the part process's side ----

TTestPartRequest TestPartRequest(int argc, char** argv) {
  // Options before "--" may come in any order; an unknown word is ignored.
  TTestPartRequest r;
  int i = 1;
  for (; i < argc; ++i) {
    const QByteArray word(argv[i]);
    const auto value = [&](const char* AOption) { return word.mid(qsizetype(std::strlen(AOption))); };
    if (word == "--") {
      ++i;
      break;
    }
    if (word.startsWith(kPart)) r.Part = QString::fromUtf8(value(kPart));
    if (word.startsWith(kUser)) r.Account.User = uid_t(value(kUser).toUInt());
    if (word.startsWith(kGroups))
      for (const QByteArray& g : value(kGroups).split(',')) r.Account.Groups.push_back(gid_t(g.toUInt()));
    if (word.startsWith(kGroup)) r.Account.Group = gid_t(value(kGroup).toUInt());
    if (word.startsWith(kUmask)) r.Account.Umask = mode_t(value(kUmask).toUInt());
    if (word.startsWith(kSettings)) r.SettingsRoot = QFile::decodeName(value(kSettings));
    if (word.startsWith(kPass)) r.PassText = value(kPass);
    if (word.startsWith(kReport)) r.Report = value(kReport).toInt();
    if (word.startsWith(kServe)) r.Serve = value(kServe).toInt();
    if (word.startsWith(kPause)) r.Pause = value(kPause).toInt();
  }
  // Without a part option the request is empty and main runs the whole test program.
  if (r.Part.isEmpty()) return {};
  for (; i < argc; ++i) r.Args << QFile::decodeName(argv[i]);
  return r;
}

void EnterPartAccountOrExit(const TTestPartRequest& ARequest) {
  const TPartAccount& a = ARequest.Account;
  // The umask applies even when the process stays the same user.
  if (a.Umask) ::umask(*a.Umask);
  if (!a.User || (*a.User == ::geteuid() && a.Groups.empty() && !a.Group)) return;
  const uid_t user = *a.User;
  // setgroups and setgid need root, so they must come before setuid; the geteuid check confirms
  // the drop. The group defaults to the number of the user id.
  if (::setgroups(a.Groups.size(), a.Groups.data()) == 0 && ::setgid(a.Group.value_or(gid_t(user))) == 0 &&
      ::setuid(user) == 0 &&
      ::geteuid() == user)
    return;
  const QByteArray why = "the test cannot act as the user " + QByteArray::number(user) + ": " +
                         QByteArray(std::strerror(errno));
  // A served process still answers '0' to each Act, so the test does not wait forever.
  if (ARequest.Serve >= 0) {
    // Served: each request fails, until the test closes its end.
    for (char c; ::read(ARequest.Serve, &c, 1) == 1;) {
      const char done = '0';
      if (::write(ARequest.Serve, &done, 1) != 1) break;
    }
  }
  // Exit code 0 lets Finish see a normal end, and the "refused\n" header lets it see the reason.
  PutAll(ARequest.Report, "refused\n" + why);
  ::_exit(0);
}

int RunTestPartRequest(const TTestPartRequest& ARequest) {
  // Set before the body runs, so PassedToTestPart and TestPartPause inside the part can use them.
  PassedText() = ARequest.PassText;
  PauseLink() = ARequest.Pause;
  const TTestPartBody body = FindTestPart(ARequest.Part);
  if (ARequest.Serve < 0) {
    PutAll(ARequest.Report, body ? FailuresOf(body, ARequest.Args) : NoSuchPart(ARequest.Part));
    return 0;
  }
  // Served: the failures of every run go to the test at the end; each run
  // answers whether it had none.
  QByteArray failures;
  // One run per request byte; the loop ends when the test closes its end and read returns 0.
  for (char c; ::read(ARequest.Serve, &c, 1) == 1;) {
    const QByteArray these = body ? FailuresOf(body, ARequest.Args) : NoSuchPart(ARequest.Part);
    failures += these;
    // Act expects '1' for a run without failures.
    const char done = these.isEmpty() ? '1' : '0';
    if (::write(ARequest.Serve, &done, 1) != 1) break;
  }
  // Written only after the last run, so Finish, reading to EOF, gets the failures of every run.
  PutAll(ARequest.Report, failures);
  return 0;
}

const QByteArray& PassedToTestPart() { return PassedText(); }

void TestPartPause() {
  if (PauseLink() < 0) {
    ADD_FAILURE() << "this part cannot pause: the test did not start it to be paused";
    return;
  }
  char c = 'p';
  // Exit code 4 makes Finish report an abnormal end when the test cannot be told of the pause.
  if (::send(PauseLink(), &c, 1, MSG_NOSIGNAL) != 1) ::_exit(4);
  ssize_t n;
  while ((n = ::recv(PauseLink(), &c, 1, 0)) < 0 && errno == EINTR) {
  }
  // recv returns 0 once the test closes the link; a byte (the 'g' from GoOn) lets the part go on.
  if (n != 1) ::_exit(3);  // the test went away
}

#pragma once
// The outline of a fit that runs in a worker thread while the user interface
// watches its control. The fit works on a snapshot that the derived class takes
// when it is created (main thread); Work runs in the worker; once the worker
// has ended completely, Apply stores the result on the main thread unless the
// fit was cancelled meanwhile, then OnTerminate runs and the object deletes
// itself (from the main thread's event loop). No exception leaves the worker or
// reaches the event loop.
//
// Create the derived thread, set OnTerminate, call start().
#include "model/VomkOptimization.h"
#include "platform/core/VectorState.h"

#include <QString>
#include <QThread>

#include <exception>
#include <functional>

template <class TDerived>
class TFitThreadBase : public QThread {
public:
  // Runs on the main thread once the fit has ended and its result has been
  // stored (or not).
  std::function<void(TDerived&)> OnTerminate;

  TOptControl& OptControl() const { return FOptControl; }
  // The message of an exception that ended the fit.
  const QString& ErrorMessage() const { return FErrorMessage; }

protected:
  // The control is not owned and must outlive the thread; AName names the fit
  // in warnings.
  TFitThreadBase(TOptControl& AOptControl, const char* AName, QObject* parent)
      : QThread(parent), FOptControl(AOptControl), FName(AName) {
    // The derived class takes its snapshot next, on the window's thread.
    EnterEngine();
    // The thread object lives in the creating thread, so this runs there.
    connect(this, &QThread::finished, this, [this] { Terminated(); });
  }

  // The fit, in the worker thread. An exception ends it and its message is kept.
  virtual void Work() = 0;
  // Stores the result: main thread, the worker has ended, not cancelled.
  virtual void Apply() = 0;

  void run() final {
    // The thread inherits the vector state of the window that started it.
    EnterEngine();
    try {
      Work();
    } catch (const std::exception& e) {
      FErrorMessage = QString::fromStdString(e.what());
    } catch (...) {
      FErrorMessage = QStringLiteral("Unknown error");
    }
  }

  QString FErrorMessage;

private:
  void Terminated() {
    // finished is sent while the worker is still winding down: let it end
    // completely before anything is stored or the object goes.
    wait();
    try {
      if (!FOptControl.Cancel) Apply();
      if (OnTerminate) OnTerminate(static_cast<TDerived&>(*this));
    } catch (const std::exception& e) {
      // Nothing may escape into the event loop.
      qWarning("%s termination: %s", FName, e.what());
    } catch (...) {
      qWarning("%s termination: unknown error", FName);
    }
    deleteLater();
  }

  TOptControl& FOptControl;
  const char* FName;
};

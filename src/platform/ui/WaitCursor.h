#pragma once
// The hourglass while the program reads or converts and the user must wait:
// set for the lifetime of the object, restored however the scope is left.
#include <QGuiApplication>

class TWaitCursor {
public:
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

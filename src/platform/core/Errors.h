#pragma once
// The program's exception family. Every failure that reaches the user carries a
// message text; exceptions never cross a thread boundary or the event loop.
#include <QString>
#include <stdexcept>

class EDwqError : public std::runtime_error {
public:
  explicit EDwqError(const QString& msg) : std::runtime_error(msg.toStdString()), FMessage(msg) {}
  const QString& Message() const noexcept { return FMessage; }

private:
  QString FMessage;
};

// Read or write failure of a byte stream, or a damaged record.
class EStreamError : public EDwqError {
public:
  using EDwqError::EDwqError;
};

// Stream-class registry errors (unknown class, missing loader or storer).
class EClassNotFound : public EDwqError {
public:
  using EDwqError::EDwqError;
};

// A text that does not convert to a number or date.
class EConvertError : public EDwqError {
public:
  using EDwqError::EDwqError;
};

// An invalid floating-point operation (NaN or infinity where an integer is needed).
class EInvalidOp : public EDwqError {
public:
  using EDwqError::EDwqError;
};

// A division by zero that the program reports as an error of its own.
class EDivByZero : public EDwqError {
public:
  using EDwqError::EDwqError;
};

// Invalid argument given to a routine.
class EInvalidArgument : public EDwqError {
public:
  using EDwqError::EDwqError;
};

#pragma once
// The one error type of the program: a runtime error number with its standard description.
// Every procedure runs its body under Guard(), which turns any failure into one report
// "label - description" through the error window and then lets the procedure return.

#include <QString>
#include <exception>
#include <functional>
#include <string>

enum RuntimeErrorNumber {
  errInvalidCall = 5,
  errOverflow = 6,
  errOutOfMemory = 7,
  errSubscript = 9,
  errDivisionByZero = 11,
  errTypeMismatch = 13,
  errFileNotFound = 53,
  errFileAlreadyOpen = 55,
  errFileExists = 58,
  errDiskFull = 61,
  errPermissionDenied = 70,
  errPathFileAccess = 75,
  errPathNotFound = 76,
  errObjectVariable = 91,
  errInvalidPattern = 93,
  errInvalidPropertyValue = 380,
  errCannotCreateObject = 429,
};

class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int number, QString description = QString());
  int Number() const { return number_; }
  const QString& Description() const { return description_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  int number_;
  QString description_;
  std::string utf8_;
};

// The standard description of a runtime error number ("Overflow", "Subscript out of range", ...).
QString StandardErrorDescription(int number);

// Throws the runtime error of the given number with its standard description.
[[noreturn]] void RaiseError(int number);
[[noreturn]] void RaiseError(int number, const QString& description);

// The description of whatever is being handled in a catch block.
QString CurrentErrorDescription();

// Runs body; on any failure reports "label - description" through frmError::Entry and returns
// false. Returns true when the body finished.
bool Guard(const char* label, const std::function<void()>& body);

#pragma once
// The one error type of the program, the component system and Velmira: a runtime error number
// with its standard description. The program reports it as "label - description" (shell's
// Guard); a component's member hands it to its container as the number and description of a
// failed call, which the container raises again as the same error.

#include <QString>
#include <exception>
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
  errInvalidUseOfNull = 94,
  errInvalidPropertyValue = 380,
  errCannotCreateObject = 429,
  errObjectDoesNotSupport = 438,
  errAutomation = 440,
  errWrongArguments = 450,
};

class RuntimeError : public std::exception {
 public:
  // An empty description takes the standard one of the number.
  explicit RuntimeError(int number, QString description = QString());
  int Number() const { return number_; }
  const QString& Description() const { return description_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  int number_;
  QString description_;
  std::string utf8_;
};

// The standard description of a runtime error number ("Overflow", "Subscript out of range", ...);
// "Application-defined or object-defined error" for a number without one.
QString StandardErrorDescription(int number);

// Throws the runtime error of the given number with its standard description.
[[noreturn]] void RaiseError(int number);
[[noreturn]] void RaiseError(int number, const QString& description);

// The description of whatever is being handled in a catch block.
QString CurrentErrorDescription();

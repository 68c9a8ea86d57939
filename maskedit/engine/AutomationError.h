#pragma once
// Velmira reports a refusal to its host as an automation error: a standard error number with its
// standard description. The control catches none of them; they travel to the calling container.

#include <QString>
#include <exception>
#include <string>

namespace velmira {

enum AutomationErrorNumber {
  errOverflow = 6,
  errTypeMismatch = 13,
  errInvalidPattern = 93,
  errInvalidUseOfNull = 94,
  errInvalidPropertyValue = 380,
};

class AutomationError : public std::exception {
 public:
  explicit AutomationError(int number);
  int Number() const { return number_; }
  const QString& Description() const { return description_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  int number_;
  QString description_;
  std::string utf8_;
};

// The standard description of an error number ("Overflow", "Invalid pattern string", ...).
QString StandardDescription(int number);

[[noreturn]] void RaiseAutomationError(int number);

}  // namespace velmira

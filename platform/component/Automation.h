#pragma once
// The container's side of automation: creating an object by its class identifier, and the
// exception that carries a member's refusal (or a failed creation) to the calling procedure,
// whose error handling reports "label - description" as for any other runtime error.

#include <QString>
#include <exception>
#include <string>

#include "platform/component/Com.h"

namespace component {

class AutomationException : public std::exception {
 public:
  AutomationException(int number, const QString& description);
  int Number() const { return number_; }
  const QString& Description() const { return description_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  int number_;
  QString description_;
  std::string utf8_;
};

inline constexpr int errCannotCreateObject = 429;
inline constexpr int errObjectDoesNotSupport = 438;
inline constexpr int errAutomation = 440;
inline constexpr int errWrongArguments = 450;

// The standard description of the numbers this layer raises itself.
QString AutomationDescription(int number);

// Turns a failed Invoke into the error the caller sees: the member's own error number and
// description, or the standard one for a dispatch failure.
[[noreturn]] void ThrowInvokeFailure(HRESULT hr, const ExcepInfo& excep);

// Creates an instance of the class registered under progId ("Velmira.MaskedTextBox"): class
// identifier to class ID to library, loaded only from a trusted absolute path. Throws error
// 429 saying why when the class is not registered or its library cannot be used.
// *clsid receives the class ID when given.
ComPtr<IUnknown> CreateObject(const QString& progId, QUuid* clsid = nullptr);

}  // namespace component

#pragma once
// The container's side of automation: creating an object by its class identifier, and turning a
// member's refusal (or a failed creation) into the runtime error the calling procedure sees,
// whose error handling reports "label - description" as for any other runtime error.

#include <QString>

#include "platform/component/Com.h"
#include "platform/error/RuntimeError.h"

namespace component {

// Turns a failed Invoke into the error the caller sees: the member's own error number and
// description, or the standard one for a dispatch failure.
[[noreturn]] void ThrowInvokeFailure(HRESULT hr, const ExcepInfo& excep);

// Creates an instance of the class registered under progId ("Velmira.MaskedTextBox"): class
// identifier to class ID to library, loaded only from a trusted absolute path. Throws error
// 429 saying why when the class is not registered or its library cannot be used.
// *clsid receives the class ID when given.
ComPtr<IUnknown> CreateObject(const QString& progId, QUuid* clsid = nullptr);

}  // namespace component

#pragma once
// The number of the error a control raised.

#include "platform/error/RuntimeError.h"

namespace control_testing {

// The number of the error that body raises, 0 when it raises none.
template <class F>
int ErrorOf(F&& body) {
  try {
    body();
  } catch (const RuntimeError& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace control_testing

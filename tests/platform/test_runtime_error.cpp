// The one numbered error type: the program, the component system and Velmira raise and report
// the same numbers with the same standard descriptions.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/component/Automation.h"
#include "platform/error/RuntimeError.h"

namespace {

TEST(RuntimeError, CarriesTheStandardDescriptions) {
  // Each text is held as a literal, so rewording a description or attaching it to another number
  // fails here.
  const std::pair<int, const char*> cases[] = {
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {9, "Subscript out of range"},
      {13, "Type mismatch"},
      {53, "File not found"},
      {70, "Permission denied"},
      {76, "Path not found"},
      {93, "Invalid pattern string"},
      {94, "Invalid use of Null"},
      {380, "Invalid property value"},
      {429, "ActiveX component can't create object"},
      {438, "Object doesn't support this property or method"},
      {440, "Automation error"},
      {450, "Wrong number of arguments or invalid property assignment"},
      {31999, "Application-defined or object-defined error"},
  };
  for (const auto& [number, description] : cases) {
    const RuntimeError e(number);
    EXPECT_EQ(e.Number(), number);
    EXPECT_EQ(e.Description().toStdString(), description);
    // The same text must come out both ways, as a QString and as the C string that a plain
    // std::exception handler reads.
    EXPECT_STREQ(e.what(), description);
  }
}

TEST(RuntimeError, AnOwnDescriptionReplacesTheStandardOne) {
  // 53 alone would read "File not found"; the given text takes its place while the number stays.
  // The non-ASCII letters show that what() hands out UTF-8 bytes.
  const RuntimeError e(errFileNotFound, QString::fromUtf8("Ünïcode.jpg was not found"));
  EXPECT_EQ(e.Number(), 53);
  EXPECT_EQ(e.Description(), QString::fromUtf8("Ünïcode.jpg was not found"));
  EXPECT_STREQ(e.what(), "Ünïcode.jpg was not found");
}

TEST(RuntimeError, CurrentErrorDescriptionNamesWhateverIsHandled) {
  // The description is asked for inside the catch block, because the exception counts as the
  // current one only while its handler runs. Catching everything lets one helper serve numbered
  // errors, standard exceptions and a bare int alike.
  auto describe = [](const std::function<void()>& f) {
    try {
      f();
    } catch (...) {
      return CurrentErrorDescription();
    }
    // Reached only when f returns normally; this text matches none of the expectations below, so a
    // missing throw fails the test.
    return QString("nothing thrown");
  };
  EXPECT_EQ(describe([] { RaiseError(errPathNotFound); }), "Path not found");
  EXPECT_EQ(describe([] { RaiseError(errPathNotFound, "No /photos"); }), "No /photos");
  // The library's own what() for bad_alloc varies between implementations, so a fixed text is
  // expected in its place.
  EXPECT_EQ(describe([] { throw std::bad_alloc(); }), "Out of memory");
  EXPECT_EQ(describe([] { throw std::runtime_error("disk on fire"); }), "disk on fire");
  // An int carries no text, so the result is the general description, the one listed above for
  // 31999.
  EXPECT_EQ(describe([] { throw 42; }), "Application-defined or object-defined error");
}

// A member's failure reaches the container as the same numbered error: its own number and
// description, or the standard description when it gave none; dispatch failures map to theirs.
TEST(RuntimeError, AFailedInvokeBecomesTheSameError) {
  struct Case {
    component::HRESULT hr;
    int number;
    const char* description;
    int expectedNumber;
    const char* expected;
  };
  // With DISP_E_EXCEPTION the member's number counts: 380 with an empty text gets the standard
  // wording, while 93 keeps "Bad mask" over "Invalid pattern string". In the other rows the number
  // is 0 and the HRESULT alone decides, as DISP_E_TYPEMISMATCH gives 13.
  const Case cases[] = {
      {component::DISP_E_EXCEPTION, 380, "", 380, "Invalid property value"},
      {component::DISP_E_EXCEPTION, 93, "Bad mask", 93, "Bad mask"},
      {component::DISP_E_MEMBERNOTFOUND, 0, "", 438, "Object doesn't support this property or method"},
      {component::DISP_E_TYPEMISMATCH, 0, "", 13, "Type mismatch"},
      {component::DISP_E_BADPARAMCOUNT, 0, "", 450, "Wrong number of arguments or invalid property assignment"},
      {component::E_FAIL, 0, "", 440, "Automation error"},
  };
  for (const Case& c : cases) {
    component::ExcepInfo excep;
    excep.number = c.number;
    excep.description = QString::fromUtf8(c.description);
    try {
      component::ThrowInvokeFailure(c.hr, excep);
      // Reached only if the call returns; the failure is recorded without ending the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "nothing thrown for " << c.expected;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), c.expectedNumber) << c.expected;
      EXPECT_EQ(e.Description().toStdString(), c.expected);
    }
  }
}

}  // namespace

#pragma once
// The print window's tests: sandboxed settings and dialogs, the Velmira library registered in a
// private component registry (the window's boxes are Velmira controls), a stand-in main window,
// and a CUPS server address that leads nowhere, so that the system lists no printer queue unless
// a test starts its own server.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Fakes.h"
#include "maskedit/test_control_support.h"
#include "platform/registry/Reg.h"
#include "printing/frmPrintImages.h"
#include "shell/modRegistry.h"

namespace print_test {

// The values of the "Print Images" section, name and text, in the order they were first written.
inline std::vector<std::pair<QString, QString>> Section() {
  registry::Reg r;
  r.hkey = registry::HiveUser;
  r.keypath = modRegistry::SectionPath("Print Images");
  std::vector<std::pair<QString, QString>> out;
  if (!r.keyexists()) return out;
  for (const QString& name : r.enumvalues()) out.emplace_back(name, modRegistry::GetString("Print Images", name, "?"));
  return out;
}

inline QString Stored(const QString& name) { return modRegistry::GetString("Print Images", name, "<missing>"); }
inline void Store(const QString& name, const QString& text) { SetRegistry("Print Images", name, text); }

class NoPrinters {
 public:
  NoPrinters() { qputenv("CUPS_SERVER", QFile::encodeName(dir_.path() + "/no-server.sock")); }

 private:
  QTemporaryDir dir_;
};

class PrintWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
  }
  void TearDown() override {
    delete frmPrintImages::Form();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  frmPrintImages* Open() {
    frmPrintImages::Entry();
    return frmPrintImages::Form();
  }
  double Box(const std::unique_ptr<component::ControlHost>& box) { return box->Get("Value").Number(); }

  NoPrinters noPrinters;
  testing_support::Sandbox sb;
  velmira_test::ComponentRegistry components;
  testing_support::FakeMainWindow main;
};

}  // namespace print_test

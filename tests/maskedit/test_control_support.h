#pragma once
// The control's tests: a private component registry with the freshly built Velmira library
// registered in it, and a dialog that creates the control by its class identifier the way the
// program's dialogs do, recording every event and change notice in order.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "Fakes.h"
#include "platform/component/ControlHost.h"
#include "platform/component/TrustedLoader.h"
#include "platform/registry/Reg.h"

#ifndef VELMIRA_LIBRARY
#error "the tests need the path of the built Velmira library"
#endif

namespace velmira_test {

inline QString LibraryPath() { return QStringLiteral(VELMIRA_LIBRARY); }

// A component registry of the test's own (the hive file named by LUMORA_COMPONENT_REGISTRY).
class ComponentRegistry {
 public:
  ComponentRegistry() {
    old_ = qgetenv("LUMORA_COMPONENT_REGISTRY");
    had_ = qEnvironmentVariableIsSet("LUMORA_COMPONENT_REGISTRY");
    qputenv("LUMORA_COMPONENT_REGISTRY", QFile::encodeName(File()));
    registry::CloseAll();
  }
  ~ComponentRegistry() {
    registry::CloseAll();
    if (had_) qputenv("LUMORA_COMPONENT_REGISTRY", old_);
    else qunsetenv("LUMORA_COMPONENT_REGISTRY");
  }
  QString File() const { return dir_.path() + "/components.sqlite"; }
  QString Dir() const { return dir_.path(); }

  // Registers a library file through its own DllRegisterServer.
  static component::HRESULT Register(const QString& library, bool unregister = false) {
    QString why;
    const component::Server* server = component::LoadServer(library, &why);
    EXPECT_NE(server, nullptr) << why.toStdString();
    if (!server) return component::E_FAIL;
    const component::HRESULT hr = unregister ? server->unregisterServer() : server->registerServer();
    registry::CloseAll();
    return hr;
  }

  // A value of the component registry ("" and found false when missing).
  static QString Read(const QString& key, const QString& name, bool* found = nullptr) {
    registry::Reg r;
    r.hkey = registry::HiveComponents;
    r.keypath = key;
    r.valuename = name;
    const QString v = r.readvalue();
    if (found) *found = r.resultcode == registry::ResultSuccess;
    return v;
  }
  static void Write(const QString& key, const QString& name, const QString& data) {
    registry::Reg r;
    r.hkey = registry::HiveComponents;
    r.keypath = key;
    r.createkey();
    r.valuename = name;
    r.valuedata = data;
    r.writevalue();
  }

 private:
  QTemporaryDir dir_;
  QByteArray old_;
  bool had_ = false;
};

// A dialog holding one MaskedTextBox and, beside it, a plain field and a default button that
// can take the focus.
class Form {
 public:
  explicit Form(const component::PropertyBag& stored = {}, bool load = true) {
    dialog.setWindowTitle("Form");
    dialog.resize(400, 120);
    msk = component::ControlHost::Create("Velmira.MaskedTextBox", &dialog);
    const component::TypeLibrary* lib = msk->Dispatch()->GetTypeLibrary();
    for (const component::MemberDesc& e : lib->classes[0].defaultSource->members) {
      const QString name = QString::fromUtf8(e.name);
      msk->On(name, [this, name](component::Variant* args, int count) {
        // Paint and mouse moves come whenever the window system likes: not recorded.
        if (name != "Paint" && name != "MouseMove") events << name;
        if (handler) handler(name, args, count);
      });
    }
    msk->On("GotFocus", [this](component::Variant*, int) { events << "GotFocus"; });
    msk->On("LostFocus", [this](component::Variant*, int) {
      events << "LostFocus";
      if (onLostFocus) onLostFocus();
    });
    msk->onPropertyChanged = [this](const QString& name) {
      events << "notice:" + name;
      if (onNotice) onNotice(name);
    };
    other = new QLineEdit(&dialog);
    other->setObjectName("other");
    other->move(200, 10);
    ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    ok->move(200, 60);
    QObject::connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
    if (load) msk->Load(stored);
    msk->Move(120, 150, 1215, 315);
  }
  ~Form() = default;

  // Shows the dialog active, with the focus in the control.
  void Show() {
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    msk->SetFocus();
    ASSERT_TRUE(Txt()->hasFocus());
  }

  QLineEdit* Txt() const { return msk->Widget()->findChild<QLineEdit*>(); }
  // Moves the focus to the other field, as a click there would.
  void Leave() { other->setFocus(Qt::MouseFocusReason); }
  void Type(const QString& keys) { QTest::keyClicks(Txt(), keys); }
  void Key(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(Txt(), key, m); }

  component::Variant Get(const QString& name) { return msk->Get(name); }
  void Put(const QString& name, const component::Variant& v) { msk->Put(name, v); }
  QString Text() { return Get("Text").StringValue(); }
  uint32_t ForeColor() { return uint32_t(Get("ForeColor").LongValue()); }
  // The events recorded since the last call.
  QStringList Take() {
    QStringList e = events;
    events.clear();
    return e;
  }
  int Count(const QString& name) const { return int(events.count(name)); }

  // What the handlers use comes first: the control goes before it (members go in reverse).
  int okClicks = 0;
  QStringList events;
  std::function<void(const QString& name, component::Variant* args, int count)> handler;
  std::function<void(const QString& name)> onNotice;
  std::function<void()> onLostFocus;
  QDialog dialog;
  QLineEdit* other = nullptr;
  QPushButton* ok = nullptr;
  std::unique_ptr<component::ControlHost> msk;
};

// The usual fixture: settings and reports sandboxed, the library registered privately.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ComponentRegistry::Register(LibraryPath()), component::S_OK); }

  testing_support::Sandbox sandbox;
  ComponentRegistry components;
};

// The numeric entry of the program's dialogs.
inline component::PropertyBag NumericBag(const QString& mask = "##.##", int onInvalidEntry = 0) {
  return component::PropertyBag{{"inputformat", 1}, {"mask", mask}, {"oninvalidentry", onInvalidEntry}};
}

}  // namespace velmira_test

// The window that owns the dialog service's dialogs: set for a scope, put back when the scope ends
// however it ends, and never a window that has been destroyed.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "platform/ui/UiService.h"

namespace {

struct Windows {
  std::unique_ptr<QWidget> outer = std::make_unique<QWidget>();
  std::unique_ptr<QWidget> inner = std::make_unique<QWidget>();
};

struct ScopeCase {
  const char* name;
  // Runs inside a scope of `inner` nested in a scope of `outer`.
  std::function<void(Windows&)> inside;
  // What the owner is inside the outer scope once the inner one has ended.
  std::function<QWidget*(Windows&)> afterInner;
};

TEST(OwnerScope, NestedScopesPutThePreviousOwnerBack) {
  const ScopeCase cases[] = {
      {"inner ends normally", [](Windows&) {}, [](Windows& w) { return w.outer.get(); }},
      {"inner ends by a failure", [](Windows&) { throw std::runtime_error("failed"); },
       [](Windows& w) { return w.outer.get(); }},
      {"inner owner destroyed inside", [](Windows& w) { w.inner.reset(); }, [](Windows& w) { return w.outer.get(); }},
      {"outer owner destroyed inside", [](Windows& w) { w.outer.reset(); }, [](Windows&) -> QWidget* { return nullptr; }},
  };
  for (const ScopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Windows w;
    ASSERT_EQ(ui::Ui().Owner(), nullptr);
    {
      const ui::OwnerScope outer(w.outer.get());
      EXPECT_EQ(ui::Ui().Owner(), w.outer.get());
      try {
        const ui::OwnerScope inner(w.inner.get());
        EXPECT_EQ(ui::Ui().Owner(), w.inner.get());
        c.inside(w);
        if (!w.inner) {
          EXPECT_EQ(ui::Ui().Owner(), nullptr) << "a destroyed window owns nothing";
        }
      } catch (const std::runtime_error&) {
      }
      EXPECT_EQ(ui::Ui().Owner(), c.afterInner(w));
    }
    EXPECT_EQ(ui::Ui().Owner(), nullptr);
  }
}

// Dialogs are made over the owner while it is shown; over the active window when the owner is
// hidden (an unloaded window waiting for its destruction) or gone.
TEST(OwnerScope, DialogParentIsAShownOwnerOrTheActiveWindow) {
  QWidget active;
  active.show();
  active.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
  auto owner = std::make_unique<QWidget>();
  owner->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
  active.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&active));

  const ui::OwnerScope scope(owner.get());
  EXPECT_EQ(ui::Ui().DialogParent(), owner.get()) << "shown";
  owner->hide();
  EXPECT_EQ(ui::Ui().DialogParent(), &active) << "hidden";
  owner.reset();
  EXPECT_EQ(ui::Ui().DialogParent(), &active) << "destroyed";
}

}  // namespace

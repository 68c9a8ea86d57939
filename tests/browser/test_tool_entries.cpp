// The batch tool windows the main window opens: each disables the main window while it is open,
// says so in the status panel, and gives the main window back with the focus when it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>

#include "Fakes.h"
#include "exiflist/frmList.h"
#include "publish/frmPublish.h"
#include "rename/frmRename.h"
#include "shell/modGlobals.h"

using namespace testing_support;

namespace {

struct ToolWindow {
  const char* word;
  std::function<void()> entry;
  std::function<QWidget*()> form;
  std::function<void()> unload;
};

void PrintTo(const ToolWindow& tool, std::ostream* os) { *os << tool.word; }

class ToolEntry : public ::testing::TestWithParam<ToolWindow> {};

TEST_P(ToolEntry, MainWindowIsDisabledWhileOpenAndComesBackWithTheFocus) {
  const ToolWindow& tool = GetParam();
  const QString word = tool.word;
  Sandbox sb;
  FakeMainWindow main;
  tool.entry();
  QWidget* form = tool.form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->isEnabled()) << "the tool window stays usable over the disabled main window";
  EXPECT_FALSE(main.window.isEnabled());
  EXPECT_EQ(main.status, QStringList{word + " mode  "});
  tool.unload();
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{word + " mode  ", word + " exited  "}));
  QTRY_VERIFY(main.window.isActiveWindow());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(tool.form(), nullptr);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolEntry,
    ::testing::Values(ToolWindow{"Rename", [] { frmRename::Entry(); }, [] { return (QWidget*)frmRename::Form(); },
                                 [] { frmRename::Unload(); }},
                      ToolWindow{"Publish", [] { frmPublish::Entry(); }, [] { return (QWidget*)frmPublish::Form(); },
                                 [] { frmPublish::Unload(); }},
                      ToolWindow{"List", [] { frmList::Entry(); }, [] { return (QWidget*)frmList::Form(); },
                                 [] { frmList::Unload(); }}),
    [](const ::testing::TestParamInfo<ToolWindow>& info) { return std::string(info.param.word); });

}  // namespace

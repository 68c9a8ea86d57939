/*
 * Checks the path helpers of modFile, its folder browser and PluckString by what they return, what
 * they change on disk and what they report. A Sandbox gives a test its own root folder and lists
 * to read back: errors.reports for run-time errors, ui.messages for message boxes,
 * ui.folderRequests and ui.owners for dialogs. Folder dialogs are answered from ui.folders, so an
 * answer has to be queued before DirBrowser is called, and an empty queue counts as Cancel.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <sys/stat.h>

#include "Fakes.h"
#include "platform/os/FileTransfer.h"
#include "shell/modFile.h"

using namespace testing_support;

namespace {

TEST(QualifyPath, Table) {
  Sandbox s;
  struct Case { QString in, out; };
  // The fourth row keeps its inner blank because the text ends in a NUL, not in a blank, when it
  // is trimmed; the cut at the NUL then leaves "/a b " and the slash is added. Blank and empty
  // input give the root "/".
  const Case cases[] = {
      {"  /photos  ", "/photos/"},
      {"/photos/", "/photos/"},
      {QString("/photos") + QChar(0) + "junk", "/photos/"},
      {QString(" /a b ") + QChar(0), "/a b /"},  // blanks before the NUL stay
      {"", "/"},
      {"    ", "/"},
  };
  for (const Case& c : cases) {
    // QualifyPath writes its result back into its argument as well as returning it, so it gets a
    // copy and the row stays as written.
    QString var = c.in;
    EXPECT_EQ(modFile::QualifyPath(var), c.out) << c.in.toStdString();
    EXPECT_EQ(var, c.out) << "the caller's variable is rewritten";
  }
}

TEST(UnQualifyPath, Table) {
  EXPECT_EQ(modFile::UnQualifyPath("/photos/"), "/photos");
  EXPECT_EQ(modFile::UnQualifyPath("/"), "");
  EXPECT_EQ(modFile::UnQualifyPath("/a//"), "/a/");
  EXPECT_EQ(modFile::UnQualifyPath(""), "");
  EXPECT_EQ(modFile::UnQualifyPath("/photos"), "/photos");
}

TEST(StripFileNameExt, Table) {
  Sandbox s;
  EXPECT_EQ(modFile::StripFileNameExt("IMG_0001.JPG"), "IMG_0001");
  EXPECT_EQ(modFile::StripFileNameExt("a.b.jpg"), "a.b");
  // The text is cut at its last dot wherever that is, even in a folder name; a slash does not
  // limit the search.
  EXPECT_EQ(modFile::StripFileNameExt("/dir.x/name"), "/dir");
  EXPECT_EQ(modFile::StripFileNameExt(""), "");
  // Checked before the next call, because empty text is accepted silently while a name without a
  // dot returns the same "" and also reports an error.
  EXPECT_TRUE(s.errors.reports.isEmpty());
  EXPECT_EQ(modFile::StripFileNameExt("README"), "");
  ASSERT_EQ(s.errors.reports.size(), 1);
  EXPECT_EQ(s.errors.reports[0], "modFile.StripFileNameExt - Invalid procedure call or argument");
}

TEST(MakeDir, CreatesEveryLevel) {
  Sandbox s;
  QString path = s.env.Root() + "/A/B/C/";
  EXPECT_TRUE(modFile::MakeDir(path));
  // MakeDir also rewrites its argument, here without the closing slash, so the second call gets
  // the shorter form and succeeds on a folder that already exists.
  EXPECT_EQ(path, s.env.Root() + "/A/B/C");
  EXPECT_TRUE(QDir(s.env.Root() + "/A/B/C").exists());
  QString again = path;
  EXPECT_TRUE(modFile::MakeDir(again));
  // A level that is a file cannot become a folder: False, no message.
  QFile f(s.env.Root() + "/file");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  QString blocked = s.env.Root() + "/file/sub";
  EXPECT_FALSE(modFile::MakeDir(blocked));
  EXPECT_TRUE(s.ui.messages.empty());
  EXPECT_TRUE(s.errors.reports.isEmpty());
}

// The same cases by path and by name in a folder opened once.
TEST(ClearReadAttr, Cases) {
  for (const bool byFolder : {false, true}) {
    SCOPED_TRACE(byFolder ? "by folder" : "by path");
    Sandbox s;
    QString dir = s.env.Root() + "/";
    const os::Folder folder(dir);
    auto clear = [&](const QString& name) {
      return byFolder ? modFile::ClearReadAttr(folder, name) : modFile::ClearReadAttr(dir + name);
    };
    auto make = [&](const QString& name, mode_t mode) {
      QFile f(dir + name);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("x");
      f.close();
      ::chmod(QFile::encodeName(dir + name).constData(), mode);
    };
    EXPECT_TRUE(clear("missing.jpg"));
    make("rw.jpg", 0644);
    EXPECT_TRUE(clear("rw.jpg"));
    make("ro.jpg", 0444);
    EXPECT_TRUE(modFile::IsReadOnly(dir + "ro.jpg"));
    EXPECT_TRUE(clear("ro.jpg"));
    EXPECT_FALSE(modFile::IsReadOnly(dir + "ro.jpg"));
    make(".hidden.jpg", 0444);
    // True does not mean that the file is writable now: a name starting with a dot is passed over
    // and keeps its mode 0444.
    EXPECT_TRUE(clear(".hidden.jpg"));
    EXPECT_TRUE(modFile::IsReadOnly(dir + ".hidden.jpg"));
    // A read-only folder of that name is no file: left alone.
    ASSERT_TRUE(QDir().mkpath(dir + "folder.jpg"));
    ::chmod(QFile::encodeName(dir + "folder.jpg").constData(), 0555);
    EXPECT_TRUE(clear("folder.jpg"));
    EXPECT_TRUE(modFile::IsReadOnly(dir + "folder.jpg"));
    ::chmod(QFile::encodeName(dir + "folder.jpg").constData(), 0755);
  }
}

// What follows the last slash decides. "/a/.b/" has nothing there and so is not hidden, while ".."
// starts with a dot and is.
TEST(IsHidden, ByTheLastNameOnly) {
  const struct {
    const char* path;
    bool hidden;
  } cases[] = {{"/a/.b.jpg", true},  {".b.jpg", true},      {"/.a/b.jpg", false}, {"/a/b.jpg", false},
               {"/a/.b/", false},    {"/a/", false},        {"", false},          {"./b.jpg", false},
               {"/a/b/..", true},    {"/a/x.jpg.", false}};
  for (const auto& c : cases) EXPECT_EQ(modFile::IsHidden(QString::fromUtf8(c.path)), c.hidden) << c.path;
}

TEST(DirBrowser, CancelChosenAndUnavailable) {
  Sandbox s;
  // Cancelled: "" and no message.
  EXPECT_EQ(modFile::DirBrowser(nullptr, "Open: Select directory", "/", false), "");
  EXPECT_TRUE(s.ui.messages.empty());
  ASSERT_EQ(s.ui.folderRequests.size(), 1u);
  EXPECT_EQ(s.ui.folderRequests[0].caption, "Lumora - Directory Browser");
  EXPECT_EQ(s.ui.folderRequests[0].prompt, "Open: Select directory");
  // Chosen: qualified.
  s.ui.folders.push_back(s.env.Root());
  EXPECT_EQ(modFile::DirBrowser(nullptr, "p", "/", true), s.env.Root() + "/");
  EXPECT_TRUE(s.ui.folderRequests[1].extended);
  // Gone meanwhile: message and "".
  s.ui.folders.push_back(s.env.Root() + "/vanished");
  EXPECT_EQ(modFile::DirBrowser(nullptr, "p", "/", false), "");
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Directory is unavailable.");
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Information);
}

// The window a folder browse is asked for owns its dialogs only while the browse lasts: after it,
// every later question is owned as before, and a window destroyed meanwhile owns nothing (a
// dialog made over it would be made over freed memory).
TEST(DirBrowser, OwnerLastsTheBrowseOnly) {
  enum class Answer { Chosen, Cancelled, Unavailable };
  struct Case {
    const char* name;
    Answer answer;
    bool destroyedInDialog;  // the window goes while its folder dialog is open
    bool destroyedAfter;     // the window goes once the browse has returned
  };
  const Case cases[] = {
      {"chosen", Answer::Chosen, false, false},
      {"cancelled", Answer::Cancelled, false, false},
      {"unavailable", Answer::Unavailable, false, false},
      {"destroyed in the dialog, then unavailable", Answer::Unavailable, true, false},
      {"destroyed in the dialog, cancelled", Answer::Cancelled, true, false},
      {"destroyed after a choice", Answer::Chosen, false, true},
      {"destroyed after a cancel", Answer::Cancelled, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox s;
    auto window = std::make_unique<QWidget>();
    QPointer<QWidget> owner(window.get());
    // The callback runs while DirBrowser is still at work with the pointer it was given, so
    // anything DirBrowser does with the window afterwards has to notice that it is gone.
    if (c.destroyedInDialog) s.ui.onFolder = [&](const ui::FolderRequest&) { window.reset(); };
    if (c.answer == Answer::Chosen) s.ui.folders.push_back(s.env.Root());
    if (c.answer == Answer::Unavailable) s.ui.folders.push_back(s.env.Root() + "/vanished");
    modFile::DirBrowser(window.get(), "Find: Select starting directory", "/", false);
    ASSERT_FALSE(s.ui.owners.empty());
    // In the rows that destroy the window in its dialog, owner is already null here, and the
    // recorded owner must have become null with it.
    EXPECT_EQ(s.ui.owners[0], owner.data()) << "the folder dialog is owned by the window that asked";
    if (c.answer == Answer::Unavailable) {
      ASSERT_EQ(s.ui.owners.size(), 2u);
      EXPECT_EQ(s.ui.owners[1].data(), c.destroyedInDialog ? nullptr : owner.data())
          << "the message after the dialog: its window, or none once it is gone";
    }
    EXPECT_EQ(ui::Ui().Owner(), nullptr) << "the owner before the browse is back";
    if (c.destroyedAfter) window.reset();
    // A question asked later, from elsewhere, is owned as before the browse.
    ui::MsgBox("Delete?", ui::Buttons::YesNo, ui::Icon::Question);
    ASSERT_FALSE(s.ui.owners.empty());
    // In the first three rows the window is still alive, so null here shows that the browse gave
    // up its ownership, not that the window died.
    EXPECT_EQ(s.ui.owners.back().data(), nullptr);
  }
}

TEST(PluckString, Table) {
  Sandbox s;
  struct Case { QString text, remove; bool all; QString out; };
  // Matching is case-sensitive. With all set to false just the first match goes: "a1/b1/" without
  // "1/" becomes "ab1/", with true it becomes "ab". Removing empty text changes nothing.
  const Case cases[] = {
      {"\"/photos/img 1.jpg\"", "\"", true, "/photos/img 1.jpg"},
      {"1/125", "1/", false, "125"},
      {"a1/b1/", "1/", false, "ab1/"},
      {"a1/b1/", "1/", true, "ab"},
      {"abc", "x", true, "abc"},
      {"ABC", "b", true, "ABC"},
      {"aaaa", "aa", true, ""},
      {"abc", "", true, "abc"},
  };
  for (const Case& c : cases) {
    QString copy = c.text;
    EXPECT_EQ(PluckString(c.text, c.remove, c.all), c.out) << c.text.toStdString();
    EXPECT_EQ(copy, c.text);
  }
  EXPECT_TRUE(s.errors.reports.isEmpty());
}

TEST(PluckString, PositionBeyond16BitsOverflows) {
  Sandbox s;
  // The quote is character 40001 counted from one, above 32767, the largest signed 16-bit number.
  // The search then gives up: the text comes back whole, quote included, with an Overflow report.
  QString text = QString(40000, 'x') + "\"";
  EXPECT_EQ(PluckString(text, "\"", true), text);
  ASSERT_EQ(s.errors.reports.size(), 1);
  EXPECT_EQ(s.errors.reports[0], "PluckString - Overflow");
}

}  // namespace

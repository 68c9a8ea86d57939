// The keyed controls: parts found by key or by their 1-based place, the one way to write a
// panel's text, and the hidden directory list's test that a folder can be listed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <functional>

#include "platform/ui/DirListBox.h"
#include "platform/ui/KeyedCollection.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/error/RuntimeError.h"

namespace {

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

TEST(StatusBarPanels, PanelTextGoesToThePanelOfThatKeyAndPassesOverAMissingOne) {
  ui::StatusBar bar;
  bar.AddPanel("TotalImages")->SetText("3 / 9  ");
  bar.AddPanel("Status")->SetText("Image mode  ");

  bar.SetPanelText("status", "Refresh complete  ");  // keys match without regard to case
  EXPECT_EQ(bar.Panel("Status")->Text(), "Refresh complete  ");
  // The thumbnail set's panel is not in the image set: nothing is written and nothing fails.
  EXPECT_EQ(ErrorOf([&] { bar.SetPanelText("ThumbnailLoaded", "5 Thumbnail(s) Loaded  "); }), 0);
  EXPECT_EQ(bar.Keys(), QStringList({"TotalImages", "Status"}));
  EXPECT_EQ(bar.Panel(1)->Text(), "3 / 9  ");
  // A file name is shown as it stands, never as markup.
  bar.SetPanelText("Status", "<b>a&amp;b.jpg</b>");
  EXPECT_EQ(bar.Panel("Status")->Text(), "<b>a&amp;b.jpg</b>");
}

// Counts the layout passes asked of the widgets it watches.
class LayoutPasses : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) ++count;
    return false;
  }
};

// A spring panel takes the room the other panels leave: the phrases a long operation writes to it
// at every step lay nothing out again, and a long one neither widens the window nor moves the
// other panels. A panel sized to its text grows with a longer one.
TEST(StatusBarPanels, ASpringPanelsTextLaysNothingOutAgainAndAPanelSizedToItsTextGrowsWithIt) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* bar = new ui::StatusBar;
  layout->addWidget(bar);
  ui::StatusPanel* count = bar->AddPanel("TotalImages");
  count->SetAutoSize(2);
  ui::StatusPanel* status = bar->AddPanel("Status");
  status->SetAutoSize(1);
  count->SetText("3 / 9  ");
  status->SetText("Thumbnailing file 1/200  ");
  window.resize(400, 60);
  window.show();
  // Everything showing the window asked for is done before the counting starts.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  const QList<QFrame*> panels = bar->findChildren<QFrame*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(panels.size(), 2);
  QFrame* countPanel = panels[0];
  ASSERT_EQ(countPanel->width(), countPanel->sizeHint().width());
  const QRect countPlace = countPanel->geometry();
  const int windowMinimum = window.minimumSizeHint().width();

  LayoutPasses passes;
  window.installEventFilter(&passes);
  bar->installEventFilter(&passes);
  for (int i = 2; i <= 200; ++i) {
    status->SetText(QStringLiteral("Thumbnailing file %1/200  ").arg(i));
    QCoreApplication::processEvents();
  }
  status->SetText(QString(300, QLatin1Char('W')) + "  ");
  QCoreApplication::processEvents();
  EXPECT_EQ(passes.count, 0);
  EXPECT_EQ(window.minimumSizeHint().width(), windowMinimum);
  EXPECT_EQ(window.width(), 400);
  EXPECT_EQ(countPanel->geometry(), countPlace);
  EXPECT_EQ(status->Text(), QString(300, QLatin1Char('W')) + "  ");

  count->SetText("123 / 4567  ");
  QCoreApplication::processEvents();
  EXPECT_GT(passes.count, 0);
  EXPECT_GT(countPanel->width(), countPlace.width());
  EXPECT_EQ(countPanel->width(), countPanel->sizeHint().width());
}

TEST(StatusBarPanels, MissingKeysAndPlacesAreElementNotFound) {
  ui::StatusBar bar;
  bar.AddPanel("ImageSize");
  bar.AddPanel("Status");
  struct Case {
    const char* what;
    std::function<void()> body;
    int error;
  };
  const Case cases[] = {
      {"key", [&] { bar.Panel("PixelValue"); }, ui::errElementNotFound},
      {"place 0", [&] { bar.Panel(0); }, ui::errElementNotFound},
      {"place past the last", [&] { bar.Panel(3); }, ui::errElementNotFound},
      {"last place", [&] { bar.Panel(2); }, 0},
      {"key in another case", [&] { bar.Panel("IMAGESIZE"); }, 0},
      {"a key twice", [&] { bar.AddPanel("imagesize"); }, ui::errKeyNotUnique},
      {"auto-size mode", [&] { bar.Panel(1)->SetAutoSize(3); }, errInvalidPropertyValue},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.body), c.error) << c.what;
  EXPECT_EQ(bar.Keys(), QStringList({"ImageSize", "Status"}));
}

TEST(ToolbarButtons, ButtonsAreFoundByTheirExactKeyOrPlace) {
  ui::Toolbar bar;
  for (const char* key : {"OpenDir", "", "Move"}) bar.Add()->SetKey(key);
  bar.Button(2)->SetStyle(3);
  EXPECT_EQ(bar.Button("Move")->Index(), 3);
  EXPECT_EQ(bar.Button(1)->Key(), "OpenDir");
  EXPECT_EQ(ErrorOf([&] { bar.Button("move"); }), ui::errElementNotFound);
  EXPECT_EQ(ErrorOf([&] { bar.Button(""); }), ui::errElementNotFound) << "a button without a key is found by place only";
  EXPECT_EQ(ErrorOf([&] { bar.Button(4); }), ui::errElementNotFound);
  EXPECT_EQ(ErrorOf([&] { bar.Button(1)->SetStyle(2); }), errInvalidPropertyValue);
}

TEST(FolderPath, IsThePathWithoutItsTrailingSlashAndTheRootAsItself) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {{"/photos/", "/photos"}, {"/photos", "/photos"}, {"/", "/"}, {"/a b/ü/", "/a b/ü"}};
  for (const auto& c : cases) EXPECT_EQ(ui::FolderPath(QString::fromUtf8(c.path)), QByteArray(c.expected)) << c.path;
}

TEST(DirListBoxPath, OnlyAFolderThatCanBeListedIsTaken) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + "/album/";
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile file(dir.path() + "/a.jpg");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  ui::DirListBox list;
  EXPECT_EQ(ErrorOf([&] { list.SetPath(folder); }), 0);
  EXPECT_EQ(list.Path(), folder);
  EXPECT_EQ(ErrorOf([&] { list.SetPath("/"); }), 0);
  for (const QString& bad : {dir.path() + "/missing/", dir.path() + "/a.jpg", QString()}) {
    EXPECT_EQ(ErrorOf([&] { list.SetPath(bad); }), errPathNotFound) << bad.toStdString();
    EXPECT_EQ(list.Path(), "/") << "a refused path leaves the list where it was";
  }
}

}  // namespace

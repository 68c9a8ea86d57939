// The keyed controls: parts found by key or by their 1-based place, the one way to write a
// panel's text, and the hidden directory list's test that a folder can be listed.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QMainWindow>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <functional>
#include <string>

#include "platform/os/FileName.h"
#include "platform/ui/DirListBox.h"
#include "platform/ui/ListBox.h"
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

// Locking and unlocking a button changes its action's enabled state and nothing else: the
// toolbar's button takes each change notice of its action in whole, and the main window locks
// every button around each load.
TEST(ToolbarButtons, EnablingTellsTheActionOnlyOfAChangeOfState) {
  const QVector<QIcon> pictures = {QIcon(QPixmap(16, 16))};
  ui::Toolbar bar;
  bar.SetImageList(&pictures);
  bar.AddRows({{0, "Move", 1, "Move"}});
  ui::ToolbarButton* b = bar.Button("Move");
  int notices = 0;
  QObject::connect(b->Action(), &QAction::changed, [&] { ++notices; });
  const struct {
    bool enabled;
    int notices;
  } steps[] = {{false, 1}, {false, 1}, {true, 2}, {true, 2}};
  for (const auto& s : steps) {
    b->SetEnabled(s.enabled);
    EXPECT_EQ(b->Enabled(), s.enabled);
    EXPECT_EQ(b->Action()->isEnabled(), s.enabled);
    EXPECT_EQ(notices, s.notices) << "after SetEnabled(" << s.enabled << ")";
  }
  EXPECT_FALSE(b->Action()->icon().isNull()) << "the picture stays";
}

// A new tooltip or value reaches the action alone: the picture is not given again (which would
// make the button take its whole action in), and setting what it already shows tells nothing.
TEST(ToolbarButtons, TooltipsAndValuesTellTheActionOnlyOfTheirChange) {
  const QVector<QIcon> pictures = {QIcon(QPixmap(16, 16)), QIcon(QPixmap(16, 16))};
  ui::Toolbar bar;
  bar.SetImageList(&pictures);
  bar.AddRows({{0, "Move", 1, "Move"}});
  ui::ToolbarButton* check = bar.Add();
  check->SetStyle(1);
  check->Define("Zoom", 2, "Zoom");
  for (ui::ToolbarButton* b : {bar.Button("Move"), check}) {
    int notices = 0;
    QObject::connect(b->Action(), &QAction::changed, [&] { ++notices; });
    b->SetToolTipText("Move (5%)");
    EXPECT_EQ(b->Action()->toolTip(), "Move (5%)");
    EXPECT_EQ(notices, 1) << b->Key().toStdString();
    b->SetToolTipText("Move (5%)");
    EXPECT_EQ(notices, 1) << b->Key().toStdString();
    b->SetValue(1);
    EXPECT_EQ(b->Action()->isChecked(), b == check);
    EXPECT_EQ(notices, b == check ? 2 : 1) << b->Key().toStdString();
    b->SetValue(1);
    EXPECT_EQ(notices, b == check ? 2 : 1) << b->Key().toStdString();
    EXPECT_FALSE(b->Action()->icon().isNull()) << "the picture stays";
  }
}

// The bar draws the style's background from a copy made once; it must look exactly as the style
// draws a plain tool bar, and follow a change of size, of state (disabled) and of palette.
TEST(ToolbarBackground, LooksAsTheStylesBarThroughChangesOfSizeStateAndPalette) {
  QMainWindow ours, plain;
  auto* bar = new ui::Toolbar(&ours);
  auto* reference = new QToolBar(&plain);
  reference->setMovable(false);
  reference->setFloatable(false);
  ours.addToolBar(Qt::TopToolBarArea, bar);
  plain.addToolBar(Qt::TopToolBarArea, reference);
  const auto same = [&](const char* what) {
    ASSERT_EQ(bar->size(), reference->size()) << what;
    EXPECT_TRUE(bar->grab().toImage() == reference->grab().toImage()) << what;
  };
  for (QMainWindow* w : {&ours, &plain}) {
    w->resize(400, 200);
    w->show();
  }
  QCoreApplication::processEvents();
  same("shown");
  for (QMainWindow* w : {&ours, &plain}) w->resize(520, 200);
  QCoreApplication::processEvents();
  same("wider");
  for (QMainWindow* w : {&ours, &plain}) w->setEnabled(false);
  same("disabled");
  for (QMainWindow* w : {&ours, &plain}) w->setEnabled(true);
  same("enabled again");
  QPalette dark = ours.palette();
  dark.setColor(QPalette::Window, QColor(60, 70, 80));
  for (QMainWindow* w : {&ours, &plain}) w->setPalette(dark);
  same("another palette");
  EXPECT_NE(bar->grab().toImage().pixel(bar->width() / 2, bar->height() / 2) & 0xffffff, 0xefefefu);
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


// A list refilled in place holds what a list cleared and filled again holds, and the view hears
// of it in a few steps, not entry by entry.
TEST(ListBoxRefill, ReusesTheEntriesAndEndsAsClearingAndAddingDoes) {
  auto names = [](const char* spaced) {
    QStringList out;
    for (const QByteArray& n : QByteArray(spaced).split(' '))
      if (!n.isEmpty()) out << os::PathText(n);
    return out;
  };
  const struct {
    const char* before;
    const char* after;
    int keptBefore, keptAfter;  // an entry kept as it was: where it stands before and after (-1: none)
  } cases[] = {
      {"a b c d e", "a b c d e", 4, 4},
      {"a b c d e", "a x y d e", 3, 3},       // renamed in the middle
      {"a b c d e", "p q r s t", -1, -1},      // every name renamed
      {"a b c d e", "a b d e", 4, 3},         // one removed
      {"a b c d e", "a b c c2 c3 d e", 3, 5},  // two added in the middle, the end kept
      {"a b c", "a b c d e f", 2, 2},         // added at the end
      {"a b c d e f", "z", -1, -1},            // fewer than before
      {"", "a b", -1, -1},
      {"a b", "", -1, -1},
      {"a b\xe9 c", "a b c\x01", 0, 0},  // names that are not plain text, in and out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
    const QStringList before = names(c.before), after = names(c.after);
    ui::ListBox full, inPlace;
    full.SetRefillInPlace(false);
    for (ui::ListBox* l : {&full, &inPlace}) {
      l->AddItems(before);
      if (l->ListCount() > 1) {
        l->SetSelected(1, true);
        l->SetListIndex(1);
      }
    }
    const QListWidgetItem* kept = c.keptBefore >= 0 ? inPlace.item(c.keptBefore) : nullptr;
    int heard = 0;
    QObject::connect(inPlace.model(), &QAbstractItemModel::dataChanged, &inPlace, [&heard] { ++heard; });
    QObject::connect(inPlace.model(), &QAbstractItemModel::rowsInserted, &inPlace, [&heard] { ++heard; });
    QObject::connect(inPlace.model(), &QAbstractItemModel::rowsRemoved, &inPlace, [&heard] { ++heard; });
    full.Refill(after);
    inPlace.Refill(after);
    EXPECT_LE(heard, 2);
    if (kept) {
      EXPECT_EQ(inPlace.item(c.keptAfter), kept);
    }
    ASSERT_EQ(inPlace.ListCount(), full.ListCount());
    for (int i = 0; i < full.ListCount(); ++i) {
      EXPECT_EQ(inPlace.List(i), after[i]);
      EXPECT_EQ(inPlace.List(i), full.List(i)) << i;
      EXPECT_EQ(inPlace.item(i)->text(), full.item(i)->text()) << i;
      EXPECT_EQ(inPlace.item(i)->data(Qt::UserRole).toString(), full.item(i)->data(Qt::UserRole).toString()) << i;
      EXPECT_FALSE(inPlace.Selected(i)) << i;
    }
    EXPECT_EQ(inPlace.SelCount(), 0);
    EXPECT_EQ(inPlace.ListIndex(), full.ListIndex());
    EXPECT_EQ(inPlace.ListIndex(), -1);
  }
}

}  // namespace

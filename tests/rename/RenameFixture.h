#pragma once
// The rename window under test: the real main window listing a private folder of small JPEGs
// (EXIF dates written by Exiv2, modified times set here), the files selected, and the rename
// window opened the way the main window's Rename command opens it. English names of days and
// months.

#include <QLocale>
#include <QTest>
#include <sys/stat.h>

#include "browser/BrowserFixture.h"
#include "platform/ImagingFixtures.h"
#include "platform/grid/SGGrid.h"
#include "platform/ui/StatusBar.h"
#include "rename/frmRename.h"
#include "shell/frmProgress.h"

namespace rename_testing {

// A small JPEG carrying an EXIF date taken (and a camera make when given); no EXIF at all when
// both are empty.
inline QByteArray PhotoWithDate(const QString& taken, const QString& make = QString()) {
  const QByteArray plain = browser_testing::Jpeg();
  if (taken.isNull() && make.isNull()) return plain;
  return fixtures::WithExif(plain, [&](Exiv2::ExifData& exif) {
    if (!taken.isNull()) exif["Exif.Photo.DateTimeOriginal"] = taken.toStdString();
    if (!make.isNull()) exif["Exif.Image.Make"] = make.toStdString();
  });
}

class RenameWindowTest : public browser_testing::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    savedLocale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override {
    frmRename::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CancelRequested = false;
    QLocale::setDefault(savedLocale_);
    MainWindowTest::TearDown();
  }

  QString WritePhoto(const QString& name, const QString& taken, const QString& make = QString()) {
    EXPECT_TRUE(testing_support::WriteFile(Dir() + name, PhotoWithDate(taken, make))) << name.toStdString();
    return Dir() + name;
  }

  // Lists the folder, selects every file and opens the rename window as Ctrl+N does.
  frmRename* OpenRename() {
    frmLumora* f = Open();
    f->mnuSelectAll_Click();
    f->mnuRename_Click();
    frmRename* r = frmRename::Form();
    EXPECT_NE(r, nullptr);
    if (r) r->Form_Activate();
    return r;
  }

  static int Pos(grid::SGGrid* g, const char* key) { return g->Columns().Item(QString::fromLatin1(key)).Position(); }
  static QString CellText(grid::SGGrid* g, int row, const char* key) { return g->CellByIndex(row, Pos(g, key)).Text(); }
  static uint32_t Back(grid::SGGrid* g, int row, const char* key) {
    return g->CellByIndex(row, Pos(g, key)).Style().BackColor();
  }
  static QStringList Column(grid::SGGrid* g, const char* key) {
    QStringList out;
    for (int r = 1; r <= g->RowCount(); ++r) out << CellText(g, r, key);
    return out;
  }
  static QString RenameStatus(frmRename* r) { return r->staStatus->Panel("Status")->Text(); }

  // Types one character into a box as the keyboard would.
  static void Type(QWidget* box, QChar c) { QTest::keyClicks(box, QString(c)); }

  QLocale savedLocale_;
};

// The whole state of a file that a proposal must leave alone.
struct FileState {
  QByteArray bytes;
  mode_t mode = 0;
  qint64 mtimeNs = 0;
  bool operator==(const FileState&) const = default;
};
inline FileState StateOf(const QString& path) {
  FileState s;
  s.bytes = testing_support::ReadFile(path);
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
    s.mode = st.st_mode;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  return s;
}

}  // namespace rename_testing

#pragma once
// The EXIF list window on files made by the test: a private store, the scripted dialogs, a stand-in
// main window and a folder of small JPEGs with camera EXIF.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

#include "TempDir.h"
#include <QTest>

#include "Fakes.h"
#include "exiflist/frmList.h"
#include "platform/ImagingFixtures.h"
#include "platform/grid/SGGrid.h"
#include "platform/ui/StatusBar.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/Patience.h"

namespace list_tests {

struct Camera {
  QString make;
  QString model;
  QString date;  // "yyyy:MM:dd HH:mm:ss"
  int iso;
};

inline QByteArray CameraJpeg(const Camera& c, int w = 48, int h = 32) {
  return fixtures::WithExif(fixtures::MakeJpeg(w, h), [&](Exiv2::ExifData& e) {
    e["Exif.Image.Make"] = c.make.toStdString();
    e["Exif.Image.Model"] = c.model.toStdString();
    e["Exif.Image.Software"] = "Ver.1.00";
    e["Exif.Photo.DateTimeOriginal"] = c.date.toStdString();
    e["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    e["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
    e["Exif.Photo.ExposureProgram"] = uint16_t(2);
    e["Exif.Photo.MeteringMode"] = uint16_t(5);
    e["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-1, 3);
    e["Exif.Photo.ISOSpeedRatings"] = uint16_t(c.iso);
    e["Exif.Photo.FocalLength"] = Exiv2::URational(35, 1);
    e["Exif.Photo.SubjectDistance"] = Exiv2::URational(250, 100);
    e["Exif.Photo.Flash"] = uint16_t(16);
    e["Exif.Photo.MaxApertureValue"] = Exiv2::URational(30, 10);
  });
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentDirectory = dir.path() + "/";
    QDir(dir.path()).mkpath(".");
  }
  void TearDown() override {
    frmList::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmList::QuickViewEntry = nullptr;
  }

  QString Write(const QString& name, const QByteArray& data) {
    const QString path = CurrentDirectory + name;
    EXPECT_TRUE(fixtures::WriteBytes(path, data));
    return path;
  }
  // Selects the files in the given order, as the main window would.
  void Select(const QStringList& names) {
    SelectedFiles = QVector<SelectedFile>(1);
    for (const QString& n : names) {
      SelectedFile f;
      f.FileName = n;
      SelectedFiles.push_back(f);
    }
  }
  // Three camera files and one without EXIF, selected out of name order.
  void FourFiles() {
    Write("c.jpg", CameraJpeg({"Canon", "EOS 5D", "2024:05:01 10:00:00", 100}));
    Write("a.jpg", CameraJpeg({"NIKON", "D750", "2023:01:02 03:04:05", 800}));
    Write("d.jpg", fixtures::MakeJpeg(40, 30));
    Write("b.jpg", CameraJpeg({"Canon", "EOS R5", "2022:12:31 23:59:59", 200}));
    Select({"c.jpg", "a.jpg", "d.jpg", "b.jpg"});
  }

  frmList* Open() {
    frmList::Entry();
    frmList* f = frmList::Form();
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
    }
    return f;
  }
  // Opens and waits until the window is active, as a user's window becomes.
  frmList* OpenActive() {
    frmList* f = Open();
    if (f) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return f->bActivated; }, testing_support::kPatienceMs));
    }
    return f;
  }

  static grid::SGGrid* Grid() { return frmList::Form()->sggList; }
  static QString Cell(int row, const QString& key) {
    grid::SGGrid* g = Grid();
    return g->CellByKey(g->Rows().Item(row).Id(), key).Text();
  }
  static QStringList ColumnTexts(const QString& key) {
    QStringList out;
    for (int r = 1; r <= Grid()->RowCount(); ++r) out << Cell(r, key);
    return out;
  }
  // The texts of a column in the order the grid shows its rows (group heading rows left out).
  static QStringList ShownTexts(const QString& key) {
    grid::SGGrid* g = Grid();
    QStringList out;
    for (int r = 0; r < g->Shown()->rowCount(); ++r) {
      int s = g->Shown()->SourceRow(r);
      if (s >= 0) out << Cell(s + 1, key);
    }
    return out;
  }
  static QString Status(const QString& key) { return frmList::Form()->staStatus->Panel(key)->Text(); }
  static QString Stored(const QString& name) { return modRegistry::GetString("List", name, "<missing>"); }

  // The centre of a heading in the header's viewport.
  static QPoint HeadingPoint(const QString& key) {
    QHeaderView* h = Grid()->View()->horizontalHeader();
    const int logical = Grid()->Columns().Item(key).Index() - 1;
    return QPoint(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2);
  }
  // A real drag with the left button: pressed on `from` of widget `source`, moved in steps and
  // released at `to` (in the coordinates of `source`).
  static void Drag(QWidget* source, QPoint from, QPoint to) {
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, from);
    for (int k = 1; k <= 4; ++k) QTest::mouseMove(source, from + (to - from) * k / 4);
    QTest::mouseRelease(source, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
  }
  // Drags a heading into the grouping area.
  static void DragHeadingToGroupArea(const QString& key) {
    QWidget* hv = Grid()->View()->horizontalHeader()->viewport();
    QWidget* area = Grid()->GroupArea();
    QPoint target = hv->mapFromGlobal(area->mapToGlobal(QPoint(area->width() / 2, area->height() / 2)));
    Drag(hv, HeadingPoint(key), target);
  }
  // Drags the heading of `key` onto the heading of `onto`.
  static void DragHeadingOnto(const QString& key, const QString& onto) {
    Drag(Grid()->View()->horizontalHeader()->viewport(), HeadingPoint(key), HeadingPoint(onto));
  }
  // Drags the first grouping box out of the area onto the rows.
  static void DragGroupBoxOut() {
    QWidget* area = Grid()->GroupArea();
    QPoint box = area->childrenRect().topLeft() + QPoint(12, area->height() / 2 - area->childrenRect().top());
    for (QObject* o : area->children())
      if (auto* l = qobject_cast<QLabel*>(o); l && l->isVisible() && l->frameShape() == QFrame::Panel)
        box = l->geometry().center();
    QWidget* vp = Grid()->View()->viewport();
    QPoint target = area->mapFromGlobal(vp->mapToGlobal(QPoint(vp->width() / 2, vp->height() / 2)));
    Drag(area, box, target);
  }
  // The pointer moved over the grid's rows.
  static void MoveOverGrid(QPoint at = QPoint(5, 5)) {
    QWidget* vp = Grid()->View()->viewport();
    QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
  }

  testing_support::TempDir dir;
  testing_support::Sandbox sandbox;
  testing_support::FakeMainWindow main;
};

}  // namespace list_tests

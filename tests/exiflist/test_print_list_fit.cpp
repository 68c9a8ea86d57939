// The list printed fitted to one page: the whole output reduced by one factor, every value whole
// (wrapped only between its words), on one page where that stays legible, and at the legible
// floor over further pages, said in the viewer's status, where it would not.

#include <QRegularExpression>
#include <algorithm>
#include <set>

#include "PrintListFixture.h"
#include "platform/grid/GridPrint.h"

using namespace list_tests;

namespace {

std::set<QString> Tokens(const QString& text) {
  static const QRegularExpression blanks("\\s+");
  std::set<QString> out;
  for (const QString& t : text.split(blanks, Qt::SkipEmptyParts)) out.insert(t);
  return out;
}

// Camera files as a photographer's folder holds them: two bodies and a few others, long make,
// model and firmware texts, exposures like "1/160", and every kind of program, meter and flash.
QByteArray CameraFile(int i) {
  struct Body {
    const char* make;
    const char* model;
    const char* firmware;
  };
  static const Body bodies[] = {
      {"NIKON CORPORATION", "NIKON D850", "Ver.1.10"},
      {"Canon", "Canon EOS 5D Mark IV", "Firmware Version 1.2.1"},
      {"OLYMPUS IMAGING CORP.", "E-M1MarkII", "Version 3.0"},
      {"FUJIFILM", "X-T3", "Digital Camera X-T3 Ver3.20"},
      {"SONY", "ILCE-7RM3", "ILCE-7RM3 v3.01"},
      {"Panasonic", "DC-GH5", "Ver.2.5"},
  };
  static const int exposures[][2] = {{1, 160}, {1, 8000}, {1, 60}, {1, 4}, {25, 10}, {30, 1}, {1, 250}};
  static const int fnumbers[][2] = {{56, 10}, {18, 10}, {8, 1}, {110, 10}, {28, 10}, {22, 1}};
  static const uint16_t flashes[] = {0, 1, 5, 7, 9, 16, 24, 25, 31, 65, 89};
  // Most of a folder comes from the photographer's two bodies, a few files from others.
  const Body& b = bodies[i % 10 < 5 ? 0 : i % 10 < 9 ? 1 : 2 + (i / 10) % 4];
  return fixtures::WithExif(fixtures::MakeJpeg(48 + 8 * (i % 5), 32 + 4 * (i % 3)), [&](Exiv2::ExifData& e) {
    e["Exif.Image.Make"] = std::string(b.make);
    e["Exif.Image.Model"] = std::string(b.model);
    e["Exif.Image.Software"] = std::string(b.firmware);
    e["Exif.Photo.DateTimeOriginal"] =
        QString("2023:%1:%2 %3:%4:05").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0'))
            .arg(i % 24, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')).toStdString();
    e["Exif.Photo.ExposureTime"] = Exiv2::URational(exposures[i % 7][0], exposures[i % 7][1]);
    e["Exif.Photo.FNumber"] = Exiv2::URational(fnumbers[i % 6][0], fnumbers[i % 6][1]);
    e["Exif.Photo.ExposureProgram"] = uint16_t(i % 9);
    e["Exif.Photo.MeteringMode"] = uint16_t(i % 7);
    e["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(i % 7 - 3, 3);
    e["Exif.Photo.ISOSpeedRatings"] = uint16_t(100 << (i % 8));
    e["Exif.Photo.FocalLength"] = Exiv2::URational(12 + 37 * (i % 9), 1);
    e["Exif.Photo.SubjectDistance"] = Exiv2::URational(35 + 113 * (i % 13), 100);
    e["Exif.Photo.Flash"] = flashes[i % std::size(flashes)];
    e["Exif.Photo.MaxApertureValue"] = Exiv2::URational(30 + 3 * (i % 5), 10);
  });
}

class PrintListFit : public PrintListTest {
 protected:
  // Camera files, a few with long names of several words.
  void CameraFolder(int count = 89) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
      const QString name = i % 15 == 0 ? QString("%1 Holiday at the lake with the family.jpg").arg(2000 + i)
                                      : QString("DSC_%1.JPG").arg(4711 + 37 * i, 5, 10, QChar('0'));
      Write(name, CameraFile(i));
      names << name;
    }
    Select(names);
  }
};

// Every word of every value and heading is a whole word of the printed text, no text is set below
// the legible floor, and every page holds every column's heading.
void ExpectWholeAndLegible(const grid::ReportTable& table, const print::PreviewDocument& doc, const QStringList& pages) {
  std::set<QString> printed;
  for (const QString& page : pages) {
    const std::set<QString> here = Tokens(page);
    printed.insert(here.begin(), here.end());
  }
  std::set<QString> words;
  for (const QString& h : table.headings)
    for (const QString& w : h.split(' ', Qt::SkipEmptyParts)) words.insert(w);
  for (const auto& row : table.rows)
    for (const QString& cell : row.cells)
      for (const QString& w : cell.split(' ', Qt::SkipEmptyParts)) words.insert(w);
  ASSERT_GT(words.size(), 100u);
  for (const QString& w : words) EXPECT_TRUE(printed.count(w)) << "broken or missing: " << w.toStdString();
  for (int p = 1; p <= doc.PageCount(); ++p) {
    QString all;
    for (const auto& it : doc.Page(p).items) {
      if (it.kind != print::PreviewItem::Text) continue;
      EXPECT_GE(it.font.pointSizeF(), grid::kLegiblePoints - 1e-6) << it.text.toStdString();
      all += it.text + ' ';
    }
    for (const QString& h : table.headings) EXPECT_TRUE(all.contains(h.split(' ').first())) << p;
  }
}

struct FolderCase {
  int files;
  bool onePage;  // fits on one page above the legible floor
};

// 89 camera files in all 17 columns are too many rows for one page at 5 pt text: the output keeps
// that floor and runs on; 30 of them fit one page, reduced less.
TEST_F(PrintListFit, CameraFilesInSeventeenColumnsAreReducedWholeToOnePageOrToTheFloor) {
  for (const FolderCase c : {FolderCase{89, false}, FolderCase{30, true}}) {
    SCOPED_TRACE(c.files);
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) QFile::remove(dir.path() + "/" + name);
    CameraFolder(c.files);
    sandbox.ui.messages.clear();
    frmList* f = OpenActive();
    ASSERT_NE(f, nullptr);
    const grid::ReportTable table = f->sggList->PrintObject().ShownTable();
    ASSERT_EQ(table.headings.size(), 17);
    ASSERT_EQ(table.rows.size(), size_t(c.files));
    // The fixture holds what breaks a squeezed layout: exposures like 1/160 and long texts.
    EXPECT_TRUE(std::any_of(table.rows.begin(), table.rows.end(), [](auto& r) { return r.cells.contains("1/160"); }));
    f->sggList->PrintObject().FitToPage = 0;
    int naturalPages = 0;
    sandbox.ui.onMessage = [&](const ui::MessageRequest&) { naturalPages = Viewer()->ViewerPages().Count(); };
    sandbox.ui.answers = {ui::Answer::Yes};
    f->mnuPrint_Click();
    ASSERT_EQ(sandbox.ui.messages.size(), 1u);
    ASSERT_NE(Viewer(), nullptr);
    const int fittedPages = Viewer()->ViewerPages().Count();
    const QString status = Viewer()->Status();
    if (c.onePage) {
      EXPECT_EQ(fittedPages, 1);
      EXPECT_TRUE(QRegularExpression("^Reduced to \\d+% to fit on one page$").match(status).hasMatch())
          << status.toStdString();
    } else {
      EXPECT_GT(fittedPages, 1);
      EXPECT_EQ(status, QString("Reduced to 56%, the smallest legible size (5 pt text): %1 pages").arg(fittedPages));
    }
    EXPECT_LT(fittedPages, naturalPages);
    const QString fitted = PrintToPdf(QString("fitted-%1.pdf").arg(c.files));
    const QStringList pages = PdfPages(fitted);
    ASSERT_EQ(pages.size(), fittedPages);
    ExpectWholeAndLegible(table, Viewer()->Document(), pages);
    // One factor for the whole output: the title is reduced as much as the cells.
    double title = 0, cell = 0;
    for (const auto& it : Viewer()->Document().Page(1).items) {
      if (it.text == "Lumora - EXIF Information") title = it.font.pointSizeF();
      if (it.text == "1/160") cell = it.font.pointSizeF();
    }
    ASSERT_GT(cell, 0);
    EXPECT_NEAR(title / cell, 12.0 / 9.0, 1e-6);
    if (c.onePage) {
      EXPECT_GT(cell, grid::kLegiblePoints);
    } else {
      EXPECT_NEAR(cell, grid::kLegiblePoints, 1e-6);
    }
    frmPrintList::Unload();
    frmList::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(PrintListFit, AThousandRowsKeepTheLegibleFloorAndRunOnSaidInTheStatus) {
  CameraFolder();
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  // The camera rows again and again, each with a name of its own, to a thousand.
  const grid::ReportTable camera = f->sggList->PrintObject().ShownTable();
  grid::ReportTable table;
  table.headings = camera.headings;
  for (int r = 0; r < 1000; ++r) {
    grid::ReportTable::Row row = camera.rows[size_t(r) % camera.rows.size()];
    row.cells[0] = QString("R%1-%2").arg(r + 1, 4, 10, QChar('0')).arg(row.cells[0]);
    table.rows.push_back(row);
  }
  grid::ReportSettings s = f->sggList->PrintObject().Settings();
  s.title = "Lumora - EXIF Information";
  s.fitToPage = true;
  grid::ReportFit fit;
  print::PreviewDocument doc = grid::LayOutReport(table, s, &fit);
  EXPECT_TRUE(fit.atFloor);
  EXPECT_NEAR(fit.scale * s.font.pointSizeF(), grid::kLegiblePoints, 1e-9);
  ASSERT_GT(doc.PageCount(), 1);
  EXPECT_EQ(fit.pages, doc.PageCount());
  EXPECT_EQ(fit.Status(), QString("Reduced to 56%, the smallest legible size (5 pt text): %1 pages").arg(doc.PageCount()));
  // Every row once, in order, over the pages.
  print::ReportViewer viewer;
  viewer.SetPages(doc);
  const QString pdf = dir.path() + "/thousand.pdf";
  viewer.PrintToPdf(pdf, 300);
  const QStringList pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), doc.PageCount());
  ExpectWholeAndLegible(table, doc, pages);
  // Every row once over the printed pages, and in order in the pages' records.
  static const QRegularExpression rowNumber("\\bR(\\d{4})-");
  QList<int> printed, laidOut;
  for (const QString& page : pages)
    for (auto m = rowNumber.globalMatch(page); m.hasNext();) printed << m.next().captured(1).toInt();
  for (int p = 1; p <= doc.PageCount(); ++p)
    for (const auto& it : doc.Page(p).items)
      if (const auto m = rowNumber.match(it.text); m.hasMatch() && m.capturedStart() == 0)
        laidOut << m.captured(1).toInt();
  std::sort(printed.begin(), printed.end());
  QList<int> expected;
  for (int r = 1; r <= 1000; ++r) expected << r;
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(laidOut, expected);
}

TEST(ReportFitStatus, SaysHowTheOutputWasReduced) {
  struct Case {
    grid::ReportFit fit;
    const char* text;
  } cases[] = {
      {{1, false, 1}, ""},
      {{0.625, false, 1}, "Reduced to 63% to fit on one page"},
      {{5.0 / 9.0, true, 3}, "Reduced to 56%, the smallest legible size (5 pt text): 3 pages"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fit.Status(), QString(c.text)) << c.text;
}

}  // namespace

// Our PDF writer for page documents, held against Qt's PDF engine painting the same documents:
// valid files (qpdf, pdfinfo), the same paper, the same look (pdftoppm pictures), the same words
// at the same places (pdftotext), packed JPEGs written byte for byte, and Qt's engine taking
// over for what the writer cannot do.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <turbojpeg.h>
#include <unistd.h>

#include "platform/grid/GridPrint.h"
#include "platform/print/PdfWriter.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/PrintOutput.h"

using print::PdfWriter;
using print::PreviewDocument;
using print::PreviewItem;
using print::PreviewPageRecord;
using print::PrintJobSettings;

namespace {

struct Output {
  int code = -1;
  QString text;
};

Output RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  Output o;
  if (!p.waitForFinished(30000)) return o;
  o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  o.text = QString::fromUtf8(p.readAllStandardOutput());
  return o;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// pdfinfo's value of `key` ("Pages", "Page size").
QString Info(const QString& pdf, const QString& key) {
  for (const QString& line : RunTool("pdfinfo", {pdf}).text.split('\n'))
    if (line.startsWith(key + ":")) return line.mid(key.size() + 1).trimmed();
  return QString();
}

QImage Render(const QString& pdf, int page, int dpi) {
  const QString base = pdf + QString("-%1-%2").arg(page).arg(dpi);
  RunTool("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                   "-singlefile", "-png", pdf, base});
  return QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
}

// The mean difference of two pictures of the same size, per channel, 0..255.
double MeanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1e9;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
             std::abs(qBlue(pa[x]) - qBlue(pb[x]));
  }
  return sum / (3.0 * a.width() * a.height());
}

struct Word {
  QString text;
  double x, y;
};

// pdftotext's words of a page with their top-left corners in points.
std::vector<Word> Words(const QString& pdf, int page = 1) {
  const QString html =
      RunTool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-bbox", pdf, "-"}).text;
  static const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
  std::vector<Word> words;
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    QString t = m.captured(3);
    t.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&amp;", "&");
    words.push_back({t, m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  return words;
}

PrintJobSettings Settings(QPageSize::PageSizeId paper, int orientation, int dpi = 300) {
  PrintJobSettings s;
  s.paper = QPageSize(paper);
  s.orientation = orientation;
  s.dotsPerInch = dpi;
  return s;
}

QSizeF PaperInches(const PrintJobSettings& s) { return print::PageLayoutOf(s).fullRect(QPageLayout::Inch).size(); }

// Writes through our writer; false when it does not take the document.
bool WriteOurs(const PreviewDocument& doc, const PrintJobSettings& s, const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  PdfWriter w(f.handle());
  if (!w.Accepts(doc, s)) return false;
  EXPECT_TRUE(w.AddDocument(doc, s));
  EXPECT_TRUE(w.Finish());
  EXPECT_EQ(w.Error(), 0);
  return true;
}

void WriteQt(const PreviewDocument& doc, const PrintJobSettings& s, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  print::SetUpPdfPrinter(printer, s, path);
  QPainter painter;
  ASSERT_TRUE(painter.begin(&printer));
  print::PaintDocument(doc, printer, painter);
  painter.end();
}

// A picture of coloured bands and a diagonal, so that a misplaced or mirrored copy shows.
QImage Bands(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(30, 120, 200));
  QPainter p(&img);
  for (int x = 0; x < w; x += w / 8) p.fillRect(x, 0, w / 16, h, QColor((x * 5) % 256, 200, 60));
  p.setPen(QPen(Qt::red, std::max(2, w / 40)));
  p.drawLine(0, 0, w, h);
  p.fillRect(0, 0, w / 5, h / 5, Qt::black);
  return img;
}

QByteArray Jpeg(const QImage& img, bool grey) {
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  QImage src = grey ? img.convertToFormat(QImage::Format_Grayscale8) : img.convertToFormat(QImage::Format_RGB32);
  const int rc = tjCompress2(h, src.constBits(), src.width(), int(src.bytesPerLine()), src.height(),
                             grey ? TJPF_GRAY : TJPF_BGRX, &out, &size, grey ? TJSAMP_GRAY : TJSAMP_420, 85, 0);
  QByteArray j = rc == 0 ? QByteArray(reinterpret_cast<const char*>(out), qsizetype(size)) : QByteArray();
  tjFree(out);
  tjDestroy(h);
  return j;
}

QFont Font(double points, bool bold = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

// The texts of the documents below that must come back whole from the file.
const QString kNonLatin = QStringLiteral("Ωμέγα фото Ölçü_2026.jpg");
const QString kSyntax = QStringLiteral("EFy'* (a) \\b <c> [d] %e /f");

struct DocCase {
  const char* name;
  QPageSize::PageSizeId paper;
  int orientation;
  std::function<void(PreviewDocument&, QSizeF)> draw;
  QStringList texts;  // found by pdftotext in our file
  bool packed;        // its pictures are held packed
  // The largest mean difference from Qt's engine's page: the anti-aliasing of edges, and for
  // pictures Qt's engine encoding them once more with half the colour resolution.
  double tolerance;
};

void PrintTo(const DocCase& c, std::ostream* os) { *os << c.name; }

const DocCase kDocs[] = {
    {"rectangles on Letter portrait", QPageSize::Letter, 0,
     [](PreviewDocument& d, QSizeF paper) {
       d.AddRectangle(QRectF(0.5, 0.5, paper.width() - 1, paper.height() - 1), QColor(230, 230, 200));
       d.AddRectangle(QRectF(1, 1, 3, 2), QColor(200, 30, 30));
       d.AddRectangle(QRectF(2, 2, 4, 5), QColor(20, 160, 40));
       d.AddRectangle(QRectF(1.25, 7.5, 6, 2), QColor(10, 10, 120));
     },
     {}, false, 1.0},
    {"texts placed, cut and elided on Letter portrait", QPageSize::Letter, 0,
     [](PreviewDocument& d, QSizeF) {
       const int aligns[] = {int(Qt::AlignLeft | Qt::AlignVCenter), int(Qt::AlignRight | Qt::AlignBottom),
                             int(Qt::AlignHCenter | Qt::AlignTop)};
       const QString words[] = {QStringLiteral("AVTo Wavy"), QStringLiteral("office fifty"), QStringLiteral("1/250 f/5.6")};
       for (int i = 0; i < 3; ++i) {
         const QRectF box(0.5, 0.5 + i * 1.2, 7.5, 1);
         d.AddRectangle(box, QColor(235, 235, 235));
         d.AddTextLine(words[i], box, Font(20, i == 1), aligns[i]);
       }
       // Cut at the edges of a box too small for it.
       d.AddRectangle(QRectF(0.5, 4.3, 1.2, 0.3), QColor(250, 220, 220));
       d.AddTextLine(QStringLiteral("Cut at the edge of its box"), QRectF(0.5, 4.3, 1.2, 0.3), Font(16),
                     Qt::AlignLeft | Qt::AlignVCenter);
       // A caption, bottom-centred and elided in the middle.
       d.AddText(QStringLiteral("A very long file name that cannot fit under its picture at all.jpg"),
                 QRectF(0.5, 5, 3, 0.6), Font(14));
       d.AddTextLine(kNonLatin, QRectF(0.5, 6, 7.5, 0.6), Font(16), Qt::AlignLeft | Qt::AlignVCenter);
       d.AddTextLine(kSyntax, QRectF(0.5, 7, 7.5, 0.6), Font(16), Qt::AlignLeft | Qt::AlignVCenter);
       for (int r = 0; r < 6; ++r)
         d.AddTextLine(QStringLiteral("IMG_%1.jpg  6000 x 4000  Canon EOS 5D  ISO %2").arg(r, 5, 10, QChar('0')).arg(100 << r),
                       QRectF(0.5, 8 + r * 0.3, 7.5, 0.3), Font(10), Qt::AlignLeft | Qt::AlignVCenter);
     },
     {QStringLiteral("AVTo Wavy"), QStringLiteral("office fifty"), QStringLiteral("1/250 f/5.6"), kNonLatin, kSyntax,
      QStringLiteral("IMG_00003.jpg")},
     false, 1.0},
    // A report prints the same few texts again and again, in other places, sizes and weights:
    // each of them must be drawn where it is, whatever was written of it before.
    {"a report's repeated texts on A4 portrait", QPageSize::A4, 0,
     [](PreviewDocument& d, QSizeF) {
       const QString texts[] = {QStringLiteral("Canon EOS 5D Mark II"), QStringLiteral("AVTo Wavy 1/250"),
                                QStringLiteral("Normal program")};
       for (int r = 0; r < 12; ++r)
         for (int c = 0; c < 3; ++c)
           d.AddTextLine(texts[(r + c) % 3], QRectF(0.4 + c * 2.6 + (r % 4) * 0.07, 0.5 + r * 0.45, 2.5, 0.4),
                         Font(r < 6 ? 9 : 13, r % 3 == 2), Qt::AlignLeft | Qt::AlignVCenter);
     },
     {QStringLiteral("Canon EOS 5D Mark II"), QStringLiteral("AVTo Wavy 1/250"), QStringLiteral("Normal program")},
     false, 1.0},
    {"packed colour JPEGs on A4 landscape", QPageSize::A4, 1,
     [](PreviewDocument& d, QSizeF) {
       d.AddPicture(Bands(400, 300), QRectF(0.5, 0.5, 5, 4), QColor(200, 200, 255), 96);
       d.AddPicture(Bands(200, 320), QRectF(6, 0.5, 4, 6), Qt::white, 96);
     },
     {}, true, 3.0},
    {"pixel pictures on A4 landscape", QPageSize::A4, 1,
     [](PreviewDocument& d, QSizeF) {
       d.AddPicture(Bands(600, 400), QRectF(0.5, 0.5, 5, 3.5), QColor(250, 250, 200), 150);
       d.AddPicture(Bands(300, 500), QRectF(6, 0.5, 4, 6), QColor(220, 255, 220), 150);
       d.AddPicture(Bands(500, 300), QRectF(0.5, 4.5, 4, 3), Qt::white, 150);
     },
     {}, false, 3.0},
};

class PdfWriterDocs : public ::testing::TestWithParam<DocCase> {
 protected:
  QTemporaryDir dir;
};

TEST_P(PdfWriterDocs, WritesAValidFileThatLooksAsQtsEngineDrawsIt) {
  const DocCase& c = GetParam();
  const PrintJobSettings s = Settings(c.paper, c.orientation);
  PreviewDocument doc;
  doc.Start(PaperInches(s));
  c.draw(doc, PaperInches(s));
  doc.End();
  std::vector<QByteArray> packed;
  if (c.packed) {
    // Held packed the way a long document's older pages are.
    doc.SetPictureBudget(0);
    for (const PreviewItem& it : doc.Page(1).items) {
      if (it.kind != PreviewItem::Picture) continue;
      ASSERT_TRUE(it.picture.isNull());
      ASSERT_FALSE(it.packed.isEmpty());
      packed.push_back(it.packed);
    }
  }
  const QString ours = dir.path() + "/ours.pdf", qt = dir.path() + "/qt.pdf";
  ASSERT_TRUE(WriteOurs(doc, s, ours));
  WriteQt(doc, s, qt);

  EXPECT_EQ(RunTool("qpdf", {"--check", ours}).code, 0) << RunTool("qpdf", {"--check", ours}).text.toStdString();
  EXPECT_EQ(Info(ours, "Pages"), "1");
  EXPECT_FALSE(Info(ours, "Page size").isEmpty());
  EXPECT_EQ(Info(ours, "Page size"), Info(qt, "Page size"));

  const QImage a = Render(ours, 1, 40), b = Render(qt, 1, 40);
  ASSERT_FALSE(b.isNull());
  QImage blank(b.size(), QImage::Format_RGB32);
  blank.fill(Qt::white);
  // The page holds enough for a wrong one to show, and ours is the same within the anti-aliasing.
  EXPECT_GT(MeanDifference(b, blank), 4.0);
  EXPECT_LT(MeanDifference(a, b), c.tolerance);

  const QString text = RunTool("pdftotext", {ours, "-"}).text;
  for (const QString& t : c.texts) EXPECT_TRUE(text.contains(t)) << t.toStdString() << " in\n" << text.toStdString();
  if (!c.texts.isEmpty()) {
    // Every word where Qt's engine puts it, to a fraction of a point (Qt's file gives a
    // ligature back as its ligature character, ours as the letters it stands for).
    const std::vector<Word> mine = Words(ours), theirs = Words(qt);
    ASSERT_EQ(mine.size(), theirs.size());
    for (size_t i = 0; i < mine.size(); ++i) {
      EXPECT_EQ(mine[i].text.normalized(QString::NormalizationForm_KC),
                theirs[i].text.normalized(QString::NormalizationForm_KC));
      EXPECT_NEAR(mine[i].x, theirs[i].x, 0.3) << theirs[i].text.toStdString();
      EXPECT_NEAR(mine[i].y, theirs[i].y, 0.3) << theirs[i].text.toStdString();
    }
  }
  const QByteArray file = ReadAll(ours);
  for (const QByteArray& j : packed) EXPECT_TRUE(file.contains(j)) << "a packed picture was written otherwise";
}

INSTANTIATE_TEST_SUITE_P(Documents, PdfWriterDocs, ::testing::ValuesIn(kDocs));

// Packed pictures of each kind: grey and colour JPEGs go into the file as they are, with their
// own colour space; a CMYK JPEG is decoded like the preview decodes it.
TEST(PdfWriter, PackedJpegsAreWrittenAsTheyAreWithTheirColourSpace) {
  struct Case {
    const char* name;
    QByteArray jpeg;
    const char* colour;  // pdfimages' colour column; "" when it is not written as it is
  };
  const QImage picture = Bands(240, 160);
  const Case cases[] = {{"grey", Jpeg(picture, true), "gray"}, {"colour", Jpeg(picture, false), "rgb"}};
  QTemporaryDir dir;
  for (const Case& c : cases) {
    ASSERT_FALSE(c.jpeg.isEmpty()) << c.name;
    PreviewPageRecord page{QSizeF(8.5, 11), {}};
    PreviewItem it;
    it.kind = PreviewItem::Picture;
    it.box = QRectF(1, 1, 6, 4);
    it.fill = Qt::white;
    it.packed = c.jpeg;
    page.items.push_back(it);
    const QString pdf = dir.path() + "/" + c.name + ".pdf";
    {
      QFile f(pdf);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      PdfWriter w(f.handle());
      const PrintJobSettings s = Settings(QPageSize::Letter, 0);
      ASSERT_TRUE(w.Accepts(page, s));
      ASSERT_TRUE(w.AddPage(page, s));
      ASSERT_TRUE(w.Finish());
    }
    EXPECT_EQ(RunTool("qpdf", {"--check", pdf}).code, 0) << c.name;
    EXPECT_TRUE(ReadAll(pdf).contains(c.jpeg)) << c.name;
    const QStringList rows = RunTool("pdfimages", {"-list", pdf}).text.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3) << c.name;  // two heading lines and the one picture
    const QStringList cols = rows[2].simplified().split(' ');
    EXPECT_EQ(cols.value(3), "240") << c.name;
    EXPECT_EQ(cols.value(4), "160") << c.name;
    EXPECT_EQ(cols.value(5), c.colour) << c.name;
    EXPECT_EQ(cols.value(8), "jpeg") << c.name;
    // Placed as the preview places it: fitted and centred in its box, the dark corner top-left.
    const QImage shown = Render(pdf, 1, 20);
    const QRectF at = print::FitCentred(QSizeF(240, 160), QRectF(20, 20, 120, 80));
    EXPECT_LT(qGray(shown.pixel(int(at.left()) + 2, int(at.top()) + 2)), 60) << c.name;
    EXPECT_GT(qGray(shown.pixel(int(at.right()) - 2, int(at.top()) + 2)), 60) << c.name;
  }
}

// Text in a font the writer cannot embed (a CFF font): a document that starts a file goes to
// Qt's engine, and one that comes later into a file already begun is drawn as outlines; either
// way the page looks as Qt's engine draws it.
TEST(PdfWriter, AFontWithoutTrueTypeOutlinesFallsBackAndLooksTheSame) {
  QFont cff(QStringLiteral("Nimbus Sans"));
  cff.setPointSizeF(28);
  const QRawFont raw = QRawFont::fromFont(cff);
  if (raw.familyName() != QStringLiteral("Nimbus Sans") || !raw.fontTable("glyf").isEmpty())
    GTEST_SKIP() << "no CFF font Nimbus Sans (fonts-urw-base35) installed";
  QTemporaryDir dir;
  PrintJobSettings s = Settings(QPageSize::Letter, 0, 150);
  PreviewDocument plain, other;
  plain.Start(PaperInches(s));
  plain.AddTextLine(QStringLiteral("First page"), QRectF(1, 1, 6, 1), Font(28), Qt::AlignLeft | Qt::AlignVCenter);
  plain.End();
  other.Start(PaperInches(s));
  other.AddRectangle(QRectF(1, 1, 6, 3), QColor(240, 240, 200));
  for (int i = 0; i < 3; ++i)
    other.AddTextLine(QStringLiteral("Outlined words %1").arg(i), QRectF(1, 1 + i, 6, 1), cff, Qt::AlignLeft | Qt::AlignVCenter);
  other.End();
  {
    QFile f(dir.path() + "/probe.pdf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    PdfWriter w(f.handle());
    EXPECT_FALSE(w.Accepts(other, s));
    EXPECT_TRUE(w.Accepts(plain, s));
  }
  const QString qt = dir.path() + "/qt.pdf";
  WriteQt(other, s, qt);
  const QImage expected = Render(qt, 1, 40);
  QImage blank(expected.size(), QImage::Format_RGB32);
  blank.fill(Qt::white);
  ASSERT_GT(MeanDifference(expected, blank), 4.0);

  struct Case {
    const char* name;
    std::vector<const PreviewDocument*> docs;
  };
  const Case cases[] = {{"first document", {&other}}, {"later document", {&plain, &other}}};
  for (const Case& c : cases) {
    PrintJobSettings out = s;
    out.outputFile = dir.path() + "/" + c.name + ".pdf";
    print::PdfSink sink(out);
    for (const PreviewDocument* d : c.docs) sink.Append(*d);
    ASSERT_TRUE(sink.End()) << c.name;
    EXPECT_EQ(RunTool("qpdf", {"--check", out.outputFile}).code, 0) << c.name;
    const int pages = int(c.docs.size());
    EXPECT_EQ(Info(out.outputFile, "Pages"), QString::number(pages)) << c.name;
    EXPECT_LT(MeanDifference(Render(out.outputFile, pages, 40), expected), 1.5) << c.name;
  }
}

// A grey-scale job is Qt's engine's (it greys the whole page).
TEST(PdfWriter, AGreyJobIsLeftToQtsEngine) {
  PreviewDocument doc;
  doc.Start(QSizeF(8.5, 11));
  doc.AddRectangle(QRectF(1, 1, 2, 2), Qt::red);
  doc.End();
  QTemporaryDir dir;
  QFile f(dir.path() + "/x.pdf");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  PdfWriter w(f.handle());
  PrintJobSettings s = Settings(QPageSize::Letter, 0);
  EXPECT_TRUE(w.Accepts(doc, s));
  s.color = false;
  EXPECT_FALSE(w.Accepts(doc, s));
}

// A file that cannot be written is reported with the system's error, never as written.
TEST(PdfWriter, AFailedWriteIsReported) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  PreviewDocument doc;
  doc.Start(QSizeF(8.5, 11));
  doc.AddPicture(Bands(800, 600), QRectF(1, 1, 6, 4), Qt::white, 300);
  doc.AddTextLine(QStringLiteral("words"), QRectF(1, 6, 6, 1), Font(12), Qt::AlignLeft);
  doc.End();
  PdfWriter w(fd);
  const PrintJobSettings s = Settings(QPageSize::Letter, 0);
  const bool ok = w.AddDocument(doc, s) && w.Finish();
  EXPECT_FALSE(ok);
  EXPECT_EQ(w.Error(), ENOSPC);
  ::close(fd);
}

}  // namespace

// A report of many pages prints the same texts again and again: every cell's first word is on its
// page where the layout put it, on every page, with natural widths and fitted to the page.
TEST(PdfWriter, EveryCellOfAReportIsOnItsPageWhereItWasLaidOut) {
  QTemporaryDir dir;
  const QStringList models = {"Canon EOS 5D Mark II", "NIKON D750", "AVTo Wavy office"};
  grid::ReportTable table;
  table.headings = {"Name", "Model", "Exposure", "Note", "ISO"};
  for (int r = 0; r < 150; ++r) {
    grid::ReportTable::Row row;
    if (r % 40 == 7) {
      row.groupHeading = QString("Make: %1").arg(models[r % 3]);
    } else {
      row.cells << QString("IMG_%1.jpg").arg(r, 5, 10, QChar('0')) << models[r % 3] << QString("1/%1").arg(60 + r % 7)
                << (r % 4 ? QString() : QString("A long note that wraps when the columns are fitted, row %1").arg(r))
                << QString::number(100 << (r % 4));
    }
    table.rows.push_back(row);
  }
  for (const bool fit : {false, true}) {
    SCOPED_TRACE(fit ? "fitted" : "natural widths");
    const PrintJobSettings s = Settings(QPageSize::A4, 0, 600);
    grid::ReportSettings rs;
    rs.paper = PaperInches(s);
    rs.title = "Lumora - EXIF Information";
    rs.font.setPointSizeF(9);
    rs.fitToPage = fit;
    const PreviewDocument doc = grid::LayOutReport(table, rs);
    ASSERT_GT(doc.PageCount(), 1);
    const QString pdf = dir.path() + (fit ? "/fit.pdf" : "/natural.pdf");
    ASSERT_TRUE(WriteOurs(doc, s, pdf));
    EXPECT_EQ(Info(pdf, "Pages"), QString::number(doc.PageCount()));
    int checked = 0;
    for (int p = 1; p <= doc.PageCount(); ++p) {
      const std::vector<Word> words = Words(pdf, p);
      for (const PreviewItem& it : doc.Page(p).items) {
        if (it.kind != PreviewItem::Text || it.text.trimmed().isEmpty() || !(it.align & Qt::AlignLeft)) continue;
        const QString first = it.text.split(' ', Qt::SkipEmptyParts).first();
        const QRectF box(it.box.left() * 72, it.box.top() * 72, it.box.width() * 72, it.box.height() * 72);
        const bool found = std::any_of(words.begin(), words.end(), [&](const Word& w) {
          return w.text == first && std::abs(w.x - box.left()) < 0.5 && w.y >= box.top() - 0.5 && w.y < box.bottom();
        });
        EXPECT_TRUE(found) << "page " << p << ": " << it.text.toStdString() << " at " << box.left() << ", "
                           << box.top();
        ++checked;
      }
    }
    // Every row's cells and every page's headings.
    EXPECT_GT(checked, 150 * 4);
  }
}

#pragma once
// The print command's tests: the window open on real photos of solid colours in a private folder,
// the print settings set as a user leaves them, the print dialog scripted to a PDF file, and the
// window's status phrases and progress tasks recorded as they are written.

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QPrinter>
#include <QObject>
#include <QProcess>
#include <QTimer>
#include <turbojpeg.h>

#include "JpegFixtures.h"
#include "PrintWindowFixture.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/StatusBar.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"

namespace print_test {

inline QByteArray SolidJpeg(int w, int h, QColor c) {
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (size_t i = 0; i < px.size(); i += 3) {
    px[i] = uchar(c.red());
    px[i + 1] = uchar(c.green());
    px[i + 2] = uchar(c.blue());
  }
  return testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_444, 95);
}

// A program's standard output, or "" when it did not run or failed.
inline QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

inline int PdfPages(const QString& pdf) {
  for (const QString& line : RunTool("pdfinfo", {pdf}).split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  return -1;
}

// Page `page` of a PDF rendered by poppler at `dpi`.
inline QImage RenderPdfPage(const QString& pdf, int page, int dpi, const QString& scratchDir) {
  const QString base = scratchDir + QString("/page-%1-%2").arg(page).arg(dpi);
  RunTool("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                       "-singlefile", "-png", pdf, base});
  return QImage(base + ".png");
}

class PrintCommandTest : public PrintWindowTest {
 protected:
  void SetUp() override {
    PrintWindowTest::SetUp();
    CurrentDirectory = dir.path() + "/";
    CancelRequested = false;
  }
  void TearDown() override {
    PrintWindowTest::TearDown();
    CancelRequested = false;
  }
  QString Path(const QString& name) const { return dir.path() + "/" + name; }
  void Photo(const QString& name, QColor c, int w = 400, int h = 300) {
    ASSERT_TRUE(testing_support::WriteFile(Path(name), SolidJpeg(w, h, c)));
  }
  // Opens the window on these files, with prints of w x h inches, one print per page or as many
  // as fit, and Show Filename as given.
  frmPrintImages* OpenOn(const QStringList& names, double w, double h, bool onePerPage, bool showName) {
    SelectedFiles = QVector<SelectedFile>(1);
    for (const QString& n : names) SelectedFiles.push_back({n, 0});
    frmPrintImages* f = Open();
    if (!f) return nullptr;
    f->mskWidth->Put("Value", w);
    f->mskHeight->Put("Value", h);
    f->mskSpacing->Put("Value", 0.25);
    f->mskDuplicates->Put("Value", 1.0);
    f->bActivated = false;
    f->chkMaximizePrintsPerPage->SetValue(0);
    f->chkOnePrintPerPage->SetValue(onePerPage ? 1 : 0);
    f->bActivated = true;
    f->chkCenter->SetValue(0);
    f->chkFillToMargins->SetValue(0);
    f->chkRotateImageForBestFit->SetValue(0);
    f->chkShowFilename->SetValue(showName ? 1 : 0);
    f->cmdPreview_Click();
    QObject::connect(f->staStatus, &ui::StatusBar::PanelTextSet, f, [this](const QString& key, const QString& text) {
      if (key == "Status") statuses << text;
    });
    return f;
  }
  // The print dialog's answer: OK with this PDF file (and copies), recording the status it saw.
  void DialogPrintsTo(frmPrintImages* f, const QString& pdf, int copies = 1) {
    sb.ui.printerDialogs.push_back([this, f, pdf, copies](QPrinter& p) {
      statusAtDialog = f->staStatus->Panel("Status")->Text();
      p.setOutputFileName(pdf);
      p.setCopyCount(copies);
      return true;
    });
  }
  // Records each progress task and the bar values it showed, and runs `onTick` as events run.
  void WatchProgress(std::function<void(frmProgress*)> onTick = nullptr) {
    QObject::connect(&watch_, &QTimer::timeout, [this, onTick] {
      frmProgress* p = frmProgress::Form();
      if (!p) return;
      const QString task = p->lblTaskName->text();
      if (!task.startsWith("Printing")) return;
      if (tasks.isEmpty() || tasks.last().first != task) tasks.append({task, {}});
      QList<int>& bars = tasks.last().second;
      const int v = p->prgProgress->ProgressValue();
      if (bars.isEmpty() || bars.last() != v) bars << v;
      if (onTick) onTick(p);
    });
    watch_.start(0);
  }
  // The statuses from the first "Printing... " to the end.
  QStringList PrintStatuses() const { return statuses.mid(statuses.indexOf("Printing... ")); }

  QTemporaryDir dir;
  QTemporaryDir out;
  QStringList statuses;
  QString statusAtDialog;
  QList<QPair<QString, QList<int>>> tasks;

 private:
  QTimer watch_;
};

}  // namespace print_test

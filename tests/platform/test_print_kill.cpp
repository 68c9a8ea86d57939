// Nothing lost on printing to a PDF file: a program printing 20 pages over an existing PDF is
// killed (SIGKILL) at random points; the file is the old one byte for byte or a whole new one of
// 20 pages, and no visible file is left beside it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "platform/os/StagedFile.h"
#include "platform/print/PreviewDocument.h"
#include "platform/print/PrintOutput.h"

#ifndef LUMORA_PRINT_VICTIM
#error "the test needs the path of the print_victim program"
#endif

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int PdfPages(const QString& pdf) {
  QProcess p;
  p.start("pdfinfo", {pdf});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return -1;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  return -1;
}

TEST(PrintKill, APdfPrintedWhenTheProgramIsKilledIsTheOldFileOrAWholeNewOne) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/prints.pdf";
  QByteArray old = "%PDF-1.4\n% an earlier file of the user's\n%%EOF\n";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
  }
  int killed = 0;
  for (int round = 0; round < 10; ++round) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LUMORA_PRINT_VICTIM), {path});
    ASSERT_TRUE(p.waitForStarted(10000));
    while (!p.canReadLine()) ASSERT_TRUE(p.waitForReadyRead(30000));
    ASSERT_EQ(p.readLine().trimmed(), "go");
    QThread::usleep(QRandomGenerator::global()->bounded(20000, 1500000));
    if (p.state() == QProcess::Running) {
      ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
      ++killed;
    }
    p.waitForFinished(30000);
    const bool finishedOne = p.readAllStandardOutput().contains("done");
    const QByteArray now = ReadAll(path);
    // A file the program reported in place is there.
    if (finishedOne) {
      EXPECT_NE(now, old) << "round " << round;
    }
    if (now != old) {
      EXPECT_EQ(PdfPages(path), 20) << "round " << round;
      old = now;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"prints.pdf"}) << "round " << round;
  }
  EXPECT_GT(killed, 0);

  // A whole print removes what the killed ones staged (and a leftover planted for certain), but
  // neither the staging file of a print still running nor one of another writer.
  {
    QFile dead(dir.path() + "/.prints.pdf.lumora-print-dead1"), other(dir.path() + "/.prints.pdf.lumora-save-dead2");
    ASSERT_TRUE(dead.open(QIODevice::WriteOnly) && other.open(QIODevice::WriteOnly));
  }
  os::StagedFile live(path, "print");
  ASSERT_TRUE(live.IsOpen());
  {
    print::PrintJobSettings settings;
    settings.outputFile = path;
    print::PdfSink sink(settings);
    print::PreviewDocument doc;
    doc.Start(QSizeF(8.5, 11));
    doc.AddRectangle(QRectF(1, 1, 6.5, 9), QColor(200, 200, 200));
    doc.End();
    sink.Append(doc);
    sink.End();
  }
  EXPECT_EQ(PdfPages(path), 1);
  QStringList expected = {"prints.pdf", ".prints.pdf.lumora-save-dead2", QFileInfo(live.Path()).fileName()};
  expected.sort();
  QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left, expected);
}

}  // namespace

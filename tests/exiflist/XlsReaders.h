/*
 * Both readers return a Sheet, so a test can hold one expected table against either program's view
 * of an exported workbook. The library path walks the cells in process; the Calc path starts
 * soffice, waits for it and passes the CSV it wrote to ParseCsv. Both drop empty cells at the end
 * of a row, so rows can differ in length. ok turns true as the last step; on failure error gives
 * the reason, and names or rows may be partly filled.
 */
#pragma once
// Two independent readers of .xls workbooks for the tests: libfreexl, and LibreOffice Calc run
// headless to convert the workbook to CSV. Each gives the first sheet as rows of cell texts
// (numbers in their shortest form, empty cells "").

#include <freexl.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector>

// GoogleTest finds PrintTo through the namespace of its argument, so it must stand where QString
// is declared, which these macros open if Qt was built inside one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace xls_readers {

struct Sheet {
  bool ok = false;
  QString error;
  // Filled by ReadWithFreexl alone; a CSV carries no sheet names.
  QStringList names;          // every sheet's name
  QVector<QStringList> rows;  // the first sheet
};

// Fifteen significant digits hide binary rounding: 400.0 gives "400" and 0.1 gives "0.1". From
// 1e15 on the exponent form appears.
inline QString NumberText(double v) { return QString::number(v, 'g', 15); }

inline Sheet ReadWithFreexl(const QString& path) {
  Sheet s;
  const void* h = nullptr;
  int rc = freexl_open(QFile::encodeName(path).constData(), &h);
  if (rc != FREEXL_OK) {
    s.error = QString("freexl_open failed: %1").arg(rc);
    if (h) freexl_close(h);
    return s;
  }
  unsigned int count = 0;
  freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
  for (unsigned i = 0; i < count; ++i) {
    const char* name = nullptr;
    freexl_get_worksheet_name(h, (unsigned short)i, &name);
    s.names << QString::fromUtf8(name ? name : "");
  }
  // The dimension and cell calls below act on the active worksheet, so it has to be selected
  // first.
  if (count == 0 || freexl_select_active_worksheet(h, 0) != FREEXL_OK) {
    s.error = "no sheet";
    freexl_close(h);
    return s;
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  freexl_worksheet_dimensions(h, &rows, &columns);
  for (unsigned r = 0; r < rows; ++r) {
    QStringList row;
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) {
        s.error = QString("cell %1,%2 unreadable").arg(r).arg(c);
        freexl_close(h);
        return s;
      }
      switch (v.type) {
        case FREEXL_CELL_INT: row << QString::number(v.value.int_value); break;
        case FREEXL_CELL_DOUBLE: row << NumberText(v.value.double_value); break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: row << QString::fromUtf8(v.value.text_value); break;
        default: row << QString(); break;
      }
    }
    while (!row.isEmpty() && row.last().isEmpty()) row.removeLast();
    // A row without content is still added, as an empty list, so that row numbers keep matching
    // the sheet.
    s.rows << row;
  }
  freexl_close(h);
  s.ok = true;
  return s;
}

// RFC 4180 fields: commas, quotes doubled inside quoted fields, line breaks inside quotes.
inline QVector<QStringList> ParseCsv(const QString& text) {
  QVector<QStringList> rows;
  QStringList row;
  QString field;
  // any marks a line as begun even if its field is empty: a last line holding just "" gives a row,
  // while the end of the text after a line break gives none.
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // The doubled quote is tested before the closing one, so "a""b" yields a"b.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      row << field;
      field.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row << field;
      field.clear();
      while (!row.isEmpty() && row.last().isEmpty()) row.removeLast();
      rows << row;
      row.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (any || !field.isEmpty()) {
    row << field;
    while (!row.isEmpty() && row.last().isEmpty()) row.removeLast();
    rows << row;
  }
  return rows;
}

inline bool CalcAvailable() { return !QStandardPaths::findExecutable("soffice").isEmpty(); }

// The first sheet as LibreOffice Calc reads it, through a CSV (UTF-8) it writes; a user profile
// of its own in a temporary folder.
inline Sheet ReadWithCalc(const QString& path, int timeoutMs = 240000) {
  Sheet s;
  QTemporaryDir work;
  QFile::copy(path, work.path() + "/in.xls");
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStandardPaths::findExecutable("soffice"),
          {"-env:UserInstallation=" + QUrl::fromLocalFile(work.path() + "/profile").toString(), "--headless",
           "--norestore", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", work.path() + "/out",
           work.path() + "/in.xls"});
  // On a timeout the process is killed and waited for, so that it no longer uses the temporary
  // folder when work deletes it.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    s.error = "soffice did not finish";
    return s;
  }
  QFile out(work.path() + "/out/in.csv");
  if (!out.open(QIODevice::ReadOnly)) {
    s.error = "no CSV: " + QString::fromLocal8Bit(p.readAll());
    return s;
  }
  s.rows = ParseCsv(QString::fromUtf8(out.readAll()));
  s.ok = true;
  return s;
}

}  // namespace xls_readers

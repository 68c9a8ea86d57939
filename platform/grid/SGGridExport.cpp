// The grid's ExportFile: the grid as shown, written as a workbook through a staged file.

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>

#include "platform/error/RuntimeError.h"
#include "platform/grid/GridExport.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/SGGrid.h"
#include "platform/os/FileName.h"
#include "platform/os/StagedFile.h"

namespace grid {

namespace {

// The standard error of a failed write, by the system's errno.
int ErrorOfErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: return errPermissionDenied;
    case ENOENT:
    case ENOTDIR: return errPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return errDiskFull;
    default: return errPathFileAccess;
  }
}

// Text as a spreadsheet can hold it: a byte of a file name that is not UTF-8 (kept in the grid as
// a lone surrogate) is written as "\xHH", as names are shown to people. The text itself when it
// needs no change (the common case, without a copy), else the changed text, kept in `made`.
const QString& SheetText(const QString& text, QString& made) {
  // Most texts hold no surrogate at all: one pass without branches tells.
  const auto* u = reinterpret_cast<const char16_t*>(text.constData());
  unsigned surrogates = 0;
  for (qsizetype i = 0; i < text.size(); ++i) surrogates |= (u[i] & 0xF800) == 0xD800;
  if (!surrogates) return text;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (c.isSurrogate()) return made = os::ShownName(text);
  }
  return text;
}

QString SheetText(const QString& text) {
  QString made;
  return SheetText(text, made);
}

}  // namespace

QByteArray SGGrid::WorkbookOfShownGrid() const {
  XlsWorkbook book(GridCaption());
  QHeaderView* h = view_->horizontalHeader();
  QVector<int> shownColumns;  // logical, in display order
  for (int pos = 0; pos < model_->columnCount(); ++pos) {
    const int l = h->logicalIndex(pos);
    if (!h->isSectionHidden(l)) shownColumns << l;
  }
  book.Reserve(std::min<qsizetype>(shown_->rowCount() + 1, XlsWorkbook::kMaxRows) *
               std::min<qsizetype>(shownColumns.size(), XlsWorkbook::kMaxColumns));
  const double charWidth = std::max(1, QFontMetrics(view_->font()).horizontalAdvance(QLatin1Char('0')));
  for (int c = 0; c < shownColumns.size() && c < XlsWorkbook::kMaxColumns; ++c) {
    book.SetColumnWidth(c, view_->columnWidth(shownColumns[c]) / charWidth);
    book.AddText(0, c, SheetText(model_->columns[shownColumns[c]].caption), true);
  }
  int row = 1;
  for (int r = 0; r < shown_->rowCount(); ++r, ++row) {
    if (shown_->HeadingLevel(r) > 0) {
      if (!shownColumns.isEmpty()) book.AddText(row, 0, SheetText(shown_->HeadingText(r)), true);
      continue;
    }
    const GridModel::RowData& data = model_->rows[shown_->SourceRow(r)];
    for (int c = 0; c < shownColumns.size() && c < XlsWorkbook::kMaxColumns; ++c) {
      const int l = shownColumns[c];
      const QVariant& value = data.cells[l].value;
      // Most cells hold their text itself: it is read in place rather than copied out.
      QString made;
      const QString& text = value.typeId() == QMetaType::QString
                                ? *static_cast<const QString*>(value.constData())
                                : (made = GridModel::TextOf(value));
      if (text.isEmpty()) continue;
      double number = 0;
      if (model_->columns[l].dataType == sgtNumber && GridModel::NumberOf(value, text, &number))
        book.AddNumber(row, c, number);
      else
        book.AddText(row, c, SheetText(text, made));
    }
  }
  return book.WorkbookStream();
}

void SGGrid::ExportFile(const QString& path, int format, int) {
  if (format != sgExportExcel) RaiseError(errInvalidCall);
  if (path.isEmpty()) RaiseError(errPathFileAccess);
  // A file the user protected is not replaced, although a rename could.
  struct stat st;
  if (os::StatPath(path, &st)) {
    if (!S_ISREG(st.st_mode)) RaiseError(errPathFileAccess);
    if (!(st.st_mode & S_IWUSR)) RaiseError(errPermissionDenied);
  }
  QByteArray stream;
  try {
    stream = WorkbookOfShownGrid();
  } catch (const std::out_of_range&) {
    RaiseError(errInvalidPropertyValue, QStringLiteral("The grid is too large for a workbook"));
  }
  // The compound file is written around the stream as it goes, not put together in memory first.
  int err = 0;
  const bool written = os::ReplaceFileWriting(
      path,
      [&](os::StagedFile& f) {
        return WriteCompoundFile(stream, [&](const char* d, size_t n) { return f.Write(d, n); });
      },
      QString(), &err);
  if (!written) RaiseError(ErrorOfErrno(err));
}

}  // namespace grid

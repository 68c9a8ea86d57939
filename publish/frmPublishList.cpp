// The publish list: one row per selected file with its dimensions and size, the skip mark on
// rows whose file is missing or no readable image, and the two panels that sum the list up.
#include <sys/stat.h>

#include <memory>

#include "platform/grid/GridModel.h"
#include "platform/grid/SGGrid.h"
#include "platform/imaging/ImageObject.h"
#include "platform/os/FileName.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "platform/ui/StatusBar.h"
#include "publish/PublishRules.h"
#include "publish/frmPublish.h"
#include "shell/IgnoreErrors.h"
#include "shell/Rounding.h"
#include "shell/EventStep.h"
#include "shell/RuntimeError.h"
#include "shell/clsMousePointer.h"
#include "shell/frmProgress.h"
#include "shell/modFile.h"
#include "shell/modGlobals.h"
#include "shell/modViewsListGrids.h"
#include "shell/modViewsValidImage.h"
#include "viewedit/frmQuickView.h"

namespace {

// What the list knows of one file, and the texts its row shows (made on the worker too, so
// that the loop only fills the row in).
struct Listed {
  bool present = false;
  double bytes = 0;
  int width = 0, height = 0, kind = 0;
  QString dimensions, kilobytes;
};

// Only a regular file that is not hidden is found, as a listing of the folder's files finds
// them; a folder, a pipe or a device of that name is missing (and never opened, so a pipe
// cannot hold the listing up).
Listed Look(const QString& path, const QString& fileName) {
  Listed out;
  if (fileName.startsWith(QLatin1Char('.'))) return out;
  struct stat st;
  if (::stat(os::PathBytes(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return out;
  out.present = true;
  out.bytes = double(st.st_size);
  IgnoreErrors([&] {
    imaging::ImageObject image;
    image.Utilities().GetImageInfo(path, out.width, out.height, out.kind);
  });
  if (out.kind > 0) out.dimensions = publishrules::DimensionsText(out.width, out.height);
  out.kilobytes = publishrules::KilobytesText(out.bytes);
  return out;
}

// The files a worker reads in one go for the list: enough that waking the list's loop is rare,
// few enough that the first rows come at once.
constexpr int kFilesPerRun = 32;

// Run `run` of the names: the files kFilesPerRun * run and on, in list order.
QVector<Listed> LookRun(const QString& dir, const QVector<QString>& names, int run) {
  QVector<Listed> out;
  const int first = run * kFilesPerRun, end = std::min<int>(int(names.size()), first + kFilesPerRun);
  out.reserve(end - first);
  for (int i = first; i < end; ++i) out.push_back(Look(dir + names[i], names[i]));
  return out;
}

}  // namespace

void frmPublish::AddPublishColumns() {
  Guard("frmPublish.AddPublishColumns", [&] {
    modViews::SetListDefaults(sggPublish);
    sggPublish->SetGridCaption(CurrentDirectory);
    sggPublish->Columns().Clear();
    struct Spec {
      const char* key;
      const char* caption;
      int type;
    };
    const Spec specs[4] = {{"Files To Publish", "File(s) To Publish", grid::sgtText},
                           {"Dimensions", "Dimensions", grid::sgtText},
                           {"Size", "Size (KB)", grid::sgtNumber},
                           {"Results", "Results", grid::sgtText}};
    for (const Spec& s : specs) {
      grid::Column c = sggPublish->Columns().Add(QString::fromLatin1(s.key));
      c.SetReadOnly(true);
      c.SetCaption(QString::fromLatin1(s.caption));
      c.SetDataType(s.type);
      c.HeadingStyle().SetBackColor(publishrules::kButtonFace);
    }
  });
}

// The files are looked up and their headers read on worker threads ahead of the list's loop,
// which keeps the rows' order, the progress and the cancel. A header is read in a few
// microseconds, about as fast as the loop fills a row: handed over one by one, the loop would
// wait, and a worker wake it, for nearly every row. So the workers read runs of files, each
// handed over whole, and run through the whole list at once (the loop asks nothing that could
// hold them up, and a run's results are small).
class frmPublish::ListReads {
 public:
  ListReads(QString directory, QVector<QString> files)
      : dir(std::move(directory)),
        names(std::move(files)),
        runs((int(names.size()) + kFilesPerRun - 1) / kFilesPerRun),
        ahead(
            runs, [d = dir, n = names](int run) { return LookRun(d, n, run); }, 0, std::max(runs, 1)) {}

  const QString dir;
  const QVector<QString> names;
  const int runs;
  pipeline::OrderedPipeline<QVector<Listed>> ahead;
};

std::shared_ptr<frmPublish::ListReads> frmPublish::StartListReads() {
  QVector<QString> names;
  names.reserve(qMax(int(SelectedFiles.size()) - 1, 0));
  for (int i = 1; i < int(SelectedFiles.size()); ++i) names.push_back(SelectedFiles[i].FileName);
  return std::make_shared<ListReads>(CurrentDirectory, std::move(names));
}

void frmPublish::LoadPublishList(std::shared_ptr<ListReads> reads) {
  clsMousePointer pointer;
  pointer.Hourglass();
  double totalSize = 0;
  Guard("frmPublish.LoadPublishList", [&] {
    CancelRequested = false;
    const int upper = int(SelectedFiles.size()) - 1;
    {
      // Closes the progress window and gives this window back on every way out.
      ProgressScope progress(this, QStringLiteral("Preparing Publish List"), true, false);
      // Reads started for other files than the selected ones now are dropped.
      const auto sameFiles = [&] {
        if (!reads || reads->dir != CurrentDirectory || reads->names.size() != qMax(upper, 0)) return false;
        for (int i = 1; i <= upper; ++i)
          if (reads->names[i - 1] != SelectedFiles[i].FileName) return false;
        return true;
      };
      if (!sameFiles()) reads = StartListReads();
      const QVector<QString>& names = reads->names;
      pipeline::OrderedPipeline<QVector<Listed>>& ahead = reads->ahead;
      QVector<Listed> looked;
      EventStep events(upper);
      // The grid hears of the rows' cells once per pass of events, not of each cell; while
      // the events run it is told of every change at once, as always.
      std::unique_ptr<grid::HeldChanges> held;
      // Events also run while the loop waits for files still being read.
      const pipeline::WhileWaiting waiting = events.Waiting([&] { held.reset(); });
      for (int i = 1; i <= upper; ++i) {
        if (CancelRequested) break;
        // A run of files is taken before its first row is made: a cancel while it is being read
        // leaves no row half filled.
        if ((i - 1) % kFilesPerRun == 0) {
          try {
            looked = ahead.Take((i - 1) / kFilesPerRun, waiting);
          } catch (const pipeline::Cancelled&) {
            break;
          }
        }
        if (!held) held = std::make_unique<grid::HeldChanges>(sggPublish->Model());
        const int row = sggPublish->RowCount() + 1;
        sggPublish->SetRowCount(row);
        const int id = sggPublish->Rows().Item(row).Id();
        const QString& name = names[i - 1];
        sggPublish->CellByKey(id, QStringLiteral("Files To Publish")).SetValue(name);
        grid::Cell dims = sggPublish->CellByKey(id, QStringLiteral("Dimensions"));
        grid::Cell size = sggPublish->CellByKey(id, QStringLiteral("Size"));
        const Listed& f = looked[(i - 1) % kFilesPerRun];
        if (!f.present) {
          dims.SetValue(QStringLiteral("?"));
          dims.Style().SetBackColor(publishrules::kSkipMark);
          size.SetValue(QStringLiteral("?"));
          size.Style().SetBackColor(publishrules::kSkipMark);
        } else {
          if (f.kind > 0) {
            dims.SetValue(f.dimensions);
            dims.Style().SetBackColor(publishrules::kButtonFace);
          } else {
            dims.SetValue(QStringLiteral("?"));
            dims.Style().SetBackColor(publishrules::kSkipMark);
          }
          size.SetValue(f.kilobytes);
          size.Style().SetBackColor(publishrules::kButtonFace);
          totalSize += f.bytes;
        }
        frmProgress::SetValue(int(RoundHalfEven(double(row) / double(upper) * 100.0)));
        if (row == upper || events.Due()) held.reset();
        events.Step(row == upper);
      }
    }
    reads.reset();  // after a cancel, nothing more is read
    sggPublish->AutoSizeColumns(0, sggPublish->ColumnCount() - 1);
    sggPublish->ScrollBy(-32767, -32767);
  });
  // The panels sum up whatever rows were listed, also after a failure.
  Guard("frmPublish.LoadPublishList", [&] {
    staStatus->SetPanelText(QStringLiteral("TotalFiles"), publishrules::TotalFilesText(sggPublish->RowCount()));
    staStatus->SetPanelText(QStringLiteral("TotalSize"), publishrules::TotalSizeText(totalSize));
  });
}

void frmPublish::sggPublish_MouseMove(int /*Button*/, int /*Shift*/, int X, int Y) {
  IgnoreErrors([&] { modViews::HoverLink(sggPublish, X, Y, LinkRowKey, LinkColumnKey); });
}

void frmPublish::sggPublish_MouseUp(int /*Button*/, int /*Shift*/, int X, int Y) {
  clsMousePointer pointer;
  pointer.Hourglass();
  Guard("frmPublish.sggPublish_MouseUp", [&] {
    if (sggPublish->HitTest(X, Y) != grid::sgHitCell) return;
    grid::Cell cell = sggPublish->CellByIndex(sggPublish->MouseRow(), sggPublish->MouseCol());
    if (cell.Style().ForeColor() != modViews::LinkForeColor) return;
    const int id = cell.Row().Id();
    const QString path = CurrentDirectory + sggPublish->CellByKey(id, QStringLiteral("Files To Publish")).Text();
    // A missing or unreadable file gets the check's own warning, and no quick view.
    if (modViews::ValidImage(path, false)) frmQuickView::Entry(path, this);
  });
}

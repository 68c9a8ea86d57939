// The publish run and the thumbnail update. The loop keeps the order of the list, the
// questions, the results and the progress on the user-interface thread; the decoding, filtering
// and encoding run ahead of it on every core (PublishPipeline), and each file is put in place by
// one rename of its staged copy.
#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <sys/stat.h>

#include "platform/grid/SGGrid.h"
#include "platform/imaging/ImageObject.h"
#include "platform/os/FileName.h"
#include "platform/os/FileTransfer.h"
#include "platform/os/StagedFile.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiService.h"
#include "publish/PublishFiles.h"
#include "publish/PublishPipeline.h"
#include "publish/PublishRules.h"
#include "publish/WebPages.h"
#include "publish/frmPublish.h"
#include "shell/EventStep.h"
#include "shell/IgnoreErrors.h"
#include "shell/RuntimeError.h"
#include "shell/clsMousePointer.h"
#include "shell/frmProgress.h"
#include "shell/modFile.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsValidImage.h"

namespace {

using publishrules::kButtonFace;
using publishrules::kFailedMark;
using publishrules::kSkipMark;

QString UnableText(const QString& file, const QString& why) {
  return QStringLiteral("Unable to create ") + os::ShownName(file) + QStringLiteral(".\r\n") + why +
         QStringLiteral("\r\n\r\nContinue?");
}

// Q4: the file stays read-only. Yes goes on to Q5 with "Permission denied": a rename would
// replace the file in spite of its mode, so it is not replaced.
bool AskReadOnly(const QString& file) {
  return ui::MsgBox(UnableText(file, QStringLiteral("Not able to clear Read-Only attribute.")), ui::Buttons::YesNo,
                    ui::Icon::Question) == ui::Answer::Yes;
}

bool AskFailed(const QString& file, const QString& description) {
  return ui::MsgBox(UnableText(file, description + QStringLiteral(".")), ui::Buttons::YesNo, ui::Icon::Question) ==
         ui::Answer::Yes;
}

// Puts a staged file in place of target with target's present permission bits (a new file keeps
// the usual ones). False with the description in *error. The folder is flushed once when the run
// ends (FolderFlush), not after every file: each file is whole, old or new, either way.
bool PutInPlace(os::StagedFile& staged, const QString& target, QString* error) {
  struct stat st;
  bool ok = staged.IsOpen();
  if (ok && os::StatPath(target, &st)) ok = staged.SetMode(st.st_mode & 07777);
  ok = ok && staged.CommitUnflushedFolder();
  if (!ok) *error = publishpipeline::WriteErrorText(staged.Error() ? staged.Error() : EIO);
  return ok;
}

// How many names one group of a message lists before "and N more".
constexpr qsizetype kNamesInMessage = 10;

// Flushes the destination folder once on every way out of a run, so that the renames of the
// files it put in place are on disk when the run is over.
struct FolderFlush {
  QString folder;
  ~FolderFlush() {
    if (!folder.isEmpty()) os::SyncFolder(folder);
  }
};

}  // namespace

grid::Cell frmPublish::RowCell(int row, const char* key) const {
  return sggPublish->CellByKey(sggPublish->Rows().Item(row).Id(), QString::fromLatin1(key));
}

bool frmPublish::RowMarked(int row) const {
  return RowCell(row, "Dimensions").Style().BackColor() == kSkipMark ||
         RowCell(row, "Results").Style().BackColor() == kSkipMark;
}

void frmPublish::SetResults(int row, const QString& text, uint32_t back) {
  grid::Cell c = RowCell(row, "Results");
  c.SetValue(text);
  c.Style().SetBackColor(back);
}

void frmPublish::ShowWritten(int row, const QString& P, bool failed) {
  QString text = QStringLiteral("?");
  uint32_t back = kSkipMark;
  IgnoreErrors([&] {
    const long long bytes = publishfiles::FileBytes(P);
    if (bytes < 0) return;
    int w = 0, h = 0, kind = 0;
    imaging::ImageObject image;
    image.Utilities().GetImageInfo(P, w, h, kind);
    if (kind <= 0) return;
    text = publishrules::ResultsText(w, h, double(bytes));
    back = kButtonFace;
  });
  // A row that failed is marked to be tried again by the next run, not skipped by it.
  SetResults(row, text, failed ? kFailedMark : back);
}

bool frmPublish::CheckRunSettings(const QString& D) {
  const QChar bad = publishrules::BadSuffixCharacter(txtFilenameSuffix->text());
  if (!bad.isNull() || txtFilenameSuffix->text().isEmpty()) {
    // The suffix is part of every published name: its character is shown as a name's would be.
    ui::MsgBox(QStringLiteral("The filename suffix holds the ") + os::ShownName(QString(bad)) +
                   QStringLiteral(" character, which is not allowed."),
               ui::Buttons::OK, ui::Icon::Exclamation);
    return false;
  }
  if (DestinationText().trimmed().isEmpty() || !D.startsWith(QLatin1Char('/'))) {
    ui::MsgBox(QStringLiteral("The destination directory must be a full path, beginning with \"/\"."), ui::Buttons::OK,
               ui::Icon::Exclamation);
    return false;
  }
  return true;
}

QVector<frmPublish::LeftOut> frmPublish::LeftOutRows(const QString& D, bool thumbnails) const {
  const int n = sggPublish->RowCount();
  const webpages::Settings s = PageSettings();
  QVector<LeftOut> why(n + 1, LeftOut::No);
  QHash<QString, int> owner;  // folded name -> first row holding it
  const bool sameFolder = publishfiles::SameFile(D, CurrentDirectory);
  QHash<QString, bool> sources;
  if (sameFolder)
    for (int r = 1; r <= n; ++r) sources.insert(RowCell(r, "Files To Publish").Text().toCaseFolded(), true);
  for (int r = 1; r <= n; ++r) {
    const QString file = RowCell(r, "Files To Publish").Text();
    if (RowMarked(r)) {
      why[r] = LeftOut::Unreadable;
      continue;
    }
    // A file whose published names would not fit in a file name cannot be written, and takes
    // no name from another.
    if (!webpages::Nameable(s, file)) {
      why[r] = LeftOut::TooLong;
      continue;
    }
    if (!file.contains(QLatin1Char('.'))) continue;
    QStringList names{webpages::ImageName(s, file)};
    if (thumbnails) names << webpages::ThumbnailName(s, file);
    for (const QString& name : names) {
      const QString folded = name.toCaseFolded();
      if (sources.contains(folded)) why[r] = LeftOut::Clash;
      auto it = owner.find(folded);
      if (it == owner.end()) {
        owner.insert(folded, r);
      } else if (it.value() != r) {
        why[r] = LeftOut::Clash;
        why[it.value()] = LeftOut::Clash;
      }
    }
  }
  return why;
}

void frmPublish::WarnLeftOut(const QVector<LeftOut>& rows) const {
  struct Group {
    LeftOut why;
    const char* text;
  };
  static const Group groups[] = {
      {LeftOut::Unreadable, "Missing, or not readable as pictures:"},
      {LeftOut::Clash, "Published under the same name as another file, or over a listed file:"},
      {LeftOut::TooLong, "Published names longer than a file name may be:"},
  };
  QString text;
  for (const Group& g : groups) {
    QStringList names;
    for (int r = 1; r < rows.size(); ++r)
      if (rows[r] == g.why) names << RowCell(r, "Files To Publish").Text();
    if (!names.isEmpty())
      text += QStringLiteral("\r\n\r\n") + QString::fromLatin1(g.text) + QStringLiteral("\r\n") +
              os::ShownNameList(names, kNamesInMessage);
  }
  if (!text.isEmpty())
    ui::MsgBox(QStringLiteral("These files are left out:") + text, ui::Buttons::OK, ui::Icon::Exclamation);
}

bool frmPublish::Publish() {
  clsMousePointer pointer;
  pointer.Hourglass();
  bool result = false;
  FailedFiles.clear();
  FolderFlush flush;
  std::unique_ptr<publishpipeline::Pipeline> work;
  Guard("frmPublish.Publish", [&] {
    const QString D = modFile::QualifyPath(DestinationText());
    if (!CheckRunSettings(D)) return;
    if (GetRegistry(QStringLiteral("General"), QStringLiteral("Confirm Publish"), true, QStringLiteral("Boolean")).toBool() &&
        ui::MsgBox(QStringLiteral("Publish file(s)?"), ui::Buttons::OKCancel, ui::Icon::Question) != ui::Answer::OK)
      return;
    if (!EnsureDestination(D)) return;
    // What a killed run staged here goes before this run stages its own.
    os::RemoveStaleStaging(D, "pub");
    const webpages::Settings s = PageSettings();
    const int n = sggPublish->RowCount();
    const bool pages = chkCreateWebPages->isChecked();
    bool found = false;
    for (int r = 1; r <= n && !found; ++r) {
      const QString file = RowCell(r, "Files To Publish").Text();
      struct stat st;
      const QString P = D + webpages::ImageName(s, file);
      // A name too long to exist names no file that could be overwritten.
      found = os::StatPath(P, &st) || (errno != ENOENT && errno != ENAMETOOLONG);
    }
    const bool index = publishfiles::IsFile(D + QStringLiteral("index.htm"));
    QString question;
    if (pages && found && index) question = QStringLiteral("Overwrite previously published file(s) and web pages?");
    else if (pages && index) question = QStringLiteral("Overwrite previous web pages?");
    else if (found) question = QStringLiteral("Overwrite previously published file(s)?");
    if (!question.isEmpty() && ui::MsgBox(question, ui::Buttons::OKCancel, ui::Icon::Question) != ui::Answer::OK)
      return;
    const QVector<LeftOut> leftOut = LeftOutRows(D, pages);
    WarnLeftOut(leftOut);

    IgnoreErrors([&] { sggPublish->SetFocus(); });
    result = true;
    CancelRequested = false;
    for (int r = 1; r <= n; ++r) RowCell(r, "Results").SetValue(QString());
    DoEvents();

    publishpipeline::Settings settings;
    settings.size = sldSize->Value();
    settings.quality = publishrules::QualityFor(sldCompression->Value());
    settings.sharpen = sldSharpen->Value();
    settings.gamma = sldGamma->Value();
    settings.thumbnailSize = sldThumbnailSize->Value();
    QVector<publishpipeline::Job> jobs(n);
    for (int r = 1; r <= n; ++r) {
      if (leftOut[r] != LeftOut::No) continue;
      const QString file = RowCell(r, "Files To Publish").Text();
      publishpipeline::Job& job = jobs[r - 1];
      job.active = true;
      job.source = CurrentDirectory + file;
      job.published = D + webpages::ImageName(s, file);
      if (pages) job.thumbnail = D + webpages::ThumbnailName(s, file);
    }
    const bool intoBrowsed = publishfiles::SameFile(D, CurrentDirectory);
    ProgressScope progress(this, QStringLiteral("Publishing File(s)"), true, false);
    flush.folder = D;
    work = std::make_unique<publishpipeline::Pipeline>(jobs, settings);
    // Events run after every row, and while the loop waits for a row still being made.
    EventStep events(n);
    const pipeline::WhileWaiting waiting = events.Waiting();
    for (int i = 1; i <= n; ++i) {
      if (CancelRequested) {
        result = false;
        break;
      }
      const publishpipeline::Job& job = jobs[i - 1];
      if (!job.active) {
        // A row left out for its published names is looked at again by the next run, which may
        // have another suffix or list; only an unreadable one stays skipped.
        SetResults(i, QStringLiteral("?"), leftOut[i] == LeftOut::Unreadable ? kSkipMark : kFailedMark);
        work->Skip(i - 1);
        continue;
      }
      if (!modViews::ValidImage(job.source, true)) {
        SetResults(i, QStringLiteral("?"), kSkipMark);
        work->Skip(i - 1);
        continue;
      }
      if (intoBrowsed) CurrentDirectoryChanged = true;
      const QString file = RowCell(i, "Files To Publish").Text();
      bool failed = false;
      bool stop = false;
      std::optional<publishpipeline::Made> taken = work->Take(i - 1, waiting);
      if (!taken) {
        // Cancel or Esc while the row was being made: it is dropped, nothing of it written.
        result = false;
        break;
      }
      publishpipeline::Made& made = *taken;

      // The published file.
      QString error;
      if (!modFile::ClearReadAttr(job.published)) {
        if (!AskReadOnly(job.published) || !AskFailed(job.published, QString::fromLatin1(imaging::errors::kPermission)))
          stop = true;
        failed = true;
      } else if (!made.publishedError.isEmpty()) {
        failed = true;
        stop = !AskFailed(job.published, made.publishedError);
      } else if (!PutInPlace(made.published, job.published, &error)) {
        failed = true;
        stop = !AskFailed(job.published, error);
      }
      if (stop) {
        ShowWritten(i, job.published, true);
        FailedFiles << file;
        result = false;
        break;
      }
      ShowWritten(i, job.published, failed);
      sggPublish->AutoSizeColumns(0, sggPublish->ColumnCount() - 1);
      frmProgress::SetValue(publishrules::HalfRowProgress(2 * i - 1, n));
      events.Step(true);

      // The thumbnail, from the unprocessed source.
      if (pages) {
        if (!modFile::ClearReadAttr(job.thumbnail)) {
          if (!AskReadOnly(job.thumbnail) ||
              !AskFailed(job.thumbnail, QString::fromLatin1(imaging::errors::kPermission)))
            stop = true;
          failed = true;
        } else if (!made.thumbnailError.isEmpty()) {
          failed = true;
          stop = !AskFailed(job.thumbnail, made.thumbnailError);
        } else if (!PutInPlace(made.thumbnail, job.thumbnail, &error)) {
          failed = true;
          stop = !AskFailed(job.thumbnail, error);
        }
        if (failed) ShowWritten(i, job.published, true);
      }
      if (failed) FailedFiles << file;
      if (stop) {
        result = false;
        break;
      }
      frmProgress::SetValue(publishrules::HalfRowProgress(2 * i, n));
      events.Step(true);
    }
    // A row still being made is waited for while the progress window still holds this window.
    work->Finish(waiting);
  });
  // Whatever ended the run: the staged files not put in place go, the progress window is gone
  // (its scope ended), the window is enabled.
  work.reset();
  IgnoreErrors([&] { sggPublish->AutoSizeColumns(0, sggPublish->ColumnCount() - 1); });
  if (result && chkCreateWebPages->isChecked() && !CreateWebPages()) result = false;
  IgnoreErrors([&] { activateWindow(); });
  return result;
}

bool frmPublish::UpdateThumbs() {
  clsMousePointer pointer;
  pointer.Hourglass();
  bool result = false;
  FailedFiles.clear();
  FolderFlush flush;
  std::unique_ptr<publishpipeline::Pipeline> work;
  Guard("frmPublish.UpdateThumbs", [&] {
    const QString D = modFile::QualifyPath(DestinationText());
    if (!CheckRunSettings(D)) return;
    if (!EnsureDestination(D)) return;
    os::RemoveStaleStaging(D, "pub");
    const webpages::Settings s = PageSettings();
    const int n = sggPublish->RowCount();
    // A row left out was never published and is not on the pages: it is neither required nor
    // updated.
    const QVector<LeftOut> leftOut = LeftOutRows(D, true);
    for (int r = 1; r <= n; ++r) {
      const QString file = RowCell(r, "Files To Publish").Text();
      if (leftOut[r] == LeftOut::No && !publishfiles::IsFile(D + webpages::ImageName(s, file))) {
        ui::MsgBox(QStringLiteral("Unable to update web pages since one or more published files are missing.\r\n"
                                  "Use the Publish command to re-create missing file(s)."),
                   ui::Buttons::OK, ui::Icon::Exclamation);
        SetStatus(QStringLiteral("Update web pages cancelled  "));
        return;
      }
    }
    CancelRequested = false;
    result = true;
    IgnoreErrors([&] { sggPublish->SetFocus(); });

    publishpipeline::Settings settings;
    settings.quality = publishrules::QualityFor(sldCompression->Value());
    settings.sharpen = sldSharpen->Value();
    settings.gamma = sldGamma->Value();
    settings.thumbnailSize = sldThumbnailSize->Value();
    const auto longerSide = [](const QString& path) {
      int w = 0, h = 0, kind = 0;
      IgnoreErrors([&] {
        imaging::ImageObject image;
        image.Utilities().GetImageInfo(path, w, h, kind);
      });
      return kind > 0 ? publishrules::LongerSide(w, h) : 0;
    };
    QVector<publishpipeline::Job> jobs(n);
    for (int r = 1; r <= n; ++r) {
      const QString file = RowCell(r, "Files To Publish").Text();
      publishpipeline::Job& job = jobs[r - 1];
      job.source = CurrentDirectory + file;
      job.thumbnail = D + webpages::ThumbnailName(s, file);
      const int L = longerSide(job.thumbnail);
      job.active = !(L == settings.thumbnailSize && L != 0) && leftOut[r] == LeftOut::No;
    }
    const bool intoBrowsed = publishfiles::SameFile(D, CurrentDirectory);
    ProgressScope progress(this, QStringLiteral("Updating Thumbnail(s)"), true, false);
    flush.folder = D;
    work = std::make_unique<publishpipeline::Pipeline>(jobs, settings);
    // Events run after every row, and while the loop waits for a row still being made.
    EventStep events(n);
    const pipeline::WhileWaiting waiting = events.Waiting();
    for (int i = 1; i <= n; ++i) {
      if (CancelRequested) {
        result = false;
        break;
      }
      const publishpipeline::Job& job = jobs[i - 1];
      if (!job.active) {
        work->Skip(i - 1);
        continue;
      }
      if (!modViews::ValidImage(job.source, true)) {
        SetResults(i, QStringLiteral("?"), kSkipMark);
        work->Skip(i - 1);
        continue;
      }
      if (intoBrowsed) CurrentDirectoryChanged = true;
      const QString file = RowCell(i, "Files To Publish").Text();
      std::optional<publishpipeline::Made> taken = work->Take(i - 1, waiting);
      if (!taken) {
        // Cancel or Esc while the row was being made: it is dropped, nothing of it written.
        result = false;
        break;
      }
      publishpipeline::Made& made = *taken;
      QString error;
      bool failed = false, stop = false;
      if (!modFile::ClearReadAttr(job.thumbnail)) {
        failed = true;
        stop = !AskReadOnly(job.thumbnail) || !AskFailed(job.thumbnail, QString::fromLatin1(imaging::errors::kPermission));
      } else if (!made.thumbnailError.isEmpty()) {
        failed = true;
        stop = !AskFailed(job.thumbnail, made.thumbnailError);
      } else if (!PutInPlace(made.thumbnail, job.thumbnail, &error)) {
        failed = true;
        stop = !AskFailed(job.thumbnail, error);
      }
      if (failed) {
        FailedFiles << file;
        RowCell(i, "Results").Style().SetBackColor(kFailedMark);
      }
      if (stop) {
        result = false;
        break;
      }
      frmProgress::SetValue(publishrules::RowProgress(i, n));
      events.Step(true);
    }
    work->Finish(waiting);
  });
  work.reset();
  IgnoreErrors([&] { sggPublish->AutoSizeColumns(0, sggPublish->ColumnCount() - 1); });
  IgnoreErrors([&] { activateWindow(); });
  return result;
}

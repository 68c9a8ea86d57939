// The web pages of a publish run: the background image copied beside them, the index page, one
// page per listed file and the slide-show page, each written whole through a staged file.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVector>
#include <optional>

#include "platform/grid/SGGrid.h"
#include "platform/os/FileName.h"
#include "platform/os/FileTransfer.h"
#include "platform/os/StagedFile.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "platform/ui/ActiveLink.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiService.h"
#include "publish/PublishFiles.h"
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

namespace {

const QString kPagesFailed = QStringLiteral("Create web pages failed.");

}  // namespace

QString frmPublish::ReplaceString(const QString& sMainString, const QString& sStringToReplace,
                                  const QString& sReplacementString, bool bAllOccurances) {
  if (sReplacementString == sStringToReplace) {
    ui::MsgBox(QStringLiteral("Replacement string cannot be the same as string to replace."), ui::Buttons::OK,
               ui::Icon::Exclamation);
    return sMainString;
  }
  return webpages::ReplaceString(sMainString, sStringToReplace, sReplacementString, bAllOccurances);
}

webpages::Settings frmPublish::PageSettings() const {
  webpages::Settings s;
  s.filenameSuffix = txtFilenameSuffix->text();
  s.indexPageTitle = txtIndexPageTitle->text();
  s.homePageUrl = txtHomePageURL->text();
  s.textColor = cpkText->PickedColor();
  s.backgroundColor = cpkBackground->PickedColor();
  s.backgroundImagePath = urlBackground->TipText();
  s.columns = sldColumns->Value();
  s.makerWebPage = GetRegistry(QStringLiteral("About"), QStringLiteral("Web Page"), QString(), QStringLiteral("String"))
                       .toString();
  s.programTitle = AppTitle();
  return s;
}

QStringList frmPublish::ListedFiles() const {
  QStringList files;
  const int n = sggPublish->RowCount();
  files.reserve(n);
  for (int r = 1; r <= n; ++r)
    files << sggPublish->CellByKey(sggPublish->Rows().Item(r).Id(), QStringLiteral("Files To Publish")).Text();
  return files;
}

bool frmPublish::EnsureDestination(const QString& D) {
  if (modFile::FolderExists(D)) return true;
  if (ui::MsgBox(QStringLiteral("Destination directory ") + os::ShownName(D) +
                     QStringLiteral(" does not exist.\r\nDo you want to create it?"),
                 ui::Buttons::YesNo, ui::Icon::Question) != ui::Answer::Yes)
    return false;
  // The folder the run writes into: the text trimmed and cut at a NUL, as D is.
  QString folder = D;
  if (modFile::MakeDir(folder)) return true;
  ui::MsgBox(QStringLiteral("Unable to create directory.\r\nCheck destination directory setting."), ui::Buttons::OK,
             ui::Icon::Exclamation);
  return false;
}

bool frmPublish::CreateWebPages() {
  clsMousePointer pointer;
  pointer.Hourglass();
  bool result = false;
  Guard("frmPublish.CreateWebPages", [&] {
    const QString D = modFile::QualifyPath(DestinationText());
    if (!EnsureDestination(D)) return;
    CancelRequested = false;
    result = true;
    // The pages and background copies a killed run staged here go before this run stages its own.
    for (const char* kind : {"page", "copy"}) os::RemoveStaleStaging(D, kind);
    // Closes the progress window and gives this window back on every way out.
    ProgressScope progress(this, QStringLiteral("Creating Web Pages"), false, false);
    const webpages::Settings s = PageSettings();
    // The pages link exactly the pictures a run put in the destination: a row left out of the
    // runs is not on them even where an older run left files of its names, nor is a row whose
    // published file or thumbnail is not there (a failed or skipped one). The pages are
    // numbered over the rows that are on them, without a gap.
    QStringList files;
    const QVector<LeftOut> leftOut = LeftOutRows(D, true);
    const QStringList listed = ListedFiles();
    for (int r = 1; r <= int(listed.size()); ++r) {
      const QString& file = listed[r - 1];
      if (leftOut[r] == LeftOut::No && publishfiles::IsFile(D + webpages::ImageName(s, file)) &&
          publishfiles::IsFile(D + webpages::ThumbnailName(s, file)))
        files << file;
    }

    const QString background = webpages::BackgroundFileName(s.backgroundImagePath);
    if (s.backgroundImagePath.contains(QLatin1Char('/')) && !background.isEmpty()) {
      const QString target = D + background;
      QString error;
      bool copied = true;
      if (publishfiles::SameFile(s.backgroundImagePath, target)) {
        // The image already lies there under its own name: nothing to copy.
      } else if (IsListedSource(target)) {
        // A photo of the list is never replaced by the background.
        copied = false;
        error = QStringLiteral("File already exists");
      } else {
        copied = publishfiles::CopyOver(s.backgroundImagePath, target, &error);
      }
      if (!copied) {
        ui::MsgBox(kPagesFailed + QStringLiteral("\r\nUnable to copy background image.\r\n") + error + QStringLiteral("."),
                   ui::Buttons::OK, ui::Icon::Exclamation);
        result = false;
      }
    }
    if (!result) {
      for (const int percent : {33, 66, 100}) frmProgress::SetValue(percent);
      return;
    }
    // Every page's text is made here (colours may come from the palette); the pages are written
    // and flushed to staging files on worker threads, and put in place here in their order by
    // one rename each. The folder is flushed once at the end.
    const int n = int(files.size());
    auto pageName = [](int k, int n) {
      return k == 0 ? QStringLiteral("index.htm")
                    : k <= n ? QStringLiteral("image%1.htm").arg(k) : QStringLiteral("slideshow.htm");
    };
    QVector<QByteArray> texts(n + 2);
    texts[0] = webpages::PageBytes(webpages::IndexPageLines(s, files));
    for (int i = 1; i <= n; ++i) texts[i] = webpages::PageBytes(webpages::ImagePageLines(s, files, i));
    texts[n + 1] = webpages::PageBytes(webpages::SlideShowPageLines(s, files));
    pipeline::OrderedPipeline<os::StagedFile> staging(n + 2, [texts, D, n, pageName](int k) {
      return os::StageReplacement(D + pageName(k, n), texts[k].constData(), size_t(texts[k].size()), QString(),
                                  "page");
    });
    // Events run while the run waits for a page still being written.
    EventStep events;
    const pipeline::WhileWaiting waiting = events.Waiting();
    struct Finish {
      pipeline::OrderedPipeline<os::StagedFile>& staging;
      const pipeline::WhileWaiting& waiting;
      QString folder;
      bool any = false;
      ~Finish() {
        // The staging files not put in place are gone before the run reports its end.
        staging.Cancel();
        staging.WaitForWorkers(waiting);
        if (any) os::SyncFolder(folder);
      }
    } finish{staging, waiting, D};
    auto write = [&](int k) {
      std::optional<os::StagedFile> taken;
      try {
        taken.emplace(staging.Take(k, waiting));
      } catch (const pipeline::Cancelled&) {
        // Cancelled while the page was being written: it is dropped.
        result = false;
        return false;
      }
      os::StagedFile& staged = *taken;
      if (staged.IsOpen() && staged.CommitUnflushedFolder()) {
        finish.any = true;
        return true;
      }
      ui::MsgBox(kPagesFailed +
                     QStringLiteral("\r\nMake sure the destination directory is accessible and has sufficient space."),
                 ui::Buttons::OK, ui::Icon::Exclamation);
      result = false;
      return false;
    };
    write(0);
    frmProgress::SetValue(33);
    if (result) {
      for (int i = 1; i <= n; ++i) {
        if (CancelRequested) {
          result = false;
          break;
        }
        if (!write(i)) break;
      }
    }
    frmProgress::SetValue(66);
    if (result) write(n + 1);
    frmProgress::SetValue(100);
  });
  IgnoreErrors([&] { activateWindow(); });
  return result;
}

bool frmPublish::IsListedSource(const QString& path) const {
  for (const QString& name : ListedFiles())
    if (publishfiles::SameFile(CurrentDirectory + name, path)) return true;
  return false;
}

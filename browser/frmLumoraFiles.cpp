// The main window's commands that act on the user's files: the Favorites menu entries, delete,
// move and copy, lossless rotate and the desktop wallpaper. Each is the Click handler of its menu
// item; the toolbar reaches the same handlers by key.
//
// No photo is ever lost: deletes go to the desktop's trash (a volume without one is asked about
// before anything is deleted for good), moves and copies never overwrite a file without asking,
// and a rotated file replaces its original in one rename.

#include "browser/FileCommands.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "browser/RotatePipeline.h"
#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "browser/modViewsMainView.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/ImageView.h"
#include "platform/os/FileName.h"
#include "platform/os/FileTransfer.h"
#include "platform/os/ThreadPriority.h"
#include "platform/os/Trash.h"
#include "platform/os/Wallpaper.h"
#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "shell/Command.h"
#include "shell/EventStep.h"
#include "shell/IgnoreErrors.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/frmError.h"
#include "shell/frmProgress.h"
#include "shell/modFile.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool Confirm(const char* value) { return modRegistry::GetBool("General", value, true); }

// The selection is worded for thumbnails after a thumbnail was clicked among several files.
bool ThumbnailWording(frmLumora* f) { return f->lstFiles->SelCount() > 1 && f->lstFiles->ListIndex() >= 0; }

// What delete and move remember before they change the directory: where the list was scrolled
// and the entry after the last selected one, to select when the selection is gone.
struct ListPlace {
  int topIndex = 0;
  QString following;
};

ListPlace RememberPlace(ui::ListBox* lst) {
  ListPlace p;
  p.topIndex = lst->TopIndex();
  for (int i = lst->ListCount() - 1; i >= 0; --i) {
    if (!lst->Selected(i)) continue;
    if (i + 1 < lst->ListCount()) p.following = lst->List(i + 1);
    break;
  }
  return p;
}

// The thumbnails of the files that are left close up towards the start of the grid, keeping the
// pictures they show (nothing is read from disk again); the surplus views go.
void CompactThumbnails(frmLumora* f, const ListPlace& place) {
  ui::ListBox* lst = f->lstFiles;
  QStringList selected;
  IgnoreErrors([&] {
    for (int i = 0; i < lst->ListCount(); ++i)
      if (lst->Selected(i)) selected << lst->List(i);
  });
  const int oldCount = ThumbnailCount;
  QVector<QString> names;
  for (int n = 1; n <= oldCount; ++n) {
    QString name;
    IgnoreErrors([&] {
      if (n < f->imgXThumbnail.size() && f->imgXThumbnail[n]) name = f->imgXThumbnail[n]->ImageInfo().SourceFileName();
    });
    names << name;
  }
  const QVector<int> table = fileCommands::KeptThumbnails(selected, names);
  // The pictures are taken first, so that no view is overwritten before it has been read,
  // whatever order the table has.
  std::vector<std::unique_ptr<imaging::ImageObject>> pictures;
  for (int source : table) {
    auto copy = std::make_unique<imaging::ImageObject>();
    IgnoreErrors([&] { copy->Loader().LoadFromImage(f->imgXThumbnail[source]->CurrentImage(), 0, imaging::kNoUndo); });
    pictures.push_back(std::move(copy));
  }
  for (int t = 1; t <= table.size(); ++t) {
    IgnoreErrors([&] {
      imaging::ImageView* v = f->imgXThumbnail[t];
      v->Loader().LoadFromImage(*pictures[size_t(t - 1)], 0, imaging::kNoUndo);
      v->SetBorderColor(modViews::ThumbnailPlain);
    });
  }
  for (int j = oldCount; j > table.size(); --j) IgnoreErrors([&] { f->UnloadThumbnail(j); });
  ThumbnailCount = int(table.size());
  IgnoreErrors([&] {
    lst->SetListIndex(-1);
    if (place.topIndex < lst->ListCount()) lst->SetTopIndex(place.topIndex);
  });
  if (ThumbnailCount == 1) {
    IgnoreErrors([&] { modViews::LoadJPGs(true, true); });
  } else {
    IgnoreErrors([&] { modViews::UpdateSelected(); });
  }
}

// After a delete or a move: the directory is listed again without reloading the view, then the
// entry that followed the removed ones is selected and shown, or, when part of the selection is
// left, the thumbnails close up.
void RefreshAfterRemoval(frmLumora* f, const ListPlace& place) {
  IgnoreErrors([&] { modViews::RefreshDirectory(false, true); });
  ui::ListBox* lst = f->lstFiles;
  if (lst->SelCount() == 0) {
    IgnoreErrors([&] {
      int found = -1;
      for (int i = 0; i < lst->ListCount() && found < 0; ++i)
        if (lst->List(i) == place.following) found = i;
      for (int i = 0; i < lst->ListCount() && found < 0; ++i)
        if (lst->List(i).toLower() == place.following.toLower()) found = i;
      if (found < 0 && lst->ListCount() > 0) found = lst->ListCount() - 1;
      if (found >= 0) lst->SetSelected(found, true);
    });
    IgnoreErrors([&] {
      if (place.topIndex < lst->ListCount()) lst->SetTopIndex(place.topIndex);
    });
    IgnoreErrors([&] { modViews::LoadJPGs(true, true); });
  } else {
    CompactThumbnails(f, place);
  }
}

QString NameOf(const QString& path) { return os::ShownName(path.mid(path.lastIndexOf('/') + 1)); }

// One warning that names every file that failed and why.
void ReportFailures(const QString& what, const QList<os::TransferFailure>& failed) {
  QStringList lines;
  for (const os::TransferFailure& f : failed) lines << NameOf(f.source) + ": " + f.error;
  ui::MsgBox("Unable to " + what + ":" + kCrLf + lines.join(kCrLf), ui::Buttons::OK, ui::Icon::Exclamation);
}

QStringList Names(const QList<os::TransferFailure>& failed) {
  QStringList n;
  for (const os::TransferFailure& f : failed) n << NameOf(f.source);
  return n;
}

// A name that exists at the destination is never overwritten without the user's word.
os::ConflictChoice AskConflict(const QString&, const QString& target) {
  switch (ui::MsgBox("The file " + os::ShownName(target) + " already exists." + kCrLf + kCrLf + "Replace it?",
                     ui::Buttons::YesNoCancel, ui::Icon::Question)) {
    case ui::Answer::Yes: return os::ConflictChoice::Replace;
    case ui::Answer::No: return os::ConflictChoice::Skip;
    default: return os::ConflictChoice::Cancel;
  }
}

// Where a move or copy goes, and the confirmation the settings ask for. "" when cancelled.
QString AskDestination(frmLumora* f, const QString& verb, const char* confirmValue) {
  const QString destination =
      modFile::DirBrowser(f, verb + ": Select destination directory", fileCommands::VolumeRootOf(CurrentDirectory), true);
  if (destination.isEmpty()) return QString();
  if (Confirm(confirmValue)) {
    const QString what = ThumbnailWording(f) ? QStringLiteral("thumbnail(s)") : QStringLiteral("file(s)");
    const QString text =
        "Are you sure you want to " + verb.toLower() + " the selected " + what + " to " + kCrLf + os::ShownName(destination) + "?";
    if (ui::MsgBox(text, ui::Buttons::OKCancel, ui::Icon::Question) != ui::Answer::OK) return QString();
  }
  return destination;
}

// Move or copy the selected files: the destination and the confirmation, the transfer, one
// warning that names every file that failed, and the outcome in the status bar. The moved files
// leave the list, which then selects what followed them.
void TransferSelected(frmLumora* f, bool move) {
  const QString verb = move ? QStringLiteral("Move") : QStringLiteral("Copy");
  f->SetStatus(verb + " started  ");
  const QString destination = AskDestination(f, verb, move ? "Confirm Move" : "Confirm Copy");
  if (destination.isEmpty()) {
    f->SetStatus(verb + " cancelled  ");
    return;
  }
  const ListPlace place = move ? RememberPlace(f->lstFiles) : ListPlace();
  os::TransferResult result;
  IgnoreErrors([&] { result = os::TransferFiles(f->GetSelectedFiles(), destination, move, AskConflict); });
  if (move) RefreshAfterRemoval(f, place);
  if (!result.failed.isEmpty()) IgnoreErrors([&] { ReportFailures(verb.toLower(), result.failed); });
  if (result.cancelled) f->SetStatus(verb + " cancelled  ");
  else if (!result.failed.isEmpty()) f->SetStatus(fileCommands::FailureStatus(verb, Names(result.failed)));
  else f->SetStatus(verb + " complete  ");
}

}  // namespace

// ==============================================================================================
// Favorites

void frmLumora::mnuAddCurrentDirectory_Click() {
  Command("frmLumora.mnuAddCurrentDirectory_Click", [&] {
    const QString folded = CurrentDirectory.toCaseFolded();
    for (int i = 1; i < mnuFavorites.size(); ++i) {
      if (FavoriteCaption(i).toCaseFolded() == folded) {
        ui::MsgBox("This directory is already a favorite.", ui::Buttons::OK, ui::Icon::Information);
        return;
      }
    }
    LoadFavoritesItem(CurrentDirectory);
    SetRegistry("Favorite Directories", CurrentDirectory, CurrentDirectory);
    SetStatus(os::ShownName(CurrentDirectory) + " added to favorites  ");
  });
}

void frmLumora::mnuFavorites_Click(int Index) {
  Command("frmLumora.mnuFavorites_Click", [&] {
    if (Index < 1 || Index >= mnuFavorites.size()) RaiseError(errSubscript);
    const QString caption = FavoriteCaption(Index);
    try {
      dirCurrent.SetPath(caption);
    } catch (...) {
      ui::MsgBox("Directory " + os::ShownName(caption) + " is missing or offline.", ui::Buttons::OK, ui::Icon::Exclamation);
      return;
    }
    CurrentDirectory = caption;
    SetRegistry("Main", "Directory", CurrentDirectory);
    modViews::RefreshDirectory(true, false);
    SetStatus("Favorite " + os::ShownName(CurrentDirectory) + " selected  ");
  });
}

// ==============================================================================================
// Delete, move and copy

QStringList frmLumora::GetSelectedFiles() {
  QStringList paths;
  if (!Guard("frmLumora.GetSelectedFiles", [&] {
        for (int i = 1; i < SelectedFiles.size(); ++i) paths << CurrentDirectory + SelectedFiles[i].FileName;
      }))
    return QStringList();
  return paths;
}

void frmLumora::FileCommand(const char* label, const std::function<void()>& body) {
  Command(label, [&] {
    setEnabled(false);
    body();
  });
  setEnabled(true);
  FocusList();
}

void frmLumora::mnuDelete_Click() {
  FileCommand("frmLumora.mnuDelete_Click", [&] {
    if (Confirm("Confirm Delete")) {
      const QString text = ThumbnailWording(this)
                               ? QStringLiteral("Are you sure you want to delete the selected thumbnail(s)?")
                               : QStringLiteral("Are you sure you want to delete the selected file(s)?");
      if (ui::MsgBox(text, ui::Buttons::OKCancel, ui::Icon::Question) != ui::Answer::OK) {
        SetStatus("Delete cancelled  ");
        return;
      }
    }
    const ListPlace place = RememberPlace(lstFiles);
    QList<os::TransferFailure> failed;
    bool cancelled = false;
    IgnoreErrors([&] {
      for (const QString& path : GetSelectedFiles()) {
        const os::TrashOutcome out = os::MoveToTrash(path);
        if (out.status == os::TrashStatus::Trashed) continue;
        if (out.status == os::TrashStatus::Failed) {
          failed.push_back({path, out.error});
          continue;
        }
        // No trash on that volume: nothing is deleted for good without asking.
        const ui::Answer a = ui::MsgBox("There is no trash for " + os::ShownName(path) + "." + kCrLf + kCrLf +
                                            "Delete it permanently?",
                                        ui::Buttons::YesNoCancel, ui::Icon::Exclamation);
        if (a == ui::Answer::Cancel) {
          cancelled = true;
          break;
        }
        if (a != ui::Answer::Yes) continue;  // kept, as the user chose
        QString error;
        if (!os::DeletePermanently(path, &error)) failed.push_back({path, error});
      }
    });
    RefreshAfterRemoval(this, place);
    if (!failed.isEmpty()) IgnoreErrors([&] { ReportFailures("delete", failed); });
    if (cancelled) SetStatus("Delete cancelled  ");
    else if (!failed.isEmpty()) SetStatus(fileCommands::FailureStatus("Delete", Names(failed)));
    else SetStatus("Delete complete  ");
  });
}

void frmLumora::mnuMove_Click() {
  FileCommand("frmLumora.mnuMove_Click", [&] { TransferSelected(this, true); });
}

void frmLumora::mnuCopy_Click() {
  FileCommand("frmLumora.mnuCopy_Click", [&] { TransferSelected(this, false); });
}

// ==============================================================================================
// Lossless rotate

namespace {

// The pictures on screen that show the turned file turn with it: the main image when it shows
// that file, and that file's own thumbnail (found by name, so another file's thumbnail with the
// same number is never turned). A turn that fails is ignored.
void TurnOnScreen(frmLumora* f, const SelectedFile& record, const QString& path, double angle) {
  IgnoreErrors([&] {
    imaging::ImageView* main = f->ImgXMain;
    if (main->IsEmpty() || main->ImageInfo().SourceFilePath() != path) return;
    main->Geometry().RotateImage(angle, nullptr, false, QString());
    // A turn that cut partial edge blocks cut them where they would have come to lie: at the
    // left and top of the turned picture. The picture on screen loses the same pixels.
    int w = 0, h = 0, kind = 0;
    main->Utilities().GetImageInfo(path, w, h, kind);
    const QImage shown = main->CurrentImage().Picture();
    const int cutX = shown.width() - w, cutY = shown.height() - h;
    if ((cutX > 0 || cutY > 0) && cutX >= 0 && cutY >= 0 && cutX < 16 && cutY < 16)
      main->Loader().LoadDecoded(shown.copy(cutX, cutY, w, h), path, QString());
    // The picture has a new shape: the view is placed for it (1:1 or fitted) as for a new one.
    modViews::FollowPictureBox();
  });
  IgnoreErrors([&] {
    auto shows = [&](int n) {
      return n >= 1 && n <= ThumbnailCount && n < f->imgXThumbnail.size() && f->imgXThumbnail[n] &&
             !f->imgXThumbnail[n]->IsEmpty() && f->imgXThumbnail[n]->ImageInfo().SourceFileName() == record.FileName;
    };
    int view = shows(record.Index) ? record.Index : -1;
    for (int n = 1; view < 0 && n <= ThumbnailCount; ++n)
      if (shows(n)) view = n;
    if (view > 0) f->imgXThumbnail[view]->Geometry().RotateImage(angle, nullptr, false, QString());
  });
}

}  // namespace

void frmLumora::mnuRotateLeft_Click() {
  Command("frmLumora.mnuRotateLeft_Click", [&] {
    RotateFiles("Left");
  });
  FocusList();
}

void frmLumora::mnuRotateRight_Click() {
  Command("frmLumora.mnuRotateRight_Click", [&] {
    RotateFiles("Right");
  });
  FocusList();
}

void frmLumora::RotateFiles(const QString& sDirection) {
  Command("frmLumora.RotateFiles", [&] {
    if (sDirection != QLatin1String("Right") && sDirection != QLatin1String("Left")) {
      ui::MsgBox("Invalid rotate direction specified.", ui::Buttons::OK, ui::Icon::Information);
      return;
    }
    const bool right = sDirection == QLatin1String("Right");
    const int code = right ? imaging::kTransformRotate90 : imaging::kTransformRotate270;
    const float angle = right ? 90.0f : 270.0f;

    if (Confirm("Confirm Rotate")) {
      const QString start = ThumbnailWording(this) ? QStringLiteral("Overwrite selected thumbnails(s) with ")
                                                   : QStringLiteral("Overwrite selected file(s) with ");
      QString text = start + sDirection.toUpper() + " rotated copy?" + kCrLf + "This operation is lossless.";
      // A file whose size is not a whole number of blocks cannot keep its partial edge blocks.
      for (int k = 1; k < SelectedFiles.size(); ++k) {
        bool trims = false;
        // A file that cannot be read is reported when the run reaches it.
        IgnoreErrors([&] { trims = imaging::LosslessTransformTrims(CurrentDirectory + SelectedFiles[k].FileName, code); });
        if (trims) {
          text += kCrLf + "Files whose size is not a whole number of JPEG blocks lose up to 15 pixels at the edge.";
          break;
        }
      }
      if (ui::MsgBox(text, ui::Buttons::OKCancel, ui::Icon::Question) != ui::Answer::OK) {
        SetStatus("Rotate " + sDirection + " cancelled  ");
        return;
      }
    }

    CancelRequested = false;
    int visits = 0;
    bool stoppedByNo = false;
    bool dropped = false;
    const QVector<SelectedFile> records = SelectedFiles;  // the loop's own copy of the selection
    const int n = int(records.size()) - 1;
    QStringList paths;
    for (int k = 1; k <= n; ++k) paths << CurrentDirectory + records[k].FileName;
    {
      // The turns run ahead on every core; the loop below keeps the order, the questions and the
      // cancel, and puts each file in place only when it reaches it. Whatever it does not reach
      // is discarded when the pipeline goes.
      RotatePipeline pipeline(paths, code);
      ProgressScope progress(this, sDirection + " Rotating File(s)", true, false);
      // Events run after every file, and while the loop waits for a turn still being made.
      EventStep events(n);
      const pipeline::WhileWaiting waiting = events.Waiting();
      for (int k = 1; k <= n; ++k) {
        if (CancelRequested) break;
        ++visits;
        const QString path = paths[k - 1];
        if (!modFile::ClearReadAttr(path)) {
          pipeline.Discard(k - 1);
          const ui::Answer a = ui::MsgBox("Unable to " + sDirection + " rotate " + os::ShownName(path) + "." + kCrLf +
                                              "Not able to clear Read-Only attribute." + kCrLf + kCrLf + "Continue?",
                                          ui::Buttons::YesNo, ui::Icon::Question);
          if (a == ui::Answer::No) {
            stoppedByNo = true;
            CancelRequested = true;
            break;
          }
        } else if (!modViews::ValidImage(path, true)) {
          pipeline.Discard(k - 1);
          // Its No (or a directory that went away) ends the run before the next record.
          if (CancelRequested) stoppedByNo = true;
        } else {
          SetStatus("Rotating file " + QString::number(visits) + "/" + QString::number(n) + "  ");
          const RotatePipeline::Result r = pipeline.Commit(k - 1, waiting);
          if (r.cancelled) {
            // Cancel or Esc while its turn was being made: the file stays as it was.
            dropped = true;
            break;
          }
          if (!r.ok) {
            const ui::Answer a = ui::MsgBox("Unable to " + sDirection + " rotate " + os::ShownName(path) + "." + kCrLf + r.error +
                                                "." + kCrLf + kCrLf + "Continue?",
                                            ui::Buttons::YesNo, ui::Icon::Question);
            if (a == ui::Answer::No) {
              stoppedByNo = true;
              CancelRequested = true;
              break;
            }
          } else {
            TurnOnScreen(this, records[k], path, angle);
          }
        }
        frmProgress::SetValue(int(RoundHalfEven(double(visits) / double(n) * 100.0)));
        events.Step(true);
      }
      // A turn still running is waited for while the progress window still holds this window.
      pipeline.Finish(waiting);
    }
    // A run stopped by a No, or by a cancel while its last file was being turned, did not do
    // what was asked.
    if (visits == n && !stoppedByNo && !dropped) SetStatus("Rotate " + sDirection + " complete  ");
    else SetStatus("Rotate " + sDirection + " cancelled  ");
  });
}

// ==============================================================================================
// Desktop wallpaper

namespace {

// Runs work on a thread of its own below this one (the picture object it works on is handed to it
// for that time), while this thread lets the windows' events run: the photograph is decoded,
// scaled and written off the user-interface thread. Its failure is thrown here.
void OnWorker(const std::function<void()>& work) {
  auto done = std::async(std::launch::async, [&work] {
    os::LowerThisThread();
    work();
  });
  EventStep step;
  const pipeline::WhileWaiting waiting = step.Waiting();
  while (done.wait_for(std::chrono::milliseconds(pipeline::kWaitSliceMs)) != std::future_status::ready) (void)waiting();
  done.get();
}

}  // namespace

void frmLumora::mnuWallpaper_Click() {
  Command("frmLumora.mnuWallpaper_Click", [&] {
    SetStatus("Wallpaper started  ");
    const QString path = CurrentDirectory + lstFiles->List(lstFiles->ListIndex());
    if (!modViews::ValidImage(path, false)) {
      SetStatus("Wallpaper cancelled  ");
      return;
    }
    QString file;
    bool shown = false;
    {
      // The window closes on every way out, so a failure does not leave this window disabled.
      ProgressScope progress(this, "Setting Wallpaper", false, false);
      imaging::ImageObject picture;
      const QString source = CurrentDirectory + lstFiles->List(lstFiles->ListIndex());
      int w = 0, h = 0, kind = 0;
      picture.Utilities().GetImageInfo(source, w, h, kind);
      const double percent = GetRegistry("Wallpaper", "Percent of Screen", 100, "Long").toDouble();
      const QSize size = fileCommands::WallpaperSize(w, h, percent, float(ui::ScreenWidthTwips()),
                                                     float(ui::ScreenHeightTwips()), float(ui::TwipsPerPixelX()),
                                                     float(ui::TwipsPerPixelY()));
      // Decoded no larger than the wallpaper needs: the largest reduction that still covers it.
      const int scale = imaging::ReductionToCover(w, h, size.width(), size.height());
      OnWorker([&picture, &source, scale] {
        if (scale > 1) picture.Loader().LoadFileReduced(source, scale, imaging::kNoUndo);
        else picture.Loader().LoadFile(source, 0, imaging::kNoUndo);
      });
      frmProgress::SetValue(50);
      DoEvents();
      QString folder = WindowsDirectory;
      modFile::MakeDir(folder);
      file = modFile::QualifyPath(WindowsDirectory) + AppTitle() + ".bmp";
      OnWorker([&picture, &file, size] {
        picture.Geometry().ResizeImage(size.width(), size.height(), 13, imaging::kNoUndo);
        picture.Saver().WriteFile(file, imaging::kFormatBitmap, 0, true);
      });
      frmProgress::SetValue(100);
      DoEvents();
      shown = os::SetDesktopWallpaper(file);
    }
    if (shown) {
      SetStatus("Wallpaper complete  ");
      return;
    }
    // The picture is ready, but no desktop took it: say so rather than claim success.
    const QString why = os::DetectDesktop() == os::Desktop::Unknown
                            ? QStringLiteral("No supported desktop (GNOME, KDE Plasma, Xfce, MATE or Cinnamon) is running.")
                            : QStringLiteral("The desktop did not accept the new wallpaper.");
    ui::MsgBox("Unable to set the desktop wallpaper." + kCrLf + why + kCrLf + kCrLf + "The picture was saved as " +
                   os::ShownName(file) + ".",
               ui::Buttons::OK, ui::Icon::Exclamation);
    SetStatus("Wallpaper not set  ");
  });
}

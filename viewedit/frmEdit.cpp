#include "viewedit/frmEdit.h"

#include "viewedit/frmEditSettings.h"
#include "viewedit/frmHistogram.h"
#include "viewedit/frmZoom.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QPointer>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageView.h"
#include "platform/imaging/PictureMemory.h"
#include "platform/os/FileName.h"
#include "platform/os/ThreadPriority.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/ThemeIcons.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/UiService.h"
#include "shell/EventStep.h"
#include "shell/IgnoreErrors.h"
#include "shell/RuntimeError.h"
#include "shell/clsMousePointer.h"
#include "shell/clsTooltip.h"
#include "shell/frmProgress.h"
#include "shell/frmTransparent.h"
#include "shell/modFile.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsValidImage.h"

namespace {

// Runs work on a thread of its own below this one and gives its result (or throws its failure),
// while this thread lets the windows' events run: a whole picture is never read, decoded or
// written on the user-interface thread.
template <class Work>
auto OnWorker(Work work) -> decltype(work()) {
  auto result = std::async(std::launch::async, [work = std::move(work)] {
    os::LowerThisThread();
    return work();
  });
  EventStep step;
  const pipeline::WhileWaiting waiting = step.Waiting();
  while (result.wait_for(std::chrono::milliseconds(pipeline::kWaitSliceMs)) != std::future_status::ready)
    (void)waiting();
  return result.get();
}

// Why the JPEG file at path cannot be taken for its whole picture (its data end early or are
// corrupt in places), "" when it can, or when it is no file or no JPEG to look at. The decode that
// loaded the picture has found it for its own file, while that is still the file decoded; any
// other file is read and checked on a worker.
QString DamageOfFile(const imaging::ImageObject& image, const QString& path) {
  if (path.isEmpty()) return QString();
  const QString source = image.ImageInfo().SourceFilePath();
  if (!source.isEmpty() && QFileInfo(path).absoluteFilePath() == source)
    if (const std::optional<QString> known = image.SourceDamage()) return *known;
  QString damage;
  if (os::IsRegularFile(path))
    IgnoreErrors([&] { damage = OnWorker([path] { return imaging::JpegDamage(imaging::ReadWholeFile(path)); }); });
  return damage;
}

// While a job of the editor runs on a worker and its events run meanwhile, no command of it starts:
// the toolbar is off and the keys do nothing but leave (a close then waits for the job).
class JobRunning {
 public:
  JobRunning(bool& flag, QWidget* toolbar) : flag_(flag), was_(flag), toolbar_(toolbar) {
    flag_ = true;
    toolbar_->setEnabled(false);
  }
  ~JobRunning() {
    flag_ = was_;
    if (!was_ && toolbar_) toolbar_->setEnabled(true);
  }
  JobRunning(const JobRunning&) = delete;
  JobRunning& operator=(const JobRunning&) = delete;

 private:
  bool& flag_;
  const bool was_;
  QPointer<QWidget> toolbar_;
};

// The part of a save command's bar that its write fills; reading the file back fills the rest.
// Encoding a photograph takes a little longer than decoding it.
constexpr int kSaveWriteShare = 60;

// The number a setting of type "Long" holds, as a whole number.
double LongSetting(const QString& section, const QString& name, double defaultValue) {
  return GetRegistry(section, name, defaultValue, "Long").toDouble();
}

// T(section, value, default): the setting read as "Long", as text, trimmed.
QString T(const QString& section, const QString& name, double defaultValue) {
  return QString::number(LongSetting(section, name, defaultValue), 'g', 15).trimmed();
}

bool BooleanOn(const QString& section, const QString& name) {
  return GetRegistry(section, name, "False", "Boolean").toString() == QLatin1String("True");
}

// The number a text begins with (0 when it begins with none), as the settings read numbers.
double LeadingNumber(const QString& text) {
  const QString t = text.trimmed();
  int end = 0;
  if (end < t.size() && (t[end] == '-' || t[end] == '+')) ++end;
  while (end < t.size() && (t[end].isDigit() || t[end] == '.')) ++end;
  bool ok = false;
  const double v = t.left(end).toDouble(&ok);
  return ok ? v : 0.0;
}

QString DescriptionOf(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const imaging::ImagingError& x) {
    return x.Description();
  } catch (const RuntimeError& x) {
    return x.Description();
  } catch (const std::exception& x) {
    return QString::fromLocal8Bit(x.what());
  } catch (...) {
  }
  return QStringLiteral("Unknown error");
}

// The photo tools' pictures: no icon theme names these jobs, so they are drawn in the flat,
// dark-outlined manner of the theme's pictures beside them.
const QColor kOutline(46, 52, 54);
const QColor kSun(245, 194, 17);

void Sun(QPainter& p, QPointF centre, double radius, const QColor& fill) {
  p.setPen(QPen(kOutline, 2.5, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    p.drawLine(centre + QPointF(std::cos(a), std::sin(a)) * (radius + 4),
               centre + QPointF(std::cos(a), std::sin(a)) * (radius + 9));
  }
  p.setBrush(fill);
  p.drawEllipse(centre, radius, radius);
}

void Badge(QPainter& p, bool plus) {
  p.setPen(Qt::NoPen);
  p.setBrush(kOutline);
  p.drawEllipse(QPointF(37, 37), 10, 10);
  p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(31.5, 37), QPointF(42.5, 37));
  if (plus) p.drawLine(QPointF(37, 31.5), QPointF(37, 42.5));
}

void Bars(QPainter& p, std::initializer_list<double> heights, const QColor& fill) {
  p.setPen(QPen(kOutline, 2));
  p.setBrush(fill);
  double x = 5;
  for (double h : heights) {
    p.drawRect(QRectF(x, 42 - h, 7, h));
    x += 8;
  }
  p.drawLine(QPointF(3, 43), QPointF(45, 43));
}

// The 16 toolbar pictures: the desktop theme's where it names the job, drawn ones for the
// photo tools.
const QVector<QIcon>& BarPictures() {
  static const QVector<QIcon> pictures = [] {
    const QIcon sharpen = ui::DrawnIcon([](QPainter& p) {
      // A four-pointed glint: a crisp point of light.
      QPolygonF glint;
      for (int i = 0; i < 8; ++i) {
        const double r = i % 2 ? 6 : 21, a = -M_PI / 2 + i * M_PI / 4;
        glint << QPointF(24 + r * std::cos(a), 24 + r * std::sin(a));
      }
      p.setPen(QPen(kOutline, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(QColor(114, 159, 207));
      p.drawPolygon(glint);
    });
    const QIcon gammaDown = ui::DrawnIcon([](QPainter& p) {
      Sun(p, QPointF(20, 20), 8, QColor(136, 138, 133));
      Badge(p, false);
    });
    const QIcon gammaUp = ui::DrawnIcon([](QPainter& p) {
      Sun(p, QPointF(20, 20), 8, kSun);
      Badge(p, true);
    });
    const QIcon autoLevel = ui::DrawnIcon([](QPainter& p) {
      Bars(p, {10, 22, 34, 22, 10}, QColor(138, 226, 52));
      p.setPen(QPen(QColor(204, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(4, 4), QPointF(44, 4));
    });
    const QIcon redEye = ui::DrawnIcon([](QPainter& p) {
      QPainterPath eye;
      eye.moveTo(3, 24);
      eye.quadTo(24, 2, 45, 24);
      eye.quadTo(24, 46, 3, 24);
      p.setPen(QPen(kOutline, 2.5));
      p.setBrush(Qt::white);
      p.drawPath(eye);
      p.setBrush(QColor(204, 0, 0));
      p.drawEllipse(QPointF(24, 24), 9, 9);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(24, 24), 4, 4);
    });
    const QIcon touchUp = ui::DrawnIcon([](QPainter& p) {
      // A brush: handle, ferrule and a loaded tip, on a slant.
      p.translate(24, 24);
      p.rotate(45);
      p.setPen(QPen(kOutline, 2));
      p.setBrush(QColor(193, 125, 17));
      p.drawRoundedRect(QRectF(-4, -24, 8, 24), 3, 3);
      p.setBrush(QColor(186, 189, 182));
      p.drawRect(QRectF(-5, 0, 10, 7));
      QPainterPath tip;
      tip.moveTo(-5, 7);
      tip.lineTo(5, 7);
      tip.quadTo(4, 18, 0, 23);
      tip.quadTo(-4, 18, -5, 7);
      p.setBrush(QColor(52, 101, 164));
      p.drawPath(tip);
    });
    const QIcon histogram = ui::DrawnIcon([](QPainter& p) { Bars(p, {8, 18, 30, 36, 20}, QColor(114, 159, 207)); });
    return QVector<QIcon>{sharpen,
                          gammaDown,
                          gammaUp,
                          autoLevel,
                          ui::ThemeIcon({"edit-cut", QStyle::SP_DialogResetButton}),
                          redEye,
                          touchUp,
                          ui::ThemeIcon({"document-save", QStyle::SP_DialogSaveButton}),
                          ui::ThemeIcon({"document-save-as", QStyle::SP_DriveFDIcon}),
                          ui::ThemeIcon({"edit-undo", QStyle::SP_ArrowBack}),
                          ui::ThemeIcon({"document-revert", QStyle::SP_BrowserReload}),
                          ui::ThemeIcon({"zoom-in", QStyle::SP_FileDialogContentsView}),
                          histogram,
                          ui::ThemeIcon({"dialog-information", QStyle::SP_MessageBoxInformation}),
                          ui::ThemeIcon({"preferences-system", QStyle::SP_FileDialogDetailedView}),
                          ui::ThemeIcon({"window-close", QStyle::SP_DialogCloseButton})};
  }();
  return pictures;
}

}  // namespace

frmEdit::frmEdit() : ToolWindow(9000, 6000) {
  setWindowFlag(Qt::FramelessWindowHint);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
  setPalette(pal);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tolTop = new ui::Toolbar(this);
  ImgXEdit = new imaging::ImageView(this);
  layout->addWidget(tolTop);
  layout->addWidget(ImgXEdit, 1);
  picTouchUp = new QLabel(this);
  picTouchUp->setAutoFillBackground(true);
  picTouchUp->setStyleSheet(QStringLiteral("background: yellow"));
  picTouchUp->hide();

  mnuPopUp = new QMenu(this);
  mnuPopUpNormal = mnuPopUp->addAction(QStringLiteral("Normal (1:1)"));
  mnuPopUpFit = mnuPopUp->addAction(QStringLiteral("Fit"));
  mnuPopUp->addSeparator();
  mnuPopUpZoom = mnuPopUp->addAction(QStringLiteral("Zoom"));
  mnuPopUpPan = mnuPopUp->addAction(QStringLiteral("Pan"));
  mnuPopUpMagnifier = mnuPopUp->addAction(QStringLiteral("Magnifier"));
  mnuPopUpSelect = mnuPopUp->addAction(QStringLiteral("Select (Crop/RedEye)"));
  mnuPopUpReverseCropRatioSep = mnuPopUp->addSeparator();
  mnuPopUpReverseCropRatio = mnuPopUp->addAction(QStringLiteral("Reverse Crop Ratio"));
  for (QAction* a : {mnuPopUpZoom, mnuPopUpPan, mnuPopUpMagnifier, mnuPopUpSelect}) a->setCheckable(true);
  mnuPopUpReverseCropRatioSep->setVisible(false);
  mnuPopUpReverseCropRatio->setVisible(false);

  connect(tolTop, &ui::Toolbar::ButtonClick, this, &frmEdit::tolTop_ButtonClick);
  connect(ImgXEdit, &imaging::ImageView::Progress, this, &frmEdit::ImgXEdit_Progress, Qt::DirectConnection);
  ConnectMouseTools();
  connect(ImgXEdit, &imaging::ImageView::Changed, this, &frmEdit::ImgXEdit_Changed);
  InitTouchUp();
}

frmEdit::~frmEdit() = default;

void frmEdit::Entry(const QString& sFilename, imaging::ImageObject* imgXPass) {
  frmEdit* f = Open({"Edit mode  ", "Edit exited  "}, false);
  if (!f) return;
  f->OpeningSteps("frmEdit.Entry", [&] {
    f->bTouchUpPainted = f->bTouchUpUnsaved = f->bKeyHeld = f->bLossless = f->bActivated = f->bSaved = false;
    f->iBrushSize = f->iBrushOpacity = f->iBrushHalf = f->iBrushEven = 0;
    f->lCropLeft = f->lCropTop = f->lCropWidth = f->lCropHeight = 0;
    f->dCropRatio = 0;
    // A load still running in the main window stops.
    CancelRequested = true;

    imaging::ImageView* v = f->ImgXEdit;
    v->SetDisplayOption('G', 0);
    v->SetBackColor(0);
    v->SetBorderStyle(0);
    v->SetDisplayOption('B', 0);
    v->SetDisplayOption('C', 1);
    v->SetAutoZoom(true);
    v->SetCenterImage(true);
    v->SetDisplayOption('D', 1);
    v->setFocusPolicy(Qt::NoFocus);
    v->SetDisplayOption('A', 1);
    v->SetProgressEvents(false);
    v->SetDisplayOption('E', 1);
    v->SetUndoLevels(30);
    v->SetDisplayOption('F', 1);
    f->SetToolBar();

    const int cursor = int(LongSetting("Edit", "Cursor", 3));
    for (QAction* a : {f->mnuPopUpZoom, f->mnuPopUpPan, f->mnuPopUpMagnifier, f->mnuPopUpSelect}) a->setChecked(false);
    switch (cursor) {
      case 1: v->SetMouseTool(imaging::kToolSelect), f->mnuPopUpSelect->setChecked(true), v->SetMouseToolOption(0); break;
      case 2: v->SetMouseTool(imaging::kToolPan), f->mnuPopUpPan->setChecked(true); break;
      case 12: v->SetMouseTool(imaging::kToolMagnifier), f->mnuPopUpMagnifier->setChecked(true); break;
      default: v->SetMouseTool(imaging::kToolZoom), f->mnuPopUpZoom->setChecked(true), v->SetMouseToolOption(1); break;
    }
    f->mnuPopUpReverseCropRatioSep->setVisible(v->MouseTool() == imaging::kToolSelect);
    f->mnuPopUpReverseCropRatio->setVisible(v->MouseTool() == imaging::kToolSelect);

    // The window has its place before the picture comes, so that the load makes the reduced copy
    // the view shows it by at the size it is shown at.
    if (QScreen* screen = QGuiApplication::primaryScreen()) f->setGeometry(screen->geometry());
    f->layout()->activate();
    // The file is decoded on a worker while the windows' events run. The load has no Cancel (the
    // entry has set CancelRequested to stop a load of the main window): it runs to its end, and a
    // close asked meanwhile waits for it.
    EventStep step;
    const pipeline::WhileWaiting waiting = step.Waiting();
    const std::function<bool()> events = [&waiting] {
      (void)waiting();
      return true;
    };
    std::optional<JobRunning> job(std::in_place, f->jobRunning_, f->tolTop);
    // A file whose header reads but whose picture does not (damaged data, more scans than a
    // decoder takes, a picture larger than the memory available) is an unreadable file like one
    // the check refuses: its message, and the editor opens empty, for the user to leave.
    const auto load = [&](const QString& path, const std::function<void()>& how) {
      try {
        how();
      } catch (const imaging::ImagingError& e) {
        IgnoreErrors([&] { v->Eraser().ClearImage(imaging::kNoUndo); });
        modViews::UnreadableImage(path, false, e.Description());
      } catch (const std::bad_alloc&) {
        IgnoreErrors([&] { v->Eraser().ClearImage(imaging::kNoUndo); });
        modViews::UnreadableImage(path, false, QString::fromLatin1(imaging::errors::kNoMemory));
      }
    };
    if (!sFilename.isEmpty()) {
      if (modViews::ValidImage(sFilename, false))
        load(sFilename, [&] { v->Loader().LoadFileWhileWaiting(sFilename, 1, imaging::kNoUndo, events); });
    } else if (imgXPass && !imgXPass->IsEmpty()) {
      // The main view may hold a reduced or cut picture for the screen: the editor takes it only
      // when it is the whole file, else it reads the file, so that a save never writes less.
      const QString path = imgXPass->ImageInfo().SourceFilePath();
      int w = 0, h = 0, kind = 0;
      const bool whole = path.isEmpty() || (IgnoreErrors([&] { imgXPass->Utilities().GetImageInfo(path, w, h, kind); }) &&
                                            w == imgXPass->Picture().width() && h == imgXPass->Picture().height());
      if (whole) load(path, [&] { v->Loader().LoadFromImageWhileWaiting(*imgXPass, imaging::kNoUndo, events); });
      else if (modViews::ValidImage(path, false))
        load(path, [&] { v->Loader().LoadFileWhileWaiting(path, 1, imaging::kNoUndo, events); });
    }
    job.reset();

    ZoomWindowMagnification = LongSetting("Zoom", "Zoom Window Magnification", 1);
    // The settings dialog offers 1 to 10; anything that is no enlargement at all shows 1:1.
    if (!(ZoomWindowMagnification > 0)) ZoomWindowMagnification = 1;
    if (BooleanOn("Zoom", "On")) {
      f->ShowZoomWindow(true);
      f->tolTop->Button("Zoom Window")->SetValue(1);
    }
    if (BooleanOn("Histogram", "On")) f->ShowHistogramWindow();

    if (QScreen* screen = QGuiApplication::primaryScreen()) f->setGeometry(screen->geometry());
    modForms::BeforeShowing(f);
    f->showMaximized();
    f->raise();
    f->activateWindow();

    // A picture that decodes only in part is shown as far as it goes; the user hears of it once,
    // here, before an edit and a save could make the loss final.
    const QString opened = v->IsEmpty() ? QString() : v->ImageInfo().SourceFilePath();
    const QString damage = DamageOfFile(v->CurrentImage(), opened);
    if (!damage.isEmpty()) {
      f->PushWindows(false);
      ui::MsgBox(os::ShownName(opened) + QStringLiteral("\r\nThe picture is damaged: ") + damage +
                     QStringLiteral(".\r\nWhat could not be read is shown grey. Use Save As to keep the original."),
                 ui::Buttons::OK, ui::Icon::Exclamation);
      f->PushWindows(true);
    }
  });
}

bool frmEdit::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return ToolWindow::event(e);
}

void frmEdit::SetToolBar() {
  Guard("frmEdit.SetToolBar", [&] {
    tolTop->AllowCustomize = false;
    tolTop->SetImageList(&BarPictures());
    tolTop->Clear();
    struct Def { const char* key; int picture; int style; const char* tip; bool enabled; };
    static const Def defs[22] = {
        {"", 0, 3, "", true},
        {"Sharpen", 1, 0, "Sharpen", true},
        {"Gamma Down", 2, 0, "Decrease Gamma", true},
        {"Gamma Up", 3, 0, "Increase Gamma", true},
        {"Auto Level", 4, 0, "Auto Level", true},
        {"Crop", 5, 0, "Crop Image", false},
        {"Red Eye", 6, 0, "Apply Red Eye Reduction Using Selection", false},
        {"Touch Up", 7, 0, "Touch Up - Use Ctrl Key to Activate", true},
        {"", 0, 3, "", true},
        {"Save", 8, 0, "Save", false},
        {"SaveAs", 9, 0, "Save As...", false},
        {"", 0, 3, "", true},
        {"Undo", 10, 0, "Undo", false},
        {"Revert", 11, 0, "Revert Image To Last Save", false},
        {"", 0, 3, "", true},
        {"Zoom Window", 12, 1, "Show Zoom Window", true},
        {"Histogram", 13, 1, "Show Histogram", true},
        {"Tooltip", 14, 1, "Show EXIF Tooltip", true},
        {"", 0, 3, "", true},
        {"Settings", 15, 0, "Edit Settings", true},
        {"", 0, 3, "", true},
        {"Exit", 16, 0, "Exit Edit Mode", true},
    };
    for (int i = 0; i < 22; ++i) tolTop->Add();
    for (int i = 0; i < 22; ++i) {
      ui::ToolbarButton* b = tolTop->Button(i + 1);
      const Def& d = defs[i];
      b->SetKey(QString::fromLatin1(d.key));
      b->SetImage(d.picture);
      b->SetStyle(d.style);
      b->SetToolTipText(QString::fromLatin1(d.tip));
      b->SetValue(0);
      b->SetEnabled(d.enabled);
    }
  });
}

void frmEdit::SetSaveTooltips() {
  if (bLossless) {
    tolTop->Button("Save")->SetToolTipText("Save (Lossless)");
    tolTop->Button("SaveAs")->SetToolTipText("Save As... (Lossless)");
  } else {
    tolTop->Button("Save")->SetToolTipText("Save (" + T("Save", "Save Compression", 25) + "%)");
    tolTop->Button("SaveAs")->SetToolTipText("Save As... (" + T("Save", "SaveAs Compression", 25) + "%)");
  }
}

void frmEdit::Form_Activate() {
  Guard("frmEdit.Form_Activate", [&] {
    if (tolTop->Count() < 22) return;
    tolTop->Button("Sharpen")->SetToolTipText("Sharpen (" + T("Sharpen", "Increment", 5) + "%)");
    tolTop->Button("Gamma Down")->SetToolTipText("Decrease Gamma (" + T("Gamma", "Increment", 5) + "%)");
    tolTop->Button("Gamma Up")->SetToolTipText("Increase Gamma (" + T("Gamma", "Increment", 5) + "%)");
    tolTop->Button("Auto Level")
        ->SetToolTipText("Auto Level (" + T("Auto Level", "Low", 2) + ", " + T("Auto Level", "High", 254) + ")");
    const QString w = GetRegistry("Crop", "Width", 0, "String").toString();
    const QString h = GetRegistry("Crop", "Height", 0, "String").toString();
    if (LeadingNumber(w) * LeadingNumber(h) != 0)
      tolTop->Button("Crop")->SetToolTipText("Crop Image (" + w.trimmed() + " x " + h.trimmed() + ")");
    else
      tolTop->Button("Crop")->SetToolTipText("Crop Image (Freehand)");
    tolTop->Button("Red Eye")
        ->SetToolTipText("Red Eye Reduction (" + T("Red Eye", "Saturation", 50) + "%, " + T("Red Eye", "Color Range", 50) +
                         "%)");
    SetSaveTooltips();
    tolTop->Button("Zoom Window")
        ->SetToolTipText("Show Zoom Window (" + QString::number(ZoomWindowMagnification * 100, 'g', 15).trimmed() + "%)");
    tolTop->Button("Tooltip")->SetToolTipText("Show EXIF Tooltip (" + T("Tooltip", "Delay Edit", 0) + " sec)");

    iBrushSize = int(LongSetting("TouchUp", "Brush Size", 10));
    iBrushOpacity = int(LongSetting("TouchUp", "Brush Opacity", 50));
    // The brush covers iBrushSize x iBrushSize pixels: offsets iBrushEven - iBrushHalf .. iBrushHalf.
    iBrushEven = iBrushSize % 2 == 0 ? 1 : 0;
    iBrushHalf = iBrushSize % 2 == 0 ? iBrushSize / 2 : (iBrushSize - 1) / 2;
    bActivated = true;
    ui::SetScreenMousePointer(0);
  });
}

void frmEdit::ImgXEdit_Progress(int Percent, const QString& Task, bool& Cancel) {
  if (!bActivated) return;
  Guard("frmEdit.ImgXEdit_Progress", [&] {
    // A save that reads its file back keeps one window through both: the write's end leaves it
    // up, the read's start finds it up (or opens it, after a lossless cut), and the read's end
    // closes it. Neither offers Cancel.
    if (saveStage_ == SaveStage::Writing && Percent > 0) {
      frmProgress::SetValue(Percent * kSaveWriteShare / 100);
      if (Percent < 100) DoEvents();
      return;
    }
    if (saveStage_ == SaveStage::ReadingBack && Percent < 100) {
      if (!progressOpen_) OpenSaveProgress();
      frmProgress::SetValue(kSaveWriteShare + Percent * (100 - kSaveWriteShare) / 100);
      if (Percent > 0) DoEvents();
      return;
    }
    if (Percent == 0) {
      struct Row { const char* needle; const char* name; bool cancel; };
      static const Row rows[] = {{"writing", "Saving File", false},      {"sharp", "Applying Sharpen", true},
                                 {"gamma", "Applying Gamma", true},       {"bright", "Applying Auto Level", true},
                                 {"crop", "Applying Crop", true},         {"red", "Applying Red Eye", true}};
      const QString lower = Task.toLower();
      QString name = Task;
      bool cancel = true;
      for (const Row& r : rows) {
        if (lower.contains(QLatin1String(r.needle))) {
          name = QString::fromLatin1(r.name);
          cancel = r.cancel;
          break;
        }
      }
      progressCancel_ = cancel;
      progressOpen_ = true;
      frmProgress::Entry(this, name, cancel, true);
      // Painted by the next pass of events, which comes at once: the operation runs on workers.
      tolTop->setEnabled(false);
    } else if (Percent == 100) {
      frmProgress::SetValue(100);
      frmProgress::Unload();
      progressOpen_ = false;
      tolTop->setEnabled(true);
      ImgXEdit->SetProgressEvents(false);
    } else {
      frmProgress::SetValue(Percent);
      // Only a task that offers Cancel is cancelled: a write that has begun runs to its end.
      if (CancelRequested && progressCancel_) Cancel = true;
      DoEvents();
    }
  });
}

void frmEdit::OpenSaveProgress() {
  progressCancel_ = false;
  progressOpen_ = true;
  frmProgress::Entry(this, QStringLiteral("Saving File"), false, true);
  tolTop->setEnabled(false);
}

void frmEdit::EndProgress() {
  // Whatever way an operation ended, its progress window goes and the toolbar comes back.
  if (progressOpen_ || frmProgress::Owner() == this) frmProgress::Unload();
  progressOpen_ = false;
  tolTop->setEnabled(true);
  ImgXEdit->SetProgressEvents(false);
}

void frmEdit::tolTop_ButtonClick(ui::ToolbarButton* Button) {
  if (!bActivated || !Button || jobRunning_) return;
  const QString key = Button->Key();
  if (key == QLatin1String("Exit")) {
    // Unloading asks about unsaved changes; nothing of the window is touched afterwards.
    close();
    return;
  }
  clsMousePointer pointer;
  pointer.ArrowHourglass();
  CancelRequested = false;
  Guard("frmEdit.tolTop_ButtonClick", [&] {
    // Touch-up mode ends before any command.
    if (ImgXEdit->MouseTool() == imaging::kToolNone) LeaveTouchUpMode();
    if (key == QLatin1String("Sharpen")) {
      const int increment = int(LongSetting("Sharpen", "Increment", 5));
      const QString text = Button->ToolTipText();
      RunFilter([&] { ImgXEdit->Filters().ApplySharpen(increment, 3, true, text); });
    } else if (key == QLatin1String("Gamma Down") || key == QLatin1String("Gamma Up")) {
      const double increment = LongSetting("Gamma", "Increment", 5);
      const double gamma = key == QLatin1String("Gamma Up") ? 1 + increment / 100 : 1 - increment / 100;
      const QString text = Button->ToolTipText();
      RunFilter([&] { ImgXEdit->Filters().ApplyGamma(gamma, text); });
    } else if (key == QLatin1String("Auto Level")) {
      const QString text = Button->ToolTipText();
      RunFilter([&] {
        // A value that is no byte is refused by the filter: nothing changes.
        const double low = LongSetting("Auto Level", "Low", 2), high = LongSetting("Auto Level", "High", 254);
        if (low < 0 || low > 255 || high < 0 || high > 255) RaiseError(errOverflow);
        ImgXEdit->Filters().ApplyAutoLevel(int(low), int(high), 0, text);
      });
    } else if (key == QLatin1String("Red Eye")) {
      RedEyeCommand();
    } else if (key == QLatin1String("Crop")) {
      CropCommand();
    } else if (key == QLatin1String("Touch Up")) {
      PushWindows(false);
      ui::MsgBox(QStringList{"Touch-Up: This filter blends pixels from one area of the image over pixels in another area "
                             "of the image.",
                             "Brush size and opacity can be changed in the settings.", "",
                             "1. Place the cursor over the pixels to be copied.",
                             "2. Press and hold the Ctrl key. A yellow cross cursor and reference square and will appear.",
                             "3. While holding the Ctrl key, move the cursor to the area the pixels will be copied.",
                             "4. Click and hold the left mouse button.",
                             "5. As the mouse is moved, pixels from the reference square will be copied to the cursor area.",
                             "6. Release the mouse to stop the copy.", "7. Release the Ctrl key to stop the operation."}
                     .join("\r\n"),
                 ui::Buttons::OK, ui::Icon::Information);
      PushWindows(true);
    } else if (key == QLatin1String("Save")) {
      SaveCommand();
    } else if (key == QLatin1String("SaveAs")) {
      SaveAsCommand();
    } else if (key == QLatin1String("Undo")) {
      UndoCommand();
    } else if (key == QLatin1String("Revert")) {
      RevertCommand();
    } else if (key == QLatin1String("Zoom Window")) {
      const bool show = !(frmZoom::Form() && frmZoom::Form()->isVisible());
      ShowZoomWindow(show);
      SetRegistry("Zoom", "On", show ? "True" : "False");
    } else if (key == QLatin1String("Histogram")) {
      ToggleHistogramWindow();
    } else if (key == QLatin1String("Tooltip")) {
      if (!BooleanOn("Tooltip", "On")) {
        SetRegistry("Tooltip", "On", "True");
      } else {
        if (SharedTooltip) SharedTooltip->Destroy();
        SetRegistry("Tooltip", "On", "False");
      }
    } else if (key == QLatin1String("Settings")) {
      // The edit settings dialog is shown here, modal, between the two pushes; activation then
      // reads the settings again.
      PushWindows(false);
      frmEditSettings::Entry(this);
      PushWindows(true);
    }
  });
}

void frmEdit::RunFilter(const std::function<void()>& filter) {
  ImgXEdit->SetProgressEvents(true);
  // From here on errors are ignored: a filter that fails changes nothing and shows nothing, but
  // for a shortage of memory (asked before the new picture is taken), which the user is told of:
  // a click that silently did nothing would leave them guessing.
  std::exception_ptr failure;
  try {
    filter();
  } catch (...) {
    failure = std::current_exception();
  }
  EndProgress();
  if (CancelRequested) {
    // A filter cancelled without an error has left its step: it goes again.
    if (!failure) IgnoreErrors([&] { ImgXEdit->UndoLast(); });
    return;
  }
  if (failure) IgnoreErrors([&] { TellShortage(failure); });
  IgnoreErrors([&] { UpdateUndoList(); });
}

bool frmEdit::TellShortage(const std::exception_ptr& failure) {
  if (!failure || !imaging::IsMemoryFailure(DescriptionOf(failure))) return false;
  const QString path = ImgXEdit->IsEmpty() ? QString() : ImgXEdit->ImageInfo().SourceFilePath();
  PushWindows(false);
  ui::MsgBox((path.isEmpty() ? QStringLiteral("The picture") : os::ShownName(path)) +
                 QStringLiteral(" is too large for the memory available."),
             ui::Buttons::OK, ui::Icon::Exclamation);
  PushWindows(true);
  return true;
}

void frmEdit::UndoCommand() {
  // A step kept on disk may not be back in memory yet: the undo then waits for it with the
  // progress window up, and its Cancel leaves the step in the history.
  ImgXEdit->SetProgressEvents(true);
  try {
    ImgXEdit->UndoLast();
  } catch (const imaging::ImagingError& e) {
    EndProgress();
    if (e.Description() == QLatin1String(imaging::kCancelled)) return;
    // A step on disk without room to read it back stays in the history.
    if (TellShortage(std::current_exception())) return;
    throw;
  }
  EndProgress();
  UpdateUndoList();
}

void frmEdit::CropCommand() {
  imaging::ImageView* v = ImgXEdit;
  const int W = v->ImageInfo().ImageWidth(), H = v->ImageInfo().ImageHeight();
  const int L = v->SelectionLeft(), Tp = v->SelectionTop(), Wd = v->SelectionWidth(), Ht = v->SelectionHeight();
  struct Disable {
    frmEdit* f;
    ~Disable() {
      f->tolTop->Button("Crop")->SetEnabled(false);
      f->tolTop->Button("Red Eye")->SetEnabled(false);
    }
  } disable{this};
  // One pixel beyond the right or bottom edge is accepted; the crop cuts it at the edge.
  if (v->SelectionVisible() && Wd > 0 && Ht > 0 && L >= 0 && Tp >= 0 && L + Wd <= W + 1 && Tp + Ht <= H + 1) {
    lCropLeft = L, lCropTop = Tp, lCropWidth = Wd, lCropHeight = Ht;
    // The rows are copied on workers, as a filter works, while the progress window lets events
    // run; its Cancel, or a shortage of memory (which the user is told of), leaves the picture
    // and the selection as they were. Any other failure is reported by the dispatcher.
    v->SetProgressEvents(true);
    std::exception_ptr failure;
    try {
      v->Geometry().CropImage(L, Tp, Wd, Ht, QString());
    } catch (...) {
      failure = std::current_exception();
    }
    EndProgress();
    if (failure) {
      if (CancelRequested || TellShortage(failure)) return;
      std::rethrow_exception(failure);
    }
    UpdateUndoList();
    v->SetSelectionVisible(false);
  } else {
    v->update();
    ui::Ui().Beep();
  }
}

void frmEdit::RedEyeCommand() {
  imaging::ImageView* v = ImgXEdit;
  const int W = v->ImageInfo().ImageWidth(), H = v->ImageInfo().ImageHeight();
  const int L = v->SelectionLeft(), Tp = v->SelectionTop(), Wd = v->SelectionWidth(), Ht = v->SelectionHeight();
  if (!(v->SelectionVisible() && Wd > 0 && Ht > 0 && L >= 0 && Tp >= 0 && L + Wd <= W && Tp + Ht <= H)) {
    v->update();
    ui::Ui().Beep();
    return;
  }
  const QString text = tolTop->Button("Red Eye")->ToolTipText();
  RunFilter([&] {
    const int saturation = int(LongSetting("Red Eye", "Saturation", 50));
    const int range = int(LongSetting("Red Eye", "Color Range", 50));
    v->Filters().ApplyRedEye(L, Tp, L + Wd, Tp + Ht, saturation, range, text);
  });
}

void frmEdit::UpdateUndoList() {
  Guard("frmEdit.UpdateUndoList", [&] {
    imaging::ImageView* v = ImgXEdit;
    const int count = v->UndoCount();
    ui::ToolbarButton* undo = tolTop->Button("Undo");
    const bool changes = count >= 1 || bTouchUpUnsaved;
    if (count < 1) {
      undo->SetToolTipText("Undo");
      undo->SetEnabled(false);
    } else {
      undo->SetToolTipText("Undo " + v->UndoText(0));
      undo->SetEnabled(true);
    }
    for (const char* k : {"Save", "SaveAs", "Revert"}) tolTop->Button(k)->SetEnabled(changes);
    // Lossless: crops alone since the load, also those that have left the history, and a picture
    // from a file.
    bool lossless = !bTouchUpUnsaved && !v->CurrentImage().EditedBeyondCrops() &&
                    !v->ImageInfo().SourceFileName().isEmpty();
    for (int i = 0; lossless && i < count; ++i) lossless = v->UndoText(i).toLower().contains("crop");
    bLossless = lossless;
    SetSaveTooltips();
  });
}

void frmEdit::RevertCommand() {
  PushWindows(false);
  const ui::Answer a = ui::MsgBox("Are you sure you want to revert the image to last save?", ui::Buttons::OKCancel,
                                  ui::Icon::Question);
  PushWindows(true);
  if (a != ui::Answer::OK) return;
  const QString path = CurrentDirectory + ImgXEdit->ImageInfo().SourceFileName();
  // A file that has gone keeps the edits where they are (ValidImage has said why).
  if (!modViews::ValidImage(path, false)) return;
  // The file's picture comes in beside the edited one, which goes only once the file is read: a
  // load without room for it would leave the editor empty. The edits and the history then stay
  // as they are, and the user hears why.
  try {
    int w = 0, h = 0, kind = 0;
    ImgXEdit->Utilities().GetImageInfo(path, w, h, kind);
    imaging::NeedMemory(int64_t(w) * h * 4);
  } catch (...) {
    if (TellShortage(std::current_exception())) return;
  }
  ImgXEdit->SetUndoLevels(0);
  ImgXEdit->SetUndoLevels(30);
  for (const char* k : {"Undo", "Save", "SaveAs", "Revert"}) tolTop->Button(k)->SetEnabled(false);
  bTouchUpUnsaved = false;
  bLossless = false;
  SetSaveTooltips();
  ReadBack(path);
}

void frmEdit::ReadBack(const QString& path) {
  // Decoded on a worker while events run; nothing cancels it (a close waits for it).
  JobRunning job(jobRunning_, tolTop);
  EventStep step;
  const pipeline::WhileWaiting waiting = step.Waiting();
  ImgXEdit->Loader().LoadFileWhileWaiting(path, 1, imaging::kNoUndo, [&waiting] {
    (void)waiting();
    return true;
  });
}

void frmEdit::SaveAndReadBack(const QString& path, const std::function<bool()>& write) {
  // Whatever way the save ends, its window goes with it.
  struct End {
    frmEdit* f;
    ~End() {
      f->saveStage_ = SaveStage::None;
      f->EndProgress();
    }
  } end{this};
  saveStage_ = SaveStage::Writing;
  if (!write() || !modViews::ValidImage(path, false)) return;
  saveStage_ = SaveStage::ReadingBack;
  ImgXEdit->SetProgressEvents(true);
  ReadBack(path);
}

bool frmEdit::SaveFile(const QString& sSavePath, int lCompression, const QString& sNewDirectory) {
  bool readOnly = false;
  if (!Guard("frmEdit.SaveFile", [&] { readOnly = !modFile::ClearReadAttr(sSavePath); })) return false;
  if (readOnly) {
    PushWindows(false);
    ui::MsgBox("Save failed.\r\nNot able to clear Read-Only attribute.", ui::Buttons::OK, ui::Icon::Exclamation);
    PushWindows(true);
    return false;
  }
  // A damaged file replaced by the picture as shown loses for good what could not be read: that
  // needs the user's word (a crop from such a file is refused by the cut itself).
  const QString damage = bLossless ? QString() : DamageOfFile(ImgXEdit->CurrentImage(), sSavePath);
  if (!damage.isEmpty()) {
    PushWindows(false);
    ui::MessageRequest m;
    m.text = os::ShownName(sSavePath) + QStringLiteral("\r\nThe picture is damaged: ") + damage +
             QStringLiteral(".\r\nSaving replaces it with the picture as shown, and what could not be read is lost "
                            "for good. Use Save As to keep the original.\r\n\r\nReplace it anyway?");
    m.title = AppTitle();
    m.buttons = ui::Buttons::YesNo;
    m.icon = ui::Icon::Exclamation;
    m.defaultButton = 2;
    const bool replace = ui::Ui().Message(m) == ui::Answer::Yes;
    PushWindows(true);
    if (!replace) return false;
  }
  // A flag left set (by the entry, or a cancel before) must not cancel the write.
  CancelRequested = false;
  std::exception_ptr failure;
  // The cut and the encoding run on workers while events run; a close asked meanwhile waits for
  // the file to be written, and no command starts until the save has ended.
  std::optional<JobRunning> job(std::in_place, jobRunning_, tolTop);
  {
    try {
      imaging::ImageView* v = ImgXEdit;
      v->SetProgressEvents(true);
      if (bLossless) {
        const imaging::ImageObject& image = v->CurrentImage();
        // The cut is made from the file on disk: it must still be the file the picture came from.
        if (image.SourceChangedOnDisk())
          throw imaging::ImagingError(QStringLiteral("The file has changed since it was loaded"));
        const QRect cut = image.SourceCrop();
        const QString source = CurrentDirectory + v->ImageInfo().SourceFileName();
        const imaging::Utilities& utilities = v->Utilities();
        // The cut raises no progress of its own; a save command's window shows meanwhile all the
        // same, so that the editor never waits greyed without it.
        if (saveStage_ == SaveStage::Writing && bActivated && !progressOpen_) OpenSaveProgress();
        OnWorker([&utilities, source, sSavePath, cut] {
          utilities.LosslessCrop(source, sSavePath, cut.x(), cut.y(), cut.width(), cut.height(), 0, 0, true);
          return true;
        });
      } else {
        v->SetJpegQuality(100 - lCompression);
        v->SetSaveOptions(0x3FFF);
        EventStep step;
        const pipeline::WhileWaiting waiting = step.Waiting();
        v->Saver().WriteJpegWhileWaiting(sSavePath, waiting, true);
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // A save command's window stays for the read-back that follows a write that succeeded.
  if (failure || saveStage_ != SaveStage::Writing) EndProgress();
  if (failure) {
    job.reset();
    PushWindows(false);
    ui::MsgBox("Save failed.\r\n" + DescriptionOf(failure) + ".", ui::Buttons::OK, ui::Icon::Exclamation);
    PushWindows(true);
    return false;
  }
  IgnoreErrors([&] {
    ImgXEdit->SetUndoLevels(0);
    ImgXEdit->SetUndoLevels(30);
  });
  IgnoreErrors([&] {
    for (const char* k : {"Undo", "Save", "SaveAs", "Revert"}) tolTop->Button(k)->SetEnabled(false);
    tolTop->Button("Undo")->SetToolTipText("Undo");
    tolTop->Button("Save")->SetToolTipText("Save");
  });
  bTouchUpUnsaved = false;
  bSaved = true;
  CurrentDirectory = sNewDirectory;
  if (frmLumora::Loaded()) {
    // The end of the write (its progress window gone, the history let go) and the main window's
    // new list each take a moment of this thread: events run between the two.
    EventStep().Step(true);
    IgnoreErrors([&] { modViews::RefreshDirectory(false, false); });
    IgnoreErrors([&] { modViews::SelectOnlyFile(sSavePath); });
  }
  return true;
}

void frmEdit::SaveCommand() {
  PushWindows(false);
  ui::Answer a = ui::Answer::OK;
  if (GetRegistry("Save", "Confirm", 1, "BinaryInteger").toInt() == 1) {
    a = ui::MsgBox(tolTop->Button("Save")->ToolTipText() + " file \r\n" +
                       os::ShownName(ImgXEdit->ImageInfo().SourceFilePath()) + "?",
                   ui::Buttons::OKCancel, ui::Icon::Question);
  }
  if (a == ui::Answer::OK) {
    const QString path = CurrentDirectory + ImgXEdit->ImageInfo().SourceFileName();
    SaveAndReadBack(path, [&] {
      return SaveFile(path, int(LongSetting("Save", "Save Compression", 25)), CurrentDirectory);
    });
    if (BooleanOn("Tooltip", "On") && SharedTooltip) SharedTooltip->Destroy();
  }
  PushWindows(true);
}

void frmEdit::SaveAsCommand() {
  PushWindows(false);
  // Errors are passed over here: a step that fails is skipped.
  QString chosen;
  IgnoreErrors([&] {
    ui::FileRequest r;
    r.save = true;
    r.caption = AppTitle() + " - " + tolTop->Button("SaveAs")->ToolTipText();
    const QString name = ImgXEdit->ImageInfo().SourceFileName();
    r.fileName = name.contains('.') ? modFile::StripFileNameExt(name) : name;
    r.filter = QStringLiteral("Joint Photographic Experts Group (*.jpg)|*.jpg");
    r.initialDir = CurrentDirectory;
    r.overwritePrompt = true;
    // The suffix is added before the overwrite question, so that it names the file written.
    r.defaultSuffix = QStringLiteral("jpg");
    const QStringList files = ui::Ui().File(r);
    if (!files.isEmpty()) chosen = files.first();
  });
  if (!chosen.isEmpty()) {
    IgnoreErrors([&] {
      SaveAndReadBack(chosen, [&] {
        bool saved = false;
        IgnoreErrors([&] {
          const QString dir = modFile::QualifyPath(chosen.left(chosen.lastIndexOf('/')));
          saved = SaveFile(chosen, int(LongSetting("Save", "SaveAs Compression", 25)), dir);
        });
        return saved;
      });
    });
    IgnoreErrors([&] {
      if (BooleanOn("Tooltip", "On") && SharedTooltip) SharedTooltip->Destroy();
    });
  }
  PushWindows(true);
}

bool frmEdit::Form_QueryUnload() {
  bool keepOpen = false;
  Guard("frmEdit.Form_QueryUnload", [&] {
    if (GetRegistry("Save", "Exit Confirm", 1, "BinaryInteger").toInt() != 1) return;
    if (tolTop->Count() < 22 || !tolTop->Button("Save")->Enabled()) return;
    const QString question = tolTop->Button("Save")->ToolTipText() + " file \r\n" +
                             os::ShownName(ImgXEdit->ImageInfo().SourceFilePath()) + "?";
    PushWindows(false);
    ui::MessageRequest m;
    m.text = question;
    m.title = AppTitle();
    m.buttons = ui::Buttons::YesNoCancel;
    m.icon = ui::Icon::Question;
    m.defaultButton = 2;
    const ui::Answer a = ui::Ui().Message(m);
    if (a == ui::Answer::Yes) {
      // A save that fails keeps the window open with the edits: its warning has said why.
      if (!SaveFile(CurrentDirectory + ImgXEdit->ImageInfo().SourceFileName(),
                    int(LongSetting("Save", "Save Compression", 25)), CurrentDirectory)) {
        keepOpen = true;
        PushWindows(true);
      }
    } else if (a == ui::Answer::Cancel) {
      keepOpen = true;
      PushWindows(true);
    }
  });
  return !keepOpen;
}

void frmEdit::Form_Unload() {
  bActivated = false;
  if (frmTransparent::IsLoaded()) frmTransparent::Form()->hide();
  frmZoom::Unload();
  if (frmHistogram::IsLoaded()) frmHistogram::Unload();
  if (progressOpen_) frmProgress::Unload();
  CancelRequested = false;
  if (bSaved && frmLumora::Loaded()) modViews::RefreshDirectory(true, false);
}

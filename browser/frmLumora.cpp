#include "browser/frmLumora.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "browser/ToolbarPictures.h"
#include "browser/modViews.h"
#include "exiflist/frmList.h"
#include "printing/frmPrintImages.h"
#include "publish/frmPublish.h"
#include "rename/frmRename.h"
#include "settings/frmFavoriteDirectories.h"
#include "settings/frmLumoraSettings.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmSlideShow.h"
#include "platform/imaging/ImageView.h"
#include "platform/os/FileName.h"
#include "platform/os/OsService.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/UiService.h"
#include "shell/Command.h"
#include "shell/IgnoreErrors.h"
#include "shell/RuntimeError.h"
#include "shell/UnloadQuery.h"
#include "shell/clsMousePointer.h"
#include "shell/frmAbout.h"
#include "shell/frmError.h"
#include "shell/modFile.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {

// The one main window; held weakly, as every window a global names.
QPointer<frmLumora> g_form;
std::function<void()> g_endProgram;

// A number as the settings give it back, written without a leading blank: a whole number
// without decimals.
QString NumberText(double value) {
  if (value == double(qint64(value))) return QString::number(qint64(value));
  return QString::number(value, 'g', 15);
}

// The keys that stop a running load when pressed and show the list's new selection when
// released: navigation keys, digits, letters and the keypad's digits.
bool InCancelSet(int k) {
  return (k >= ui::vbKeyPageUp && k <= ui::vbKeyDown) || (k >= ui::vbKey0 && k <= ui::vbKey9) ||
         (k >= ui::vbKeyA && k <= ui::vbKeyZ) || (k >= ui::vbKeyNumpad0 && k <= ui::vbKeyNumpad9);
}

}  // namespace

// ==============================================================================================
// Loading and unloading

frmLumora* frmLumora::Form() {
  if (!g_form) {
    g_form = new frmLumora;
    g_form->Form_Load();
  }
  return g_form;
}

frmLumora* frmLumora::Loaded() { return g_form; }

void frmLumora::Unload() {
  if (g_form) g_form->close();
}

void frmLumora::SetEndProgram(std::function<void()> end) { g_endProgram = std::move(end); }

frmLumora::frmLumora() {
  setObjectName(QStringLiteral("frmLumora"));
  setWindowTitle(AppTitle());
  BuildControls();
  BuildMenus();
  ConnectViewEvents();
  MainForm = this;
  // Its close ends the program with every window: it waits for a job of any window, so that no
  // window is asked its question, saved or unloaded in the middle of one.
  ui::SetProgramWindow(this);
  StatusTextHandler = [](const QString& text) {
    if (g_form) g_form->SetStatus(text);
  };
  // Key preview: every key of the window's controls is seen here before the control gets it.
  qApp->installEventFilter(this);
}

frmLumora::~frmLumora() {
  qApp->removeEventFilter(this);
  if (MainForm == this) MainForm = nullptr;
  if (g_form == this) {
    g_form = nullptr;
    StatusTextHandler = nullptr;
  }
}

void frmLumora::BuildControls() {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ui::FromOleColor(ui::SysColorAppWorkspace));
  setPalette(pal);
  setAutoFillBackground(true);

  imlTop = ToolbarPictures::Make();
  tolTop = new ui::Toolbar(this);
  tolTop->setObjectName(QStringLiteral("tolTop"));
  tolTop->setMinimumHeight(ui::TwipsToPixelsY(630) - 8);
  addToolBar(Qt::TopToolBarArea, tolTop);
  connect(tolTop, &ui::Toolbar::ButtonClick, this, [this](ui::ToolbarButton* b) { tolTop_ButtonClick(b); });

  staStatus = new ui::StatusBar(this);
  staStatus->setObjectName(QStringLiteral("staStatus"));
  setStatusBar(staStatus);

  ActiveSizerMain = new ui::ActiveSizer(this);
  ActiveSizerMain->setObjectName(QStringLiteral("ActiveSizerMain"));
  ActiveSizerMain->setOpaqueResize(false);  // the views are laid out once, when the drag ends
  setCentralWidget(ActiveSizerMain);

  lstFiles = new ui::ListBox;
  lstFiles->setObjectName(QStringLiteral("lstFiles"));
  QPalette lp = lstFiles->palette();
  lp.setColor(QPalette::Base, ui::FromOleColor(ui::SysColorButtonFace));
  lstFiles->setPalette(lp);
  ActiveSizerMain->addWidget(lstFiles);

  ActiveSizerRight = new ui::ActiveSizerStack;
  ActiveSizerRight->setObjectName(QStringLiteral("ActiveSizerRight"));
  ActiveSizerMain->addWidget(ActiveSizerRight);
  // About a third for the list and two thirds for the view; a resized window gives or takes
  // its room from the view.
  ActiveSizerMain->setStretchFactor(0, 0);
  ActiveSizerMain->setStretchFactor(1, 1);
  ActiveSizerMain->SetSplitterLayout(QStringLiteral("%1,%2").arg(ui::TwipsToPixelsX(3058)).arg(ui::TwipsToPixelsX(6403)));

  vsvThumbs = new QScrollArea(ActiveSizerRight);
  vsvThumbs->setObjectName(QStringLiteral("vsvThumbs"));
  vsvThumbs->setFrameShape(QFrame::NoFrame);
  vsvThumbs->setWidget(new QWidget);
  vsvThumbs->widget()->setObjectName(QStringLiteral("vsvThumbsArea"));
  vsvThumbs->hide();
  imgXThumbnail.append(new imaging::ImageView(vsvThumbs->widget()));
  imgXThumbnail[0]->setObjectName(QStringLiteral("imgXThumbnail0"));
  imgXThumbnail[0]->setGeometry(ui::TwipsRect(120, 120, 615, 615));
  imgXThumbnail[0]->hide();

  picMain = new QWidget(ActiveSizerRight);
  picMain->setObjectName(QStringLiteral("picMain"));
  picMain->setAutoFillBackground(true);
  picMain->hide();
  ImgXMain = new imaging::ImageView(picMain);
  ImgXMain->setObjectName(QStringLiteral("ImgXMain"));
  ImgXMain->setGeometry(ui::TwipsRect(120, 120, 615, 615));

  connect(ActiveSizerMain, &ui::ActiveSizer::AfterSizeChildren, this, [this] { ActiveSizerMain_AfterSizeChildren(); });
  connect(lstFiles, &ui::ListBox::MouseDown, this, [this](int) { lstFiles_MouseDown(); });
  connect(lstFiles, &ui::ListBox::MouseUp, this, [this](int) { lstFiles_MouseUp(); });

  filFiles.Pattern = QStringLiteral("*.jpg");
}

QAction* frmLumora::AddItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut, Handler handler,
                            bool enabled) {
  QAction* a = menu->addAction(caption);
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  a->setEnabled(enabled);
  if (handler) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  return a;
}

void frmLumora::BuildMenus() {
  QMenuBar* bar = menuBar();

  mnuFileRoot = bar->addMenu(QStringLiteral("&File"));
  mnuOpenDir = AddItem(mnuFileRoot, "Open...", QKeySequence(Qt::CTRL | Qt::Key_O), &frmLumora::mnuOpenDir_Click);
  mnuFileRoot->addSeparator();
  mnuRefreshDir = AddItem(mnuFileRoot, "Refresh", QKeySequence(Qt::Key_F5), &frmLumora::mnuRefreshDir_Click);
  mnuSelectAll =
      AddItem(mnuFileRoot, "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), &frmLumora::mnuSelectAll_Click, false);
  mnuFileRoot->addSeparator();
  mnuMove = AddItem(mnuFileRoot, "Move...", QKeySequence(Qt::CTRL | Qt::Key_X), &frmLumora::mnuMove_Click, false);
  mnuCopy = AddItem(mnuFileRoot, "Copy...", QKeySequence(Qt::CTRL | Qt::Key_C), &frmLumora::mnuCopy_Click, false);
  mnuFileRoot->addSeparator();
  mnuDelete = AddItem(mnuFileRoot, "Delete...", QKeySequence(Qt::Key_Delete), &frmLumora::mnuDelete_Click, false);
  mnuFileRoot->addSeparator();
  mnuRename =
      AddItem(mnuFileRoot, "Rename...", QKeySequence(Qt::CTRL | Qt::Key_N), &frmLumora::mnuRename_Click, false);
  mnuFileRoot->addSeparator();
  mnuPublish =
      AddItem(mnuFileRoot, "Publish...", QKeySequence(Qt::CTRL | Qt::Key_Q), &frmLumora::mnuPublish_Click, false);
  mnuPrint = AddItem(mnuFileRoot, "Print...", QKeySequence(Qt::CTRL | Qt::Key_P), &frmLumora::mnuPrint_Click, false);
  mnuFileRoot->addSeparator();
  mnuFileExit = AddItem(mnuFileRoot, "E&xit", QKeySequence(Qt::Key_F12), &frmLumora::mnuFileExit_Click);

  mnuFavoritesRoot = bar->addMenu(QStringLiteral("F&avorites"));
  mnuAddCurrentDirectory = AddItem(mnuFavoritesRoot, "Add Current Directory", QKeySequence(Qt::CTRL | Qt::Key_F),
                                   &frmLumora::mnuAddCurrentDirectory_Click);
  mnuManage = AddItem(mnuFavoritesRoot, "Manage...", QKeySequence(Qt::CTRL | Qt::Key_G), &frmLumora::mnuManage_Click);
  mnuFavorites.clear();
  mnuFavorites.append(mnuFavoritesRoot->addSeparator());

  mnuImageRoot = bar->addMenu(QStringLiteral("&Image"));
  mnuEdit = AddItem(mnuImageRoot, "Edit", QKeySequence(Qt::CTRL | Qt::Key_E), &frmLumora::mnuEdit_Click, false);
  mnuImageRoot->addSeparator();
  mnuRotateLeft = AddItem(mnuImageRoot, "Rotate Left (Lossless)", QKeySequence(Qt::CTRL | Qt::Key_L),
                          &frmLumora::mnuRotateLeft_Click, false);
  mnuRotateRight = AddItem(mnuImageRoot, "Rotate Right (Lossless)", QKeySequence(Qt::CTRL | Qt::Key_R),
                           &frmLumora::mnuRotateRight_Click, false);

  mnuViewRoot = bar->addMenu(QStringLiteral("&View"));
  mnuList = AddItem(mnuViewRoot, "List", QKeySequence(Qt::Key_F8), &frmLumora::mnuList_Click, false);
  mnuViewRoot->addSeparator();
  mnuSlideShow = AddItem(mnuViewRoot, "Slide Show", QKeySequence(Qt::Key_F9), &frmLumora::mnuSlideShow_Click, false);

  mnuExtrasRoot = bar->addMenu(QStringLiteral("&Extras"));
  mnuWallpaper = AddItem(mnuExtrasRoot, "Wallpaper Desktop", QKeySequence(Qt::CTRL | Qt::Key_W),
                         &frmLumora::mnuWallpaper_Click, false);

  mnuOptionsRoot = bar->addMenu(QStringLiteral("&Options"));
  mnuLumoraSettings = AddItem(mnuOptionsRoot, "Lumora Settings...", QKeySequence(Qt::Key_F2),
                              &frmLumora::mnuLumoraSettings_Click);

  mnuHelpRoot = bar->addMenu(QStringLiteral("&Help"));
  mnuContents = AddItem(mnuHelpRoot, "Contents...", QKeySequence(Qt::Key_F1), &frmLumora::mnuContents_Click);
  mnuHelpRoot->addSeparator();
  mnuVersion = AddItem(mnuHelpRoot, "&About " + AppTitle() + "...", QKeySequence(Qt::CTRL | Qt::Key_F1),
                       &frmLumora::mnuVersion_Click);

  // The pop-up menu of the image view; it never shows in the menu bar.
  mnuPopUpImage = new QMenu(QStringLiteral("PopUpImage"), this);
  mnuPopUpFullScreen = AddItem(mnuPopUpImage, "Full Screen", {}, &frmLumora::mnuPopUpFullScreen_Click);
  mnuPopUpImage->addSeparator();
  mnuPopUpImageNormal = AddItem(mnuPopUpImage, "Normal (1:1)", {}, &frmLumora::mnuPopUpImageNormal_Click);
  mnuPopUpImageFit = AddItem(mnuPopUpImage, "Fit", {}, &frmLumora::mnuPopUpImageFit_Click);
  mnuPopUpImage->addSeparator();
  mnuPopUpImageZoom = AddItem(mnuPopUpImage, "Zoom", {}, &frmLumora::mnuPopUpImageZoom_Click);
  mnuPopUpImagePan = AddItem(mnuPopUpImage, "Pan", {}, &frmLumora::mnuPopUpImagePan_Click);
  mnuPopUpImageMagnifier = AddItem(mnuPopUpImage, "Magnifier", {}, &frmLumora::mnuPopUpImageMagnifier_Click);
  for (QAction* a : {mnuPopUpImageZoom, mnuPopUpImagePan, mnuPopUpImageMagnifier}) a->setCheckable(true);
}

QAction* frmLumora::LoadFavoritesItem(const QString& caption) {
  // A folder name may hold "&": doubled, it shows as itself instead of marking a shortcut key.
  QAction* a = mnuFavoritesRoot->addAction(os::ShownName(caption).replace('&', "&&"));
  a->setData(caption);
  mnuFavorites.append(a);
  connect(a, &QAction::triggered, this, [this, a] {
    int index = int(mnuFavorites.indexOf(a));
    if (index > 0) mnuFavorites_Click(index);
  });
  return a;
}

QString frmLumora::FavoriteCaption(int Index) const { return mnuFavorites[Index]->data().toString(); }

imaging::ImageView* frmLumora::LoadThumbnail(int Index) {
  if (Index < 1) RaiseError(errInvalidCall);
  if (Index < imgXThumbnail.size() && imgXThumbnail[Index]) return imgXThumbnail[Index];
  imaging::ImageView* t = imgXThumbnail[0];
  auto* v = new imaging::ImageView(t->parentWidget());
  v->setObjectName(QStringLiteral("imgXThumbnail%1").arg(Index));
  v->setGeometry(t->geometry());
  v->SetBorderStyle(t->BorderStyle());
  v->SetBackColor(t->BackColor());
  v->SetBorderWidth(t->BorderWidth());
  v->SetBorderColor(t->BorderColor());
  for (char letter = 'A'; letter <= 'G'; ++letter) v->SetDisplayOption(letter, t->DisplayOption(letter));
  v->SetAutoZoom(t->AutoZoom());
  v->SetCenterImage(t->CenterImage());
  v->setFocusPolicy(t->focusPolicy());
  v->SetProgressEvents(t->ProgressEvents());
  v->SetUndoLevels(t->UndoLevels());
  v->SetMouseTool(t->MouseTool());
  v->hide();
  if (imgXThumbnail.size() <= Index) imgXThumbnail.resize(Index + 1, nullptr);
  imgXThumbnail[Index] = v;
  return v;
}

void frmLumora::UnloadThumbnail(int Index) {
  if (Index < 1 || Index >= imgXThumbnail.size() || !imgXThumbnail[Index]) RaiseError(errInvalidCall);
  imaging::ImageView* v = imgXThumbnail[Index];
  imgXThumbnail[Index] = nullptr;
  while (imgXThumbnail.size() > 1 && !imgXThumbnail.last()) imgXThumbnail.removeLast();
  v->Dismiss();
}

// ==============================================================================================
// Placement

double frmLumora::LeftTwips() const { return ui::FrameLeftTwips(*this); }
double frmLumora::TopTwips() const { return ui::FrameTopTwips(*this); }
double frmLumora::WidthTwips() const { return ui::FrameWidthTwips(*this); }
double frmLumora::HeightTwips() const { return ui::FrameHeightTwips(*this); }
double frmLumora::ScaleWidthTwips() const { return ui::ClientWidthTwips(*this); }
double frmLumora::ScaleHeightTwips() const { return ui::ClientHeightTwips(*this); }

void frmLumora::MoveTwips(double left, double top, double width, double height) {
  ui::MoveFrameTwips(*this, left, top, width, height);
}

int frmLumora::WindowState() const { return ui::WindowStateCode(*this); }

void frmLumora::SetWindowState(int state) { ui::SetWindowStateCode(*this, state); }

void frmLumora::SetStatus(const QString& text) {
  staStatus->SetPanelText(QStringLiteral("Status"), text);
}

void frmLumora::FocusList() {
  if (lstFiles->isEnabled() && lstFiles->isVisibleTo(this)) lstFiles->setFocus(Qt::OtherFocusReason);
}

// ==============================================================================================
// Qt events to the window's handlers

bool frmLumora::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) {
    bool r = QMainWindow::event(e);
    Form_Activate();
    return r;
  }
  return QMainWindow::event(e);
}

bool frmLumora::eventFilter(QObject* watched, QEvent* e) {
  // A second close while the windows' questions are up is held off before it reaches the native
  // window: Qt takes a close within a close for accepted there and would destroy the native
  // window of a window whose close the answers may still abandon.
  if (asking_ && e->type() == QEvent::Close && (watched == this || watched == static_cast<QObject*>(windowHandle()))) {
    e->ignore();
    return true;
  }
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    // A key the focused control does not take travels on to its parents as the same event;
    // the window sees it once, at the first control.
    static QEvent* lastEvent = nullptr;
    static QEvent::Type lastType = QEvent::None;
    static QPointer<QWidget> lastReceiver;
    bool propagated = e == lastEvent && e->type() == lastType && lastReceiver && w != lastReceiver &&
                      w->isAncestorOf(lastReceiver);
    lastEvent = e;
    lastType = e->type();
    lastReceiver = w;
    if (!propagated && w->window() == this && isEnabled()) {
      auto* k = static_cast<QKeyEvent*>(e);
      const QPointer<QWidget> receiver = w;
      int code = VirtualKeyCode(k);
      if (e->type() == QEvent::KeyPress) Form_KeyDown(code);
      else if (!k->isAutoRepeat()) Form_KeyUp(code);  // only the final release of a held key
      // A handler may have run a modal box whose own keys passed through here; this event still
      // travels on to the parents afterwards and must be known there as the one already seen.
      lastEvent = e;
      lastType = e->type();
      lastReceiver = receiver;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void frmLumora::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  Form_Resize();
}

void frmLumora::focusInEvent(QFocusEvent* e) {
  QMainWindow::focusInEvent(e);
  Form_GotFocus();
}

void frmLumora::closeEvent(QCloseEvent* e) {
  if (unloading_) {
    e->accept();
    return;
  }
  // Every way of closing the window comes here (the close box, Alt+F4, the window manager, F12
  // and File > Exit through Unload). The program ends with every window, so every window's own
  // question comes first (the editor's: save the edited picture?), and a window kept open
  // abandons the close: the program, every window and the settings stay as they are. A close
  // that arrives while those questions are up is the same close (eventFilter): their answers
  // decide it. A close that comes while a job of any window runs (the editor's filter or save)
  // does not come here until that job has ended (ui::SetProgramWindow): the questions are about
  // what the jobs have left.
  asking_ = true;
  const bool agreed = UnloadQuery::AskAll(this);
  asking_ = false;
  if (!agreed) {
    e->ignore();
    return;
  }
  e->accept();
  unloading_ = true;
  Form_Unload();
}

int frmLumora::VirtualKeyCode(const QKeyEvent* k) {
  // The window takes a shifted digit's symbol ("!", "*" off the keypad) for no key at all, where
  // the edit control reports the digit beneath it: here a symbol neither cancels nor restarts a load.
  const int code = ui::VirtualKeyCode(k);
  if (ui::IsShiftedDigitSymbol(k->key()) && code >= '0' && code <= '9') return 0;
  return code;
}

// ==============================================================================================
// The window's own handlers

void frmLumora::Form_Load() {
  FormActivated = false;
  FormResizing = false;
  ListMouseDown = false;
  CtrlDown = false;
  ShiftDown = false;
  HighlightAtMouseDown = false;
}

void frmLumora::Form_Activate() {
  Guard("frmLumora.Form_Activate", [&] {
    QString d = NumberText(GetRegistry("SlideShow", "Delay", 2, "Long").toDouble());
    if (lstFiles->ListIndex() >= 0 && lstFiles->SelCount() > 1)
      tolTop->Button("SlideShow")->SetToolTipText("Slide Show Selected Thumbnail(s) (" + d + " sec)");
    else
      tolTop->Button("SlideShow")->SetToolTipText("Slide Show Selected File(s) (" + d + " sec)");
    QString p = NumberText(GetRegistry("Wallpaper", "Percent of Screen", 100, "Long").toDouble());
    tolTop->Button("Wallpaper")->SetToolTipText("Wallpaper Desktop (" + p + "%)");
    FormActivated = true;
    ui::SetScreenMousePointer(ui::vbDefault);
    CtrlDown = false;
    ShiftDown = false;
  });
}

void frmLumora::Form_GotFocus() { FocusList(); }

void frmLumora::Form_Resize() {
  Guard("frmLumora.Form_Resize", [&] {
    if (WindowState() == 1 || !FormActivated) return;
    FormResizing = true;
    if (WindowState() == 0) {
      SetRegistry("Main", "Width", double(float(WidthTwips())));
      SetRegistry("Main", "Height", double(float(HeightTwips())));
    }
  });
}

void frmLumora::ActiveSizerMain_AfterSizeChildren() {
  Guard("frmLumora.ActiveSizerMain_AfterSizeChildren", [&] {
    if (WindowState() == 1 || !FormActivated) return;
    if (!FormResizing) modViews::LoadJPGs(false, false);
    FormResizing = false;
    SetRegistry("Main", "Splitter", ActiveSizerMain->SplitterLayout());
  });
}

void frmLumora::Form_KeyDown(int KeyCode) {
  Guard("frmLumora.Form_KeyDown", [&] {
    if (KeyCode == ui::vbKeyControl) {
      CtrlDown = true;
    } else if (KeyCode == ui::vbKeyShift) {
      ShiftDown = true;
    } else if (KeyCode == ui::vbKeyEscape || InCancelSet(KeyCode)) {
      // A load that is running lets events run after each step and stops at its next test.
      CancelRequested = true;
    }
  });
}

void frmLumora::Form_KeyUp(int KeyCode) {
  clsMousePointer pointer;
  Guard("frmLumora.Form_KeyUp", [&] {
    if (!FormActivated || ListMouseDown) return;
    pointer.ArrowHourglass();
    if (KeyCode == ui::vbKeyControl) {
      CtrlDown = false;
      return;
    }
    if (KeyCode == ui::vbKeyShift) {
      ShiftDown = false;
      return;
    }
    if (InCancelSet(KeyCode)) modViews::LoadJPGs(true, true);
    FocusList();
  });
}

void frmLumora::Form_Unload() {
  Guard("frmLumora.Form_Unload", [&] {
    FormActivated = false;
    if (lstFiles->SelCount() > 0) SetRegistry("Main", "Last File", lstFiles->List(lstFiles->ListIndex()));
    int state = WindowState();
    SetRegistry("Main", "Window State", state);
    if (state == 0) {
      SetRegistry("Main", "Left", double(float(LeftTwips())));
      SetRegistry("Main", "Top", double(float(TopTwips())));
    }
    // Every other window, hidden ones included, from the last loaded down, each with its own
    // unload handling: the windows that asked, in the order they were asked, then the rest.
    // Held weakly: closing one window (the editor) takes the windows it owns with it.
    const QVector<QPointer<QWidget>> asked = UnloadQuery::Loaded();
    QVector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!asked.contains(w)) windows.append(w);
    windows += asked;
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
      QWidget* w = windows[i];
      if (!w || w == this || qobject_cast<QMenu*>(w) || w->objectName() == objectName()) continue;
      w->close();
    }
  });
  // The window is gone whatever happened above: end the program.
  if (g_form == this) {
    g_form = nullptr;
    StatusTextHandler = nullptr;
  }
  if (MainForm == this) MainForm = nullptr;
  hide();
  // Closed from inside one of its own handlers (a command that lets events run while the user
  // closes the window), the window must outlive that handler.
  ui::DestroyWhenIdle(this);
  if (g_endProgram) g_endProgram();
  else QCoreApplication::exit(0);
}

// ==============================================================================================
// The file list's mouse: a press stops a running load, the release shows the new selection.

void frmLumora::lstFiles_MouseDown() {
  Guard("frmLumora.lstFiles_MouseDown", [&] {
    ListMouseDown = true;
    CancelRequested = true;
  });
}

void frmLumora::lstFiles_MouseUp() {
  Command("frmLumora.lstFiles_MouseUp", BusyPointer::ArrowHourglass, [&] {
    ListMouseDown = false;
    modViews::LoadJPGs(true, true);
  });
}

// ==============================================================================================
// Command dispatch

frmLumora::Handler frmLumora::HandlerForKey(const QString& key) {
  static const struct {
    const char* key;
    Handler handler;
  } table[] = {
      {"OpenDir", &frmLumora::mnuOpenDir_Click},       {"Favorites", &frmLumora::mnuManage_Click},
      {"Move", &frmLumora::mnuMove_Click},             {"Delete", &frmLumora::mnuDelete_Click},
      {"Rename", &frmLumora::mnuRename_Click},         {"Publish", &frmLumora::mnuPublish_Click},
      {"Print", &frmLumora::mnuPrint_Click},           {"List", &frmLumora::mnuList_Click},
      {"SlideShow", &frmLumora::mnuSlideShow_Click},   {"Edit", &frmLumora::mnuEdit_Click},
      {"RotateRight", &frmLumora::mnuRotateRight_Click}, {"RotateLeft", &frmLumora::mnuRotateLeft_Click},
      {"Wallpaper", &frmLumora::mnuWallpaper_Click},   {"LumoraSettings", &frmLumora::mnuLumoraSettings_Click},
  };
  for (const auto& row : table)
    if (key == QLatin1String(row.key)) return row.handler;  // exact, case-sensitive
  return nullptr;
}

void frmLumora::tolTop_ButtonClick(ui::ToolbarButton* Button) {
  if (!FormActivated) return;
  Command("frmLumora.tolTop_ButtonClick", [&] {
    Handler h = HandlerForKey(Button->Key());
    if (h) (this->*h)();
  });
  // The list cannot take the focus while a window the command opened keeps this one disabled.
  FocusList();
}

void frmLumora::mnuOpenDir_Click() {
  Command("frmLumora.mnuOpenDir_Click", [&] {
    SetStatus("Open directory  ");
    QString result = modFile::DirBrowser(this, "Open: Select directory", CurrentDirectory, false);
    if (!result.isEmpty()) {
      CurrentDirectory = result;
      SetRegistry("Main", "Directory", CurrentDirectory);
      modViews::RefreshDirectory(true, false);
      SetStatus("Open directory complete  ");
    } else {
      SetStatus("Open directory cancelled  ");
    }
  });
}

void frmLumora::mnuRefreshDir_Click() {
  if (!FormActivated) return;
  Command("frmLumora.mnuRefreshDir_Click", [&] {
    SetStatus("Refresh started  ");
    modViews::RefreshDirectory(true, false);
    SetStatus("Refresh complete  ");
  });
}

void frmLumora::mnuSelectAll_Click() {
  Command("frmLumora.mnuSelectAll_Click", [&] {
    int n = lstFiles->ListCount();
    QVector<int> all(n);
    for (int i = 0; i < n; ++i) all[i] = i;
    lstFiles->SelectIndexes(all);
    modViews::LoadJPGs(true, true);
  });
}

void frmLumora::mnuFileExit_Click() {
  Command("frmLumora.mnuFileExit_Click", [&] {
    Unload();
  });
}

void frmLumora::mnuVersion_Click() {
  Command("frmLumora.mnuVersion_Click", [&] {
    frmAbout::Entry(false);
  });
}

void frmLumora::mnuContents_Click() {
  // No busy pointer, and no error window: any failure to start the help ends in the warning.
  QString path;
  bool started = false;
  try {
    path = modFile::QualifyPath(AppPath()) + "Help";
    // The help program hands the page to the desktop's opener and ends; when no browser could
    // take it (or the page is gone) it ends with a failure, which comes back here after the
    // start, and the user is told where the page is.
    const QString page = QDir::cleanPath(modFile::QualifyPath(AppPath()) + "../share/lumora/help/index.html");
    started = os::Os().StartWatchedProgram(path, {}, [page] {
      IgnoreErrors([&] {
        ui::MsgBox("Unable to open the help page in a web browser.\r\n\r\nThe help page is " + os::ShownName(page) + ".",
                   ui::Buttons::OK, ui::Icon::Exclamation);
      });
    });
  } catch (...) {
    started = false;
  }
  if (!started) ui::MsgBox("Unable to open " + os::ShownName(path), ui::Buttons::OK, ui::Icon::Exclamation);
}

// ==============================================================================================
// Tool windows: each writes its own status texts and keeps this window disabled while it is open.

void frmLumora::mnuManage_Click() {
  Command("frmLumora.mnuManage_Click", [&] {
    frmFavoriteDirectories::Entry();
  });
}

void frmLumora::mnuLumoraSettings_Click() {
  Command("frmLumora.mnuLumoraSettings_Click", [&] {
    if (frmLumoraSettings* form = frmLumoraSettings::Load()) form->show();
  });
}

void frmLumora::mnuEdit_Click() {
  Command("frmLumora.mnuEdit_Click", [&] {
    const QString path = CurrentDirectory + lstFiles->List(lstFiles->ListIndex());
    if (!modViews::ValidImage(path, false)) return;  // it has warned
    // The editor takes the shown image only when the whole file has been loaded into it;
    // otherwise (thumbnails, a reduced pre-load still showing, or a large photograph shown from a
    // reduced decode) it reads the file itself, so a reduced picture can never be saved over the
    // original.
    if (ImgXMain->IsEmpty() || !ImageLoaded || ImgXMain->CurrentImage().IsStandIn()) frmEdit::Entry(path, nullptr);
    else frmEdit::Entry(QString(), &ImgXMain->CurrentImage());
  });
}

void frmLumora::mnuRename_Click() {
  Command("frmLumora.mnuRename_Click", [&] {
    frmRename::Entry();
  });
}

void frmLumora::mnuPublish_Click() {
  Guard("frmLumora.mnuPublish_Click", [&] { frmPublish::Entry(); });
}

void frmLumora::mnuPrint_Click() {
  Guard("frmLumora.mnuPrint_Click", [&] { frmPrintImages::Entry(); });
}

void frmLumora::mnuList_Click() {
  Command("frmLumora.mnuList_Click", BusyPointer::ArrowHourglass, [&] {
    frmList::Entry();
  });
}

void frmLumora::mnuSlideShow_Click() {
  Command("frmLumora.mnuSlideShow_Click", [&] {
    SetStatus("Slide show started  ");
    frmSlideShow::ShowModal();  // returns when the slide show has unloaded
    SetStatus("Slide show complete  ");
  });
}

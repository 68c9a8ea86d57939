#pragma once
// The editor: one picture on the whole screen under a toolbar of 22 buttons. The filters
// (sharpen, gamma down and up, auto level, red eye), crop and undo work on the imaging view's
// picture with progress, cancel and a history of 30 steps; Save, Save As and the question on
// leaving write the picture back, losslessly when crops alone changed it. While it is open the
// main window is disabled. The mouse tools, the crop selection held to the stored proportion,
// the wheel zoom, the EXIF tooltip over the picture and the zoom window are in frmEditTools.cpp.
// Holding Ctrl over the picture paints with the touch-up clone brush (frmEditTouchUp.cpp); the
// histogram window charts the picture (frmEditHistogram.cpp).

#include <QPoint>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "platform/imaging/ImageObject.h"

#include "shell/ToolWindow.h"

class QAction;
class QMenu;
class QLabel;

namespace imaging {
class ImageObject;
class ImageView;
}  // namespace imaging
namespace ui {
class Toolbar;
class ToolbarButton;
}  // namespace ui

class frmEdit : public ToolWindow<frmEdit> {
  Q_OBJECT
 public:
  // sFilename: a full path, or "" to take imgXPass (the main view's image) instead.
  static void Entry(const QString& sFilename, imaging::ImageObject* imgXPass);

  frmEdit();
  ~frmEdit() override;

  ui::Toolbar* tolTop;
  imaging::ImageView* ImgXEdit;
  QLabel* picTouchUp;
  QMenu* mnuPopUp;
  QAction* mnuPopUpNormal;
  QAction* mnuPopUpFit;
  QAction* mnuPopUpZoom;
  QAction* mnuPopUpPan;
  QAction* mnuPopUpMagnifier;
  QAction* mnuPopUpSelect;
  QAction* mnuPopUpReverseCropRatioSep;
  QAction* mnuPopUpReverseCropRatio;

  // Form-level state.
  bool bTouchUpPainted = false;
  bool bTouchUpUnsaved = false;
  bool bKeyHeld = false;
  bool bLossless = false;
  bool bActivated = false;
  bool bSaved = false;
  // A job of the window (a load, a save) runs on a worker while events run: no command starts.
  bool jobRunning_ = false;
  int iBrushSize = 0, iBrushOpacity = 0, iBrushHalf = 0, iBrushEven = 0;
  int lCropLeft = 0, lCropTop = 0, lCropWidth = 0, lCropHeight = 0;
  double dCropRatio = 0;

  // The toolbar's click: runs the command of the button's key.
  void tolTop_ButtonClick(ui::ToolbarButton* Button);
  // The view's progress event while an operation runs.
  void ImgXEdit_Progress(int Percent, const QString& Task, bool& Cancel);
  void Form_Activate();
  // Asks about unsaved changes; false keeps the window open. The tool-window base asks it once
  // on every way of closing.
  bool Form_QueryUnload() override;
  bool MainWindowClosesThrough() const override { return true; }

  // Touch-up (frmEditTouchUp.cpp). The window sees every key before its controls do.
  void Form_KeyDown(int KeyCode, int Shift);
  void Form_KeyUp(int KeyCode, int Shift);
  // One brush step at the image pixel X, Y under the pointer.
  void ImgXEdit_MouseMovePixel(int Button, int Shift, int X, int Y);
  imaging::ColorObject AlphaBlend(const imaging::ColorObject& objSource, const imaging::ColorObject& objTarget,
                                  float sngAlpha);
  // Screen twips (pixels times twips per pixel) and image pixels of the brush.
  long lReferenceX = 0, lReferenceY = 0, lSourceX = 0, lSourceY = 0;
  long lLastCursorX = 0, lLastCursorY = 0, lLastPixelX = 0, lLastPixelY = 0;
  QPoint CursorPos;  // screen pixels
  // The colours of the current brush pixel; empty until a read has given one.
  std::optional<imaging::ColorObject> objSourceColor, objTargetColor;

  // Histogram window (frmEditHistogram.cpp): the view's Changed event.
  void ImgXEdit_Changed();

  // The image's pop-up menu: the zoom of the view and the mouse tool, which is stored.
  void mnuPopUpNormal_Click();
  void mnuPopUpFit_Click();
  void mnuPopUpZoom_Click();
  void mnuPopUpPan_Click();
  void mnuPopUpMagnifier_Click();
  void mnuPopUpSelect_Click();
  void mnuPopUpReverseCropRatio_Click();
  // The view's events for the mouse tools, the selection, the tooltip and the zoom window.
  void ImgXEdit_MouseDown(int Button, int Shift, double X, double Y);
  void imgxEdit_BeforeMouseToolRender(int& X1, int& Y1, int& X2, int& Y2, int Tool);
  void ImgXEdit_Selected(int Left, int Top, int Width, int Height);
  void ImgXEdit_MouseUp(int Button, int Shift, double X, double Y);
  void ImgXEdit_MouseMove(int Button, int Shift, double X, double Y);
  void imgxEdit_MouseWheelScroll(int Amount, int Shift);
  // Draws the picture around the image pixel (lImageX, lImageY) into the zoom window.
  void DoZoomWindow(int lImageX, int lImageY);

 protected:
  void Form_Unload() override;
  bool event(QEvent* e) override;

 private:
  void SetToolBar();
  void PushWindows(bool bOnTop);
  void UpdateUndoList();
  bool SaveFile(const QString& sSavePath, int lCompression, const QString& sNewDirectory);
  void RunFilter(const std::function<void()>& filter);
  // When failure is a shortage of memory: tells the user that the picture is too large for the
  // memory available, and answers true.
  bool TellShortage(const std::exception_ptr& failure);
  void EndProgress();
  void UndoCommand();
  void CropCommand();
  void RedEyeCommand();
  void RevertCommand();
  void SaveCommand();
  void SaveAsCommand();
  void SetSaveTooltips();
  void ConnectMouseTools();
  void StoreMouseTool();
  void LeaveTouchUpMode();
  // Shows or hides the zoom window (loading it at first), on top without activating it.
  void ShowZoomWindow(bool show);
  void InitTouchUp();
  void ShowTouchUpSquare();
  void ImgXEdit_TouchUpMouseMove();
  void ImgXEdit_TouchUpMouseUp();
  void ShowHistogramWindow();
  void ToggleHistogramWindow();
  // Changed events of one brush step are gathered into one chart fill.
  int changedBatch_ = 0;
  bool histogramPending_ = false;

  // Reads the file just written (or reverted to) into the view, decoded on a worker.
  void ReadBack(const QString& path);
  // Save and Save As show the file as written: their "Saving File" window stays up from the
  // write's start until the picture read back is in the view (or the read has failed), the write
  // filling the first part of its bar and the read the rest. The save on leaving reads nothing
  // back and closes its window with the write.
  enum class SaveStage { None, Writing, ReadingBack };
  SaveStage saveStage_ = SaveStage::None;
  // Runs a save command's write (which returns true when the file was written) and, when that
  // succeeded and the file is a picture, its read-back.
  void SaveAndReadBack(const QString& path, const std::function<bool()>& write);
  void OpenSaveProgress();

  bool progressOpen_ = false;
  bool progressCancel_ = false;
  bool closingAsked_ = false;
};

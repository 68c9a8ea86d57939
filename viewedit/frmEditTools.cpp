// The editor's mouse tools: the image's pop-up menu and the stored tool, the crop selection held
// to the stored proportion while it is dragged, the Crop and Red Eye buttons following the
// selection, the wheel zoom, the EXIF tooltip over the picture, and the zoom window fed with the
// pixel under the pointer. Also the keeping of the floating tool windows on top.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/imaging/ImageView.h"
#include "platform/ui/Toolbar.h"
#include "shell/RuntimeError.h"
#include "shell/Rounding.h"
#include "shell/clsMousePointer.h"
#include "shell/clsTooltip.h"
#include "shell/frmTransparent.h"
#include "shell/modEXIF.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/EditTools.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmHistogram.h"
#include "viewedit/frmZoom.h"

namespace {

QString CropText(const char* name) { return GetRegistry("Crop", name, 0, "String").toString(); }

// The floating tool windows the editor keeps on top of itself while they are shown.
QList<QWidget*> WindowsOnTop() {
  QList<QWidget*> windows;
  if (frmZoom* z = frmZoom::Form()) windows << z;
  if (frmHistogram::IsLoaded()) windows << frmHistogram::Form();
  return windows;
}

// Turns the stays-on-top state of a shown window. Qt hides a window whose flags change; it comes
// back where it was, as large as it was, without taking the focus.
void SetOnTop(QWidget* w, bool onTop) {
  if (!w->isVisible()) return;
  if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
    const QRect place = w->geometry();
    const bool quiet = w->testAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    w->setGeometry(place);
    w->show();
    w->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
  }
  if (onTop) w->raise();
}

}  // namespace

void frmEdit::ConnectMouseTools() {
  using imaging::ImageView;
  connect(mnuPopUpNormal, &QAction::triggered, this, &frmEdit::mnuPopUpNormal_Click);
  connect(mnuPopUpFit, &QAction::triggered, this, &frmEdit::mnuPopUpFit_Click);
  connect(mnuPopUpZoom, &QAction::triggered, this, &frmEdit::mnuPopUpZoom_Click);
  connect(mnuPopUpPan, &QAction::triggered, this, &frmEdit::mnuPopUpPan_Click);
  connect(mnuPopUpMagnifier, &QAction::triggered, this, &frmEdit::mnuPopUpMagnifier_Click);
  connect(mnuPopUpSelect, &QAction::triggered, this, &frmEdit::mnuPopUpSelect_Click);
  connect(mnuPopUpReverseCropRatio, &QAction::triggered, this, &frmEdit::mnuPopUpReverseCropRatio_Click);
  connect(ImgXEdit, &ImageView::MouseDown, this, &frmEdit::ImgXEdit_MouseDown);
  connect(ImgXEdit, &ImageView::BeforeMouseToolRender, this, &frmEdit::imgxEdit_BeforeMouseToolRender,
          Qt::DirectConnection);
  connect(ImgXEdit, &ImageView::Selected, this, &frmEdit::ImgXEdit_Selected);
  connect(ImgXEdit, &ImageView::MouseUp, this, &frmEdit::ImgXEdit_MouseUp);
  connect(ImgXEdit, &ImageView::MouseMove, this, &frmEdit::ImgXEdit_MouseMove);
  connect(ImgXEdit, &ImageView::MouseWheelScroll, this, &frmEdit::imgxEdit_MouseWheelScroll);
}

// ---------------------------------------------------------------------------------------------
// The pop-up menu

void frmEdit::StoreMouseTool() {
  SetRegistry("Edit", "Cursor", QString::number(ImgXEdit->MouseTool()));
  mnuPopUpZoom->setChecked(ImgXEdit->MouseTool() == imaging::kToolZoom);
  mnuPopUpPan->setChecked(ImgXEdit->MouseTool() == imaging::kToolPan);
  mnuPopUpMagnifier->setChecked(ImgXEdit->MouseTool() == imaging::kToolMagnifier);
  mnuPopUpSelect->setChecked(ImgXEdit->MouseTool() == imaging::kToolSelect);
}

void frmEdit::mnuPopUpSelect_Click() {
  clsMousePointer pointer;
  pointer.Hourglass();
  Guard("frmEdit.mnuPopUpSelect_Click", [&] {
    ImgXEdit->SetMouseTool(imaging::kToolSelect);
    ImgXEdit->SetMouseToolOption(0);
    StoreMouseTool();
  });
}

void frmEdit::mnuPopUpZoom_Click() {
  clsMousePointer pointer;
  pointer.Hourglass();
  Guard("frmEdit.mnuPopUpZoom_Click", [&] {
    ImgXEdit->SetMouseTool(imaging::kToolZoom);
    ImgXEdit->SetMouseToolOption(1);
    StoreMouseTool();
  });
}

void frmEdit::mnuPopUpPan_Click() {
  clsMousePointer pointer;
  pointer.Hourglass();
  Guard("frmEdit.mnuPopUpPan_Click", [&] {
    ImgXEdit->SetMouseTool(imaging::kToolPan);
    StoreMouseTool();
  });
}

void frmEdit::mnuPopUpMagnifier_Click() {
  clsMousePointer pointer;
  pointer.Hourglass();
  Guard("frmEdit.mnuPopUpMagnifier_Click", [&] {
    ImgXEdit->SetMouseTool(imaging::kToolMagnifier);
    StoreMouseTool();
  });
}

void frmEdit::mnuPopUpFit_Click() {
  clsMousePointer pointer;
  pointer.Hourglass();
  Guard("frmEdit.mnuPopUpFit_Click", [&] { ImgXEdit->SetAutoZoom(true); });
}

void frmEdit::mnuPopUpNormal_Click() {
  clsMousePointer pointer;
  pointer.Hourglass();
  Guard("frmEdit.mnuPopUpNormal_Click", [&] { ImgXEdit->SetZoomFactor(1.0); });
}

void frmEdit::mnuPopUpReverseCropRatio_Click() {
  clsMousePointer pointer;
  pointer.Hourglass();
  Guard("frmEdit.mnuPopUpReverseCropRatio_Click", [&] {
    if (!(LeadingNumber(CropText("Width")) * LeadingNumber(CropText("Height")) != 0)) return;
    const QString width = CropText("Width"), height = CropText("Height");
    SetRegistry("Crop", "Width", height);
    SetRegistry("Crop", "Height", width);
    tolTop->Button("Crop")->SetToolTipText("Crop Image (" + CropText("Width").trimmed() + " x " +
                                           CropText("Height").trimmed() + ")");
  });
}

// ---------------------------------------------------------------------------------------------
// The view's events

void frmEdit::ImgXEdit_MouseDown(int Button, int, double, double) {
  Guard("frmEdit.ImgXEdit_MouseDown", [&] {
    if (ImgXEdit->MouseTool() == imaging::kToolSelect && Button == 1) {
      dCropRatio = edittools::CropRatio(CropText("Width"), CropText("Height"), ImgXEdit->ImageInfo().ImageWidth(),
                                        ImgXEdit->ImageInfo().ImageHeight());
    }
    if (ImgXEdit->MouseTool() != imaging::kToolSelect) {
      ImgXEdit->SetSelectionHeight(0);
      ImgXEdit->SetSelectionWidth(0);
    }
  });
}

void frmEdit::imgxEdit_BeforeMouseToolRender(int& X1, int& Y1, int& X2, int& Y2, int) {
  Guard("frmEdit.imgxEdit_BeforeMouseToolRender", [&] {
    if (!(dCropRatio > 0) || ImgXEdit->MouseTool() != imaging::kToolSelect) return;
    edittools::LockRatio(dCropRatio, X1, Y1, X2, Y2);
  });
}

void frmEdit::ImgXEdit_Selected(int, int, int Width, int Height) {
  Guard("frmEdit.ImgXEdit_Selected", [&] {
    if (Width > 0 && Height > 0) {
      tolTop->Button("Crop")->SetEnabled(true);
      tolTop->Button("Red Eye")->SetEnabled(true);
    }
  });
}

void frmEdit::ImgXEdit_MouseUp(int Button, int, double, double) {
  Guard("frmEdit.ImgXEdit_MouseUp", [&] {
    if (ImgXEdit->MouseTool() == imaging::kToolNone) return;
    if (ImgXEdit->SelectionWidth() == 0 || ImgXEdit->SelectionHeight() == 0) {
      tolTop->Button("Crop")->SetEnabled(false);
      tolTop->Button("Red Eye")->SetEnabled(false);
    }
    if (Button == 2) {
      mnuPopUp->exec(QCursor::pos());
      const bool select = ImgXEdit->MouseTool() == imaging::kToolSelect;
      mnuPopUpReverseCropRatioSep->setVisible(select);
      mnuPopUpReverseCropRatio->setVisible(select);
    }
  });
}

void frmEdit::ImgXEdit_MouseMove(int, int, double X, double Y) {
  Guard("frmEdit.ImgXEdit_MouseMove", [&] {
    if (GetRegistry("Tooltip", "On", "False", "Boolean").toString() == QLatin1String("True")) {
      if (SharedTooltip && SharedTooltip->HwndParentControl() != ImgXEdit->hWnd()) {
        SharedTooltip->SetHwndParentControl(ImgXEdit);
        SharedTooltip->SetTitle(ImgXEdit->ImageInfo().SourceFileName());
        SharedTooltip->SetText(modEXIF::EXIFToolTip(CurrentDirectory + ImgXEdit->ImageInfo().SourceFileName()));
        const double seconds = GetRegistry("Tooltip", "Delay Edit", 0, "Long").toDouble();
        // A delay beyond what a timer holds waits as long as one can.
        const double ms = std::clamp(RoundHalfEven(1000 * seconds), double(INT32_MIN), double(INT32_MAX));
        SharedTooltip->Create(false, int32_t(ms), 30000);
      }
      tolTop->Button("Tooltip")->SetValue(1);
    }
    if (frmZoom::Form() && frmZoom::Form()->isVisible()) {
      // The image point under the pointer as the view places the picture: also where it is
      // centred in a larger view, not only where it starts at the top left.
      const QPointF p = ImgXEdit->ViewToImage(QPointF(X, Y));
      const double x = RoundHalfEven(std::clamp(p.x(), -1e9, 1e9));
      const double y = RoundHalfEven(std::clamp(p.y(), -1e9, 1e9));
      DoZoomWindow(int(x), int(y));
    }
  });
}

void frmEdit::imgxEdit_MouseWheelScroll(int Amount, int) {
  Guard("frmEdit.imgxEdit_MouseWheelScroll", [&] {
    if (ImgXEdit->MouseTool() == imaging::kToolNone) LeaveTouchUpMode();
    const double increment = GetRegistry("Zoom", "Increment", 10, "Long").toDouble();
    ImgXEdit->SetZoomFactor(edittools::WheelZoom(ImgXEdit->ZoomFactor(), increment, Amount));
  });
}

void frmEdit::LeaveTouchUpMode() {
  picTouchUp->hide();
  if (frmTransparent::IsLoaded()) frmTransparent::Form()->hide();
  ImgXEdit->SetMousePointer(0);
  ImgXEdit->SetMouseTool(int(GetRegistry("Edit", "Cursor", 3, "Long").toDouble()));
}

// ---------------------------------------------------------------------------------------------
// The zoom window and the windows on top

void frmEdit::DoZoomWindow(int lImageX, int lImageY) {
  Guard("frmEdit.DoZoomWindow", [&] {
    frmZoom* z = frmZoom::Form();
    if (!z) return;
    const int W = z->ScaleWidth(), H = z->ScaleHeight();
    const edittools::Region r = edittools::ZoomRegion(ZoomWindowMagnification, W, H, lImageX, lImageY);
    QImage frame(std::max(1, W), std::max(1, H), QImage::Format_RGB32);
    frame.fill(Qt::black);
    if (r.width > 0 && r.height > 0) {
      // Pixels kept sharp: each image pixel becomes a block of the magnification; the part of
      // the region outside the picture shows the view's back colour (black here).
      QPainter p(&frame);
      ImgXEdit->Renderer().DrawRegion(p, nullptr, r.left, r.top, r.width, r.height, 0, 0, frame.width(),
                                      frame.height(), imaging::kRasterCopy, 0);
    }
    z->SetPicture(std::move(frame));
  });
}

void frmEdit::ShowZoomWindow(bool show) {
  if (!show) {
    if (frmZoom::Form()) frmZoom::Form()->hide();
    return;
  }
  frmZoom* z = frmZoom::Load(this);
  if (!z) return;
  if (!z->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) z->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  z->show();
  z->raise();
}

void frmEdit::PushWindows(bool bOnTop) {
  Guard("frmEdit.PushWindows", [&] {
    for (QWidget* w : WindowsOnTop()) SetOnTop(w, bOnTop);
  });
}

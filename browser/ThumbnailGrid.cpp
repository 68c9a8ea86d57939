#include "browser/ThumbnailGrid.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "browser/frmLumora.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Twips.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/clsTooltip.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace ThumbnailGrid {

// ==============================================================================================
// Layout

int AutoColumns(double viewportWidth, double side) {
  if (!(side > 0)) return 1;
  const double c = RoundHalfEven((viewportWidth - side / 2) / side);
  return c < 1 ? 1 : int(std::min(c, 32767.0));
}

int Columns(double stored, double viewportWidth, double side) {
  if (stored == 0) return AutoColumns(viewportWidth, side);
  // A stored count is taken as it is; one below 1 could not lay out anything.
  return stored < 1 ? 1 : int(std::min(stored, 32767.0));
}

QPointF Position(int k, int columns, double side) {
  const int i = k - 1;
  return QPointF(side * (i % columns), side * (i / columns));
}

int Rows(int n, int columns) { return n % columns == 0 ? n / columns : n / columns + 1; }

QSizeF ScrollArea(int n, int columns, double side) {
  const int used = n < columns ? n : columns;
  return QSizeF(side * used, side * Rows(n, columns));
}

// ==============================================================================================
// The main window's grid

namespace {

frmLumora* Form() { return frmLumora::Form(); }

int Border(const imaging::ImageView* v) { return v->BorderStyle() != 0 ? v->BorderWidth() : 0; }

// The area widget is at least as large as the viewport, so that the thumbnails placed while the
// grid loads show before the scrollable area is set, and a click beside them lands on it.
void FitArea(QScrollArea* vsv) {
  QWidget* area = vsv->widget();
  if (!area) return;
  const QSize vp = vsv->viewport()->size();
  const int w = ui::TwipsToPixelsX(vsv->property("ScrollWidth").toDouble());
  const int h = ui::TwipsToPixelsY(vsv->property("ScrollHeight").toDouble());
  area->resize(std::max(w, vp.width()), std::max(h, vp.height()));
}

// Clicks on the viewport or the area widget itself (not on a thumbnail), and viewport resizes.
class ViewportWatcher : public QObject {
 public:
  ViewportWatcher(frmLumora* form) : QObject(form), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Resize:
        if (watched == form_->vsvThumbs->viewport()) {
          FitArea(form_->vsvThumbs);
          SettlePictures();
        }
        break;
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) pressedOn_ = watched;
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && pressedOn_ == watched) {
          pressedOn_ = nullptr;
          auto* w = static_cast<QWidget*>(watched);
          if (w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) form_->vsvThumbs_Click();
        }
        break;
      default: break;
    }
    return false;
  }

 private:
  frmLumora* form_;
  QObject* pressedOn_ = nullptr;
};

}  // namespace

void Attach(frmLumora* form) {
  auto* watcher = new ViewportWatcher(form);
  for (QScrollBar* bar : {form->vsvThumbs->verticalScrollBar(), form->vsvThumbs->horizontalScrollBar()})
    QObject::connect(bar, &QScrollBar::valueChanged, watcher, [] { SettlePictures(); });
  form->vsvThumbs->viewport()->installEventFilter(watcher);
  if (form->vsvThumbs->widget()) form->vsvThumbs->widget()->installEventFilter(watcher);
}

double SizeTemplate(double sizePixels) {
  imaging::ImageView* t = Form()->imgXThumbnail[0];
  // The width in twips as a single-precision number, as the control takes it; the control keeps
  // whole pixels, and the height follows the width as read back.
  const float widthTwips = float(ui::TwipsPerPixelX() * sizePixels);
  const int widthPixels = std::max(1, ui::TwipsToPixelsX(widthTwips));
  const double side = ui::PixelsToTwipsX(widthPixels);
  t->resize(widthPixels, std::max(1, ui::TwipsToPixelsY(side)));
  return side;
}

int CurrentColumns(double side) {
  const double stored = GetRegistry("Thumbnail", "Columns", 0, "Long").toDouble();
  return Columns(stored, ui::PixelsToTwipsX(Form()->vsvThumbs->width()), side);
}

void SetScrollArea(double scrollWidth, double scrollHeight) {
  QScrollArea* vsv = Form()->vsvThumbs;
  vsv->setProperty("ScrollWidth", scrollWidth);
  vsv->setProperty("ScrollHeight", scrollHeight);
  FitArea(vsv);
}

double ScrollWidth() { return Form()->vsvThumbs->property("ScrollWidth").toDouble(); }
double ScrollHeight() { return Form()->vsvThumbs->property("ScrollHeight").toDouble(); }

void Place(int k, int columns, double side) {
  frmLumora* f = Form();
  if (k < 1 || k >= f->imgXThumbnail.size() || !f->imgXThumbnail[k]) RaiseError(errSubscript);
  const QPointF p = Position(k, columns, side);
  f->imgXThumbnail[k]->setGeometry(ui::TwipsToPixelsX(p.x()), ui::TwipsToPixelsY(p.y()), ui::TwipsToPixelsX(side),
                                   ui::TwipsToPixelsY(side));
}

void Relayout() {
  frmLumora* f = Form();
  const double size = GetRegistry("Thumbnail", "Size", 150, "Long").toDouble();
  const double side = SizeTemplate(size);
  const int columns = CurrentColumns(side);
  const int n = std::min<int>(ThumbnailCount, int(f->imgXThumbnail.size()) - 1);
  for (int k = 1; k <= n; ++k)
    if (f->imgXThumbnail[k]) Place(k, columns, side);
  const QSizeF area = ScrollArea(n, columns, side);
  SetScrollArea(area.width(), area.height());
  SettlePictures();
}

QSize PictureBox() {
  const imaging::ImageView* t = Form()->imgXThumbnail[0];
  const int b = Border(t);
  return QSize(std::max(1, t->width() - 2 * b), std::max(1, t->height() - 2 * b));
}

imaging::ImageView* NewView(int k) {
  frmLumora* f = Form();
  imaging::ImageView* v = f->LoadThumbnail(k);
  f->ConnectThumbnailEvents(v);
  return v;
}

// ==============================================================================================
// Pictures near sight

namespace {

// The part of the area widget in sight, in its own pixels.
QRect InSight(const QScrollArea* vsv) {
  const QWidget* area = vsv->widget();
  return area ? QRect(-area->pos(), vsv->viewport()->size()) : QRect();
}

// Scrolling a screen or two either way finds the pictures ready; beyond that they are packed.
QRect KeptBand(const QRect& sight) {
  return sight.adjusted(-sight.width(), -2 * sight.height(), sight.width(), 2 * sight.height());
}

}  // namespace

bool FarFromSight(int k) {
  frmLumora* f = Form();
  if (k < 1 || k >= f->imgXThumbnail.size() || !f->imgXThumbnail[k]) return false;
  return !f->imgXThumbnail[k]->geometry().intersects(KeptBand(InSight(f->vsvThumbs)));
}

namespace {

// The rows whose tops lie at or above pixel row bottom of the area, as Place puts them: the top
// of row r at the pixel of r sides in twips.
int RowsStartingAbove(int bottom, double side) {
  int row = 0;
  while (row < 32767 * 32 && ui::TwipsToPixelsY(side * row) <= bottom) ++row;
  return row;
}

// The grid's top in sight, in the area's pixels, as it is when a grid is made.
QRect TopInSight() { return QRect(QPoint(0, 0), Form()->vsvThumbs->viewport()->size()); }

}  // namespace

int FirstFarBelowTop(int columns, double side) {
  return RowsStartingAbove(KeptBand(TopInSight()).bottom(), side) * std::max(1, columns) + 1;
}

int LastInSightAtTop(int columns, double side) {
  return RowsStartingAbove(TopInSight().bottom(), side) * std::max(1, columns);
}

void SettlePictures() {
  frmLumora* f = frmLumora::Loaded();
  if (!f || !f->vsvThumbs) return;
  const int n = std::min<int>(ThumbnailCount, int(f->imgXThumbnail.size()) - 1);
  const QRect sight = InSight(f->vsvThumbs);
  const QRect band = KeptBand(sight);
  // Views are numbered row by row: those in sight come back top row first. A view made far from
  // sight was left hidden (showing it costs as much as making it); it shows once near.
  for (int k = 1; k <= n; ++k) {
    imaging::ImageView* v = f->imgXThumbnail[k];
    if (v && v->IsParked() && v->geometry().intersects(sight)) {
      (void)v->CurrentImage().Picture();
      v->update();
    }
  }
  // Each shown over the hidden ones (see RaiseShown), before it shows: raised once shown, it
  // would be painted twice.
  for (int k = 1; k <= n; ++k) {
    imaging::ImageView* v = f->imgXThumbnail[k];
    if (v && v->isHidden() && v->geometry().intersects(band)) {
      v->raise();
      v->show();
    }
  }
  for (int k = 1; k <= n; ++k) {
    imaging::ImageView* v = f->imgXThumbnail[k];
    if (v && !v->IsEmpty() && !v->IsParked() && !v->geometry().intersects(band)) v->Park();
  }
}

void RaiseShown() {
  frmLumora* f = frmLumora::Loaded();
  if (!f) return;
  const int n = std::min<int>(ThumbnailCount, int(f->imgXThumbnail.size()) - 1);
  for (int k = 1; k <= n; ++k) {
    imaging::ImageView* v = f->imgXThumbnail[k];
    if (v && !v->isHidden()) v->raise();
  }
}

// ==============================================================================================
// For the commands that change files

int Find(const QString& fileName) {
  frmLumora* f = Form();
  const int n = std::min<int>(ThumbnailCount, int(f->imgXThumbnail.size()) - 1);
  for (int k = 1; k <= n; ++k)
    if (f->imgXThumbnail[k] && f->imgXThumbnail[k]->ImageInfo().SourceFileName() == fileName) return k;
  for (int k = 1; k <= n; ++k)
    if (f->imgXThumbnail[k] &&
        QString::compare(f->imgXThumbnail[k]->ImageInfo().SourceFileName(), fileName, Qt::CaseInsensitive) == 0)
      return k;
  return 0;
}

void Rotate(int k, int degrees) {
  frmLumora* f = Form();
  if (k < 1 || k > ThumbnailCount || k >= f->imgXThumbnail.size() || !f->imgXThumbnail[k]) RaiseError(errSubscript);
  imaging::ImageView* v = f->imgXThumbnail[k];
  if (v->IsEmpty()) return;
  v->Geometry().RotateImage(((degrees % 360) + 360) % 360, nullptr, false, QString::fromLatin1(imaging::kNoUndo));
}

void Remove(const QVector<int>& numbers) {
  frmLumora* f = Form();
  const int n = std::min<int>(ThumbnailCount, int(f->imgXThumbnail.size()) - 1);
  QVector<bool> gone(n + 1, false);
  for (int k : numbers)
    if (k >= 1 && k <= n) gone[k] = true;
  QVector<imaging::ImageView*> kept{f->imgXThumbnail[0]};
  int removed = 0;
  for (int k = 1; k <= n; ++k) {
    imaging::ImageView* v = f->imgXThumbnail[k];
    if (!v) continue;
    if (!gone[k]) {
      kept.append(v);
      continue;
    }
    if (SharedTooltip && SharedTooltip->HwndParentControl() == v) SharedTooltip->Destroy();
    v->Dismiss();
    ++removed;
  }
  // Views beyond ThumbnailCount (none in normal use) are left where they are.
  for (int k = n + 1; k < f->imgXThumbnail.size(); ++k)
    if (f->imgXThumbnail[k]) kept.append(f->imgXThumbnail[k]);
  for (int k = 1; k < kept.size(); ++k) kept[k]->setObjectName(QStringLiteral("imgXThumbnail%1").arg(k));
  f->imgXThumbnail = kept;
  ThumbnailCount = n - removed;
  Relayout();
}

}  // namespace ThumbnailGrid

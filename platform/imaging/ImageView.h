#pragma once
// The imaging component's view: shows the picture of its ImageObject fitted (AutoZoom) or at a
// zoom factor, centred or at the top left, inside an optional border, with scroll bars when a
// zoomed picture is larger than the view, and the select, pan, zoom and magnifier mouse tools.
//
// A picture that stands in for a larger one (ImageObject::StandsFor, a reduced decode) is laid
// out, zoomed and named in the whole picture's pixels, and painted from the pixels it has; when
// it is shown larger than those, DetailWanted tells the owner, who may load finer ones.
//
// Events are Qt signals. Progress carries a cancel flag by reference and is delivered only to
// direct connections (the load runs on the thread that owns the view). Mouse events give the
// button (1 left, 2 right, 4 middle), the shift state (1 Shift, 2 Ctrl, 4 Alt) and the position
// in view pixels; MouseMovePixel gives the image pixel under the mouse. Click follows a left
// button pressed and released over the view.

#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <array>
#include <cstdint>

#include "platform/imaging/ImageObject.h"
#include "platform/imaging/Renderer.h"

class QPainter;
class QScrollBar;

namespace imaging {

// Mouse tools of the view.
enum MouseToolCode { kToolNone = 0, kToolSelect = 1, kToolPan = 2, kToolZoom = 3, kToolMagnifier = 12 };

class ImageView : public QWidget {
  Q_OBJECT
 public:
  explicit ImageView(QWidget* parent = nullptr);
  ~ImageView() override;

  // The shown picture and its parts.
  ImageObject& CurrentImage() { return image_; }
  const ImageObject& CurrentImage() const { return image_; }
  imaging::Loader& Loader() { return image_.Loader(); }
  imaging::Eraser& Eraser() { return image_.Eraser(); }
  const imaging::Utilities& Utilities() const { return image_.Utilities(); }
  imaging::ImageInfo& ImageInfo() { return image_.ImageInfo(); }
  imaging::Geometry& Geometry() { return image_.Geometry(); }
  imaging::Filters& Filters() { return image_.Filters(); }
  imaging::Saver& Saver() { return image_.Saver(); }
  const imaging::Renderer& Renderer() const { return renderer_; }
  bool IsEmpty() const { return image_.IsEmpty(); }
  // Gives back the picture's pixels while the view is far from sight (ImageObject::Park); the
  // next paint or anything else that needs them brings them back.
  void Park(const PackedPicture& packed = PackedPicture());
  bool IsParked() const { return image_.IsParked(); }
  // Hides the view and gives back its picture at once; the view itself is deleted once the
  // event loop next runs (it may be unloaded from one of its own event handlers). A grid let go
  // while the next one is made leaves its memory to the next.
  void Dismiss();

  // The undo history and the JPEG writer's settings of the shown picture.
  int UndoCount() const { return image_.UndoCount(); }
  QString UndoText(int index) const { return image_.UndoText(index); }
  void UndoLast() { image_.UndoLast(); }
  int JpegQuality() const { return image_.JpegQuality(); }
  void SetJpegQuality(int quality) { image_.SetJpegQuality(quality); }
  int SaveOptions() const { return image_.SaveOptions(); }
  void SetSaveOptions(int options) { image_.SetSaveOptions(options); }

  // The selection rectangle in image pixels, drawn over the picture while visible (a width or
  // height of 0 is no selection).
  bool SelectionVisible() const { return selectionVisible_; }
  void SetSelectionVisible(bool on);
  int SelectionLeft() const { return selection_.x(); }
  int SelectionTop() const { return selection_.y(); }
  int SelectionWidth() const { return selection_.width(); }
  int SelectionHeight() const { return selection_.height(); }
  void SetSelection(int left, int top, int width, int height);
  // Setting either to 0 removes the selection.
  void SetSelectionWidth(int width);
  void SetSelectionHeight(int height);

  // Fit: the whole picture scaled into the view (enlarged or reduced).
  bool AutoZoom() const { return autoZoom_; }
  void SetAutoZoom(bool on);
  // Screen pixels per image pixel as shown (also while fitted); setting it ends the fit.
  double ZoomFactor() const;
  void SetZoomFactor(double zoom);
  bool CenterImage() const { return centerImage_; }
  void SetCenterImage(bool on);
  // 0 none; any other style draws a border of BorderWidth pixels in BorderColor.
  int BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(int style);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);
  // Colours as OLE numbers (&H00BBGGRR; the top bit marks a system colour). They read back as
  // they were put.
  uint32_t BackColor() const { return backColor_; }
  void SetBackColor(uint32_t ole);
  uint32_t BorderColor() const { return borderColor_; }
  void SetBorderColor(uint32_t ole);
  // 2 pan, 3 zoom, 12 magnifier (0 none, 1 select); reads back as put.
  int MouseTool() const { return mouseTool_; }
  void SetMouseTool(int tool);
  // Set with the tool by callers; the tools here have one form each, so it is kept and read
  // back as put.
  int MouseToolOption() const { return mouseToolOption_; }
  void SetMouseToolOption(int option) { mouseToolOption_ = option; }
  // The pointer over the view while no mouse tool sets one: 0 the default, 99 the custom
  // MouseIcon.
  int MousePointer() const { return mousePointer_; }
  void SetMousePointer(int code);
  void SetMouseIcon(const QCursor& icon);
  // The image point at the view's top left while zoomed beyond the view.
  double ScrollX() const { return scrollX_; }
  double ScrollY() const { return scrollY_; }
  void SetScrollX(double x);
  void SetScrollY(double y);
  // Repaints are held back while Redraw is off.
  bool Redraw() const { return redraw_; }
  void SetRedraw(bool on);
  // Display set-up switches A to G. C on: smooth scaling of the shown picture; the others are
  // kept for the callers.
  int DisplayOption(char letter) const;
  void SetDisplayOption(char letter, int value);
  bool ProgressEvents() const { return image_.ProgressEvents(); }
  void SetProgressEvents(bool on) { image_.SetProgressEvents(on); }
  int UndoLevels() const { return image_.UndoLevels(); }
  void SetUndoLevels(int levels) { image_.SetUndoLevels(levels); }
  // The view's identity, for callers that remember on which view something was built.
  const QWidget* hWnd() const { return this; }

  // Where the picture is drawn, in view pixels (empty when there is no picture).
  QRectF ImageRect() const;
  // The image point under a view point (not clamped).
  QPointF ViewToImage(const QPointF& viewPoint) const;
  // The colour of pixel (x, y) of the picture as it is laid out (of the whole picture, for a
  // stand-in: the stand-in's pixel that covers it, while the stand-in is shown no larger than its
  // own pixels). A stand-in enlarged beyond its pixels holds no colour of the pixel shown, only
  // of the block around it: that is an error, as a point outside the picture is.
  ColorObject ShownPixel(int x, int y) const;
  // Whether the pixels the view holds are enough for the way it shows them: always for a picture
  // that is not a stand-in; for a stand-in, while it is shown no larger than its own pixels and
  // the magnifier is not held over it.
  bool PixelsSuffice() const;
  // Goes back to the zoom and scroll position of the last layout the pixels held sufficed for
  // (fitted, for a picture that has had none): the owner's load of the finer pixels a zoom asked
  // for was cancelled, and the view is left as it was before that zoom. Asks for nothing.
  void ReturnToHeldLayout();

 signals:
  void Progress(int percent, const QString& task, bool& cancel);
  void MouseDown(int button, int shift, double x, double y);
  void MouseMove(int button, int shift, double x, double y);
  void MouseUp(int button, int shift, double x, double y);
  void MouseMovePixel(int button, int shift, int x, int y);
  // The select tool's rectangle being dragged, before it is drawn: (x1, y1) the fixed corner,
  // (x2, y2) the moving one, in image pixels; a handler may change them. Delivered only to direct
  // connections. The rectangle is then kept inside the picture, shrunk toward the fixed corner
  // with its proportions where it reaches beyond.
  void BeforeMouseToolRender(int& x1, int& y1, int& x2, int& y2, int tool);
  // A selection was drawn or moved (width or height 0: none).
  void Selected(int left, int top, int width, int height);
  // The wheel turned over the view: 3 units a notch, positive away from the user.
  void MouseWheelScroll(int amount, int shift);
  // The picture is a stand-in shown larger than its pixels (zoomed in, under the magnifier, or
  // fitted into a view grown beyond them; see PixelsSuffice). Sent from the event loop after a
  // change of the zoom, of the view's size or of the picture, or the magnifier's press, that
  // leaves it so (never for a pan or a scroll); the owner may load finer pixels (the whole
  // picture, or a stand-in that covers the view), which keep the layout as it is.
  // whole: only the whole picture serves (zoomed, or the magnifier); else it is fitted.
  void DetailWanted(bool whole);
  // The picture changed (loaded, edited, undone, cleared; also each pixel that SetPixel paints).
  void Changed();
  void Click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Layout {
    QRect content;      // inside the border and the scroll bars
    double zoom = 1.0;  // effective
    QRectF image;       // where the picture goes
    bool hbar = false, vbar = false;
  };
  Layout ComputeLayout() const { return ComputeLayout(image_.ShownSize()); }
  // The layout a picture of this size would have.
  Layout ComputeLayout(const QSize& picture) const;
  // The size of the reduced copy a picture laid out so is painted from; empty when it is painted
  // from the picture itself (shown at its own size or larger, or without smoothing).
  QSize ReducedSize(const Layout& l, const QSize& picture) const;
  QScrollBar* Bar(Qt::Orientation orientation);
  void Relayout();
  void PictureChanged();
  // Drops the picture scaled for display (it may share the picture's pixels) and its damage.
  void ForgetScaledCopy();
  // A part of the picture was painted pixel by pixel: only that part is shown again.
  void PixelsChanged(const QRect& imageRect);
  // Brings the reduced copy of the picture in line with it inside the damaged rectangle.
  void PatchScaled(const QImage& picture, const QRect& damage) const;
  void ZoomAt(const QPointF& viewPoint, double factor);
  // Sends DetailWanted from the event loop when the pixels no longer suffice.
  void AskForDetail();
  // Whether the pixels held cover the picture at the size it is laid out so (PixelsSuffice
  // without the magnifier).
  bool ScaleSuffices(const Layout& l) const;
  // A rectangle of the laid-out picture in the pixels the object holds.
  QRectF HeldRect(const QRectF& shown) const;
  void ClampScroll(const Layout& l);
  void UpdateCursor();
  int Border() const { return borderStyle_ != 0 ? borderWidth_ : 0; }
  void PaintSelection(QPainter& painter, const QRectF& imageRect, double zoom) const;
  // The select tool: a press starts a rectangle, or moves the one it falls in.
  void SelectPress(const QPointF& viewPoint);
  void SelectDrag(const QPointF& viewPoint);
  void SelectRelease();

  ImageObject image_;
  bool selectionVisible_ = false;
  QRect selection_;
  bool autoZoom_ = true;
  double zoom_ = 1.0;
  bool centerImage_ = true;
  int borderStyle_ = 0;
  int borderWidth_ = 0;
  uint32_t backColor_ = 0x8000000C;  // application workspace
  uint32_t borderColor_ = 0;
  int mouseTool_ = kToolNone;
  double scrollX_ = 0, scrollY_ = 0;
  bool redraw_ = true;
  std::array<int, 7> displayOptions_{0, 0, 1, 0, 0, 1, 1};
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  bool syncingBars_ = false;
  bool detailAsked_ = false;  // a DetailWanted is on its way
  // The last layout of the picture that its pixels sufficed for (see ReturnToHeldLayout).
  struct HeldLayout {
    bool autoZoom = true;
    double zoom = 1.0, scrollX = 0, scrollY = 0;
  };
  HeldLayout held_;

  // Mouse tool state.
  int mouseToolOption_ = 0;
  int selecting_ = 0;  // 1 drawing a rectangle, 2 moving it
  QPoint selectAnchor_;
  QPointF selectGrab_;
  QRect selectMoveFrom_;
  int wheelRest_ = 0;
  bool panning_ = false;
  QPointF panStart_;
  double panScrollX_ = 0, panScrollY_ = 0;
  bool magnifying_ = false;
  QPointF magnifierAt_;
  bool clickPressed_ = false;
  int mousePointer_ = 0;
  QCursor mouseIcon_;  // the left button went down over the view

  // The picture scaled for display, kept while size and picture stay the same.
  mutable QImage scaled_;
  mutable qint64 scaledKey_ = 0;
  // Picture pixels painted since the reduced copy was made or patched.
  mutable QRect damage_;
  imaging::Renderer renderer_{*this};
};

}  // namespace imaging

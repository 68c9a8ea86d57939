#pragma once
// The zoom window: a small floating window without a title bar beside the editor, showing an
// enlarged piece of the edited picture around the pointer. The user moves it by dragging its
// inside and sizes it by its frame; its place and size are kept in the settings section "Zoom"
// in twips. The editor draws into it (frmEdit::DoZoomWindow); it shows nothing before the
// first pointer move over the picture.

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class frmZoom : public QWidget {
  Q_OBJECT
 public:
  // The loaded window, or nullptr.
  static frmZoom* Form();
  // Loads the window owned by `owner` (placed from the settings, hidden) unless it is loaded.
  static frmZoom* Load(QWidget* owner);
  static void Unload();

  // The design size in twips.
  static constexpr int kDesignWidth = 4605, kDesignHeight = 2835;

  // The inside in pixels.
  int ScaleWidth() const { return width(); }
  int ScaleHeight() const { return height(); }
  // What the inside shows now (null before the first drawing).
  const QImage& Picture() const { return picture_; }
  void SetPicture(QImage picture);

  void Form_Load();
  void Form_Activate();
  void Form_MouseDown(int Button, int Shift, double X, double Y);
  void Form_Resize();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  explicit frmZoom(QWidget* owner);
  void StorePosition();

  QImage picture_;
  // A move begun by a press inside: our own drag (where the platform moves no windows for us)
  // holds the grab point; a move handed to the system stores the place where it ends.
  bool dragging_ = false;
  QPoint grab_;
  QPoint pressAt_;
  bool systemMove_ = false;
  static inline QPointer<frmZoom> instance_;
};

#pragma once
// A balloon tooltip window bound to one control (its tool): after the pointer has rested over the
// tool's area for the initial delay, a rounded balloon with an optional bold title and several
// lines of plain text shows at the pointer (clear of it, below or above), or centred below the
// area, for the visible time. It goes away when the pointer leaves the area, a button is pressed
// or the time is up; it takes no input itself, so the pointer never leaves the tool for it. Texts
// are always plain: file names and EXIF strings are never read as markup.

#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace ui {

class BalloonWindow : public QWidget {
  Q_OBJECT
 public:
  // `toolRect` is in the tool's coordinates; times in milliseconds, 0 for the system's default.
  BalloonWindow(QWidget* tool, const QRect& toolRect, const QString& title, const QString& text,
                bool bCenter, int initialDelayMs, int visibleMs);
  ~BalloonWindow() override;

  QWidget* Tool() const { return tool_; }
  QRect ToolRect() const { return toolRect_; }
  QString Title() const;
  // The lines as shown, one per line break of the text.
  QStringList Lines() const;
  bool Centered() const { return center_; }
  int InitialDelay() const { return initialDelay_; }
  int VisibleTime() const { return visibleTime_; }

  // Shows the balloon for a pointer at `globalPos` at once (the delay timer ends here).
  void Popup(const QPoint& globalPos);
  // Hides the balloon; it shows again after the next rest over the tool.
  void Pop();
  // Where the balloon's tip points for a pointer at `globalPos` (global coordinates).
  QPoint TipPoint(const QPoint& globalPos) const;

  // How many balloon windows exist in the program right now.
  static int Count();
  // The system's default initial delay and visible time.
  static int DefaultInitialDelay();
  static int DefaultVisibleTime();
  // Whether see-through window parts show what is below them (a compositor runs); without it a
  // balloon is cut to its outline with a window mask.
  static bool TranslucencyAvailable();
  bool Masked() const { return masked_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void PointerAt(const QPoint& globalPos);
  void Watch(QWidget* w);
  // The balloon's outline with its tail, in its own coordinates.
  QPainterPath Outline() const;

  QPointer<QWidget> tool_;
  QRect toolRect_;
  bool center_ = false;
  int initialDelay_ = 0;
  int visibleTime_ = 0;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QTimer delayTimer_;
  QTimer visibleTimer_;
  QPoint lastPos_;
  bool up_ = false;  // the tail points up (the balloon hangs below the point)
  int tailX_ = 0;    // where the tail's tip is, in the balloon's coordinates
  bool masked_ = false;
};

}  // namespace ui

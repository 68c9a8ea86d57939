#pragma once
// The balloon tooltip over one control: a bold title, several lines of text (lines separated by
// CR LF), an initial delay and a visible time. The program keeps one instance, SharedTooltip, and
// every user re-targets it, so at most one balloon exists at a time. Title and text are shown as
// plain text: file names and EXIF strings never act as markup.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace ui { class BalloonWindow; }

class clsTooltip {
 public:
  clsTooltip();   // Class_Initialize
  ~clsTooltip();  // Class_Terminate
  clsTooltip(const clsTooltip&) = delete;
  clsTooltip& operator=(const clsTooltip&) = delete;

  // Builds the balloon for the current HwndParentControl, Title and Text, replacing any previous
  // one. lDelay: ms the pointer rests before it shows; lVisible: ms it stays; 0 keeps the system's
  // default; a negative value means no tooltip (Destroy). bCenter: centred below the control's
  // area instead of at the pointer. No parent control: no balloon.
  void Create(bool bCenter, int32_t lDelay, int32_t lVisible);
  // Clears the three properties and removes the balloon.
  void Destroy();

  // The control the balloon belongs to; nullptr for none (also once that control is gone).
  QWidget* HwndParentControl() const;
  void SetHwndParentControl(QWidget* control);
  QString Title() const;
  void SetTitle(const QString& title);
  QString Text() const;
  void SetText(const QString& text);

  // The balloon window, nullptr when there is none.
  ui::BalloonWindow* Window() const;

 private:
  void Class_Initialize();
  void DestroyWindow();

  QPointer<QWidget> parent_;
  QString title_;
  QString text_;
  QPointer<ui::BalloonWindow> window_;
};

#pragma once
// The translucent marker of the editor's touch-up tool: a borderless grey square with a yellow
// frame, shown over the image above every window and never keeping the keyboard focus, which it
// hands back to the window that shows it.

#include <QWidget>
#include <cstdint>

namespace ui { class Shape; }

class frmTransparent : public QWidget {
  Q_OBJECT
 public:
  // The window; the first use loads it.
  static frmTransparent* Form();
  static void Unload();
  static bool IsLoaded();

  explicit frmTransparent(QWidget* parent = nullptr);

  // Makes a window translucent: alpha 1..254 of 255 opaque; 0 or less and 255 or more change
  // nothing.
  void MakeTransparent(QWidget* hWnd, int16_t alpha);
  // Shows the window modeless, owned by `owner` (the editor), above every window, without taking
  // the activation. Hiding it is hide().
  void ShowOwned(QWidget* owner);

  ui::Shape* shpOuter;

 protected:
  bool event(QEvent* event) override;

 private:
  void Form_Load();
  void Form_GotFocus();
};

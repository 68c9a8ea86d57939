#pragma once
// A one-line text box whose text wraps over several rows of the box: it shows a long value
// whole, but the value itself never holds a line break. Enter is left to the window (it presses
// the window's default button); line breaks in pasted or dropped text are taken out.

#include <QString>
#include <utility>

#include "platform/ui/PlainTextBox.h"

namespace ui {

// `text` with every carriage return and line feed taken out.
QString WithoutLineBreaks(QString text);

class WrappingLineBox : public PlainTextBox {
  Q_OBJECT
 public:
  explicit WrappingLineBox(QWidget* parent = nullptr);

  // Puts `text` into the box without its line breaks.
  void SetText(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  QString Pasted(QString text) const override { return WithoutLineBreaks(std::move(text)); }
};

}  // namespace ui

#include "platform/ui/WrappingLineBox.h"

#include <QKeyEvent>

namespace ui {

QString WithoutLineBreaks(QString text) {
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  // The paragraph and line separators a rich source may bring are line breaks here too.
  text.remove(QChar(0x2029));
  text.remove(QChar(0x2028));
  return text;
}

WrappingLineBox::WrappingLineBox(QWidget* parent) : PlainTextBox(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void WrappingLineBox::SetText(const QString& text) { setPlainText(WithoutLineBreaks(text)); }

void WrappingLineBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Not a line break: the key goes on to the window, as from a one-line box.
    event->ignore();
    return;
  }
  PlainTextBox::keyPressEvent(event);
}

}  // namespace ui

/*
 * Only the text of a paste or drop goes in, first passed through the overridable Pasted.
 */
#include "platform/ui/PlainTextBox.h"

#include <QMimeData>

namespace ui {

PlainTextBox::PlainTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

void PlainTextBox::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  insertPlainText(Pasted(source->text()));
}

}  // namespace ui

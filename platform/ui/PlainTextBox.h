#pragma once
// A plain-text box that takes only the text of what is pasted or dropped into it. Qt's own paste
// into a plain-text box reads a clipboard that offers no formats at all (an X display where
// nothing has been copied yet, or whose last owner has gone) into a crash; the text alone is all
// a plain-text box can use anyway.

#include <QPlainTextEdit>
#include <QString>

namespace ui {

class PlainTextBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit PlainTextBox(QWidget* parent = nullptr);

 protected:
  void insertFromMimeData(const QMimeData* source) override;
  // The text that goes into the box for a pasted or dropped `text`.
  virtual QString Pasted(QString text) const { return text; }
};

}  // namespace ui

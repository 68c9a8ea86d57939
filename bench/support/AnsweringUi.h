#pragma once
// The dialog service of benchmarks: every question answered Yes (or OK), every input box and file
// or folder dialog left empty, no beep; nothing waits on a user.

#include <QPrinter>
#include <QString>
#include <utility>

#include "platform/ui/UiService.h"

namespace imaging_bench {

class AnsweringUi : public ui::UiService {
 public:
  ui::Answer Message(const ui::MessageRequest& r) override {
    return r.buttons == ui::Buttons::YesNo || r.buttons == ui::Buttons::YesNoCancel ? ui::Answer::Yes : ui::Answer::OK;
  }
  QString Input(const ui::InputRequest&, bool* ok) override {
    if (ok) *ok = false;
    return QString();
  }
  QString Folder(const ui::FolderRequest&) override { return QString(); }
  QStringList File(const ui::FileRequest&) override { return {}; }
  void Beep() override {}
};

// The same for a print: the print dialog chooses the PDF file `pdf`, the page setup changes
// nothing; the questions are counted.
class PrintingUi : public AnsweringUi {
 public:
  explicit PrintingUi(QString pdf) : pdf_(std::move(pdf)) {}
  ui::Answer Message(const ui::MessageRequest& r) override {
    ++messages;
    return AnsweringUi::Message(r);
  }
  bool PrinterDialog(const ui::PrinterDialogRequest& r) override {
    if (!r.pageSetup) r.printer->setOutputFileName(pdf_);
    return true;
  }
  int messages = 0;

 private:
  QString pdf_;
};

}  // namespace imaging_bench

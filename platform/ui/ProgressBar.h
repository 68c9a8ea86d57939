#pragma once
// A progress bar that shows its whole-number value followed by a caption suffix ("37%"), drawn
// in bold on a smooth bar that ends in yellow.

#include <QProgressBar>
#include <QString>

namespace ui {

class ProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit ProgressBar(QWidget* parent = nullptr);

  // A display option of the bar; kept, it changes nothing in how this bar draws.
  int BarOption = 0;

  int ProgressValue() const { return value(); }
  // 0..100; values outside are brought to the nearest end.
  void SetProgressValue(int value);
  QString CaptionSuffix() const { return suffix_; }
  void SetCaptionSuffix(const QString& suffix);

  // The text on the bar: the value and the suffix.
  QString text() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString suffix_;
};

}  // namespace ui

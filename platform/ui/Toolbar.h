#pragma once
// A toolbar whose buttons are found by key or by their 1-based place, with pictures from an
// image list numbered from 1.

#include <QIcon>
#include <QImage>
#include <QString>
#include <QToolBar>
#include <QVector>
#include <initializer_list>

class QAction;

namespace ui {

// One button of the toolbar. Style 0 is an ordinary button, 1 a check button (a click turns its
// Value between 0 and 1), 3 a separator and 4 a placeholder
// (a gap the width of a button).
class Toolbar;
class ToolbarButton {
 public:
  QString Key() const { return key_; }
  void SetKey(const QString& key) { key_ = key; }
  int Image() const { return image_; }
  void SetImage(int image);
  int Style() const { return style_; }
  void SetStyle(int style);
  QString ToolTipText() const { return toolTip_; }
  void SetToolTipText(const QString& text);
  int Value() const { return value_; }
  void SetValue(int value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // A plain button as a window's toolbar table gives it: key, picture, tooltip, up, enabled.
  void Define(const QString& key, int image, const QString& tip, bool enabled = true) {
    SetKey(key);
    SetImage(image);
    SetToolTipText(tip);
    SetValue(0);
    SetEnabled(enabled);
  }
  int Index() const;  // 1-based place on the toolbar
  QAction* Action() const { return action_; }

 private:
  friend class Toolbar;
  explicit ToolbarButton(Toolbar* owner) : owner_(owner) {}
  void Rebuild();
  void Sync();

  Toolbar* owner_;
  QAction* action_ = nullptr;
  QString key_;
  int image_ = 0;
  int style_ = 0;
  QString toolTip_;
  int value_ = 0;
  bool enabled_ = true;
};

class Toolbar : public QToolBar {
  Q_OBJECT
 public:
  explicit Toolbar(QWidget* parent = nullptr);
  ~Toolbar() override;

  bool AllowCustomize = true;
  // The pictures, numbered from 1.
  void SetImageList(const QVector<QIcon>* images) { images_ = images; }
  QIcon Picture(int number) const;

  void Clear();
  ToolbarButton* Add();
  // One row of a window's toolbar table: a plain button (style 0) with its key, picture and
  // tooltip, or a separator (3) or placeholder (4), whose other fields are not used.
  struct Row {
    int style;
    const char* key;
    int image;
    const char* tip;
  };
  // Appends the table's buttons in order.
  void AddRows(std::initializer_list<Row> rows);
  int Count() const { return int(buttons_.size()); }
  // 1-based; a missing index or key is the "Element not found" error.
  ToolbarButton* Button(int index) const;
  ToolbarButton* Button(const QString& key) const;

 signals:
  void ButtonClick(ToolbarButton* button);

 protected:
  // Draws the style's background of the bar from a copy made once for its size and look: the
  // style draws its lines by blending pixel by pixel, which costs a millisecond or more each
  // time the window is painted whole (as it is whenever a long operation disables it). The
  // copies are kept for every bar of the program: each opening of a window makes its bar anew.
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class ToolbarButton;
  QAction* ActionAfter(const ToolbarButton* b) const;
  QVector<ToolbarButton*> buttons_;
  const QVector<QIcon>* images_ = nullptr;
};

}  // namespace ui

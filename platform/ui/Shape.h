#pragma once
// A shape drawn over its container: a rectangle or a square outline with a border colour (OLE
// number) and width. It takes no mouse input, so clicks reach the window below it.

#include <QWidget>
#include <cstdint>

namespace ui {

class Shape : public QWidget {
  Q_OBJECT
 public:
  enum Kind { Rectangle = 0, Square = 1 };
  explicit Shape(QWidget* parent = nullptr);

  int ShapeKind() const { return kind_; }
  void SetShapeKind(int kind);
  uint32_t BorderColor() const { return borderColor_; }
  void SetBorderColor(uint32_t ole);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);
  // The outline's rectangle inside the widget (a square is the largest one centred in it).
  QRect OutlineRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int kind_ = Rectangle;
  uint32_t borderColor_ = 0;
  int borderWidth_ = 1;
};

}  // namespace ui

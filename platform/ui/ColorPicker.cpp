/*
 * Paints a button with a swatch of the picked colour and offers two ways to pick another: the
 * popup that Palette builds once and ShowPalette places, and the dialog service asked by
 * ShowColorDialog. Both end in Pick and so in SetPickedColor, which ignores an unchanged colour
 * and otherwise repaints and raises Change. The popup is a Qt child of the picker and is deleted
 * with it.
 */
#include "platform/ui/ColorPicker.h"

#include <QGridLayout>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"

namespace ui {

const std::array<uint32_t, 48> kColorPickerPalette = {
    16777215, 12632319, 12640511, 12648447, 12648384, 16777152, 16761024, 16761087,
    14737632, 8421631,  8438015,  8454143,  8454016,  16777088, 16744576, 16744703,
    12632256, 255,      33023,    65535,    65280,    16776960, 16711680, 16711935,
    8421504,  192,      16576,    49344,    49152,    12632064, 12582912, 12583104,
    4210752,  128,      16512,    32896,    32768,    8421376,  8388608,  8388736,
    0,        64,       4210816,  16448,    16384,    4210688,  4194304,  4194368,
};

ColorPicker::ColorPicker(QWidget* parent) : QPushButton(parent), otherCaption_(QStringLiteral("Other...")) {
  connect(this, &QPushButton::clicked, this, &ColorPicker::ShowPalette);
}

// The drop-down is made when it is first asked for: its 48 styled buttons cost more than all
// the rest of a window of settings, and most pickers are never dropped down.
QFrame* ColorPicker::Palette() const {
  if (palette_) return palette_;
  // The method is const so that a reader can ask for the popup, but the popup needs a parent that
  // is not const, and its buttons change the picker.
  auto* self = const_cast<ColorPicker*>(this);
  palette_ = new QFrame(self, Qt::Popup);
  palette_->setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(palette_);
  column->setContentsMargins(3, 3, 3, 3);
  column->setSpacing(3);
  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  for (int i = 0; i < int(kColorPickerPalette.size()); ++i) {
    const uint32_t c = kColorPickerPalette[size_t(i)];
    auto* b = new QToolButton(palette_);
    b->setObjectName(QStringLiteral("color%1").arg(i + 1));
    b->setFixedSize(18, 18);
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid gray; }")
                         .arg(FromOleColor(c).name()));
    // The popup is hidden before the pick, so it is already gone when handlers of Change run.
    connect(b, &QToolButton::clicked, self, [self, c] {
      self->palette_->hide();
      self->Pick(c);
    });
    // Filled row by row: i = 10, named "color11", goes to row 1, column 2, counted from 0.
    grid->addWidget(b, i / 8, i % 8);
  }
  column->addLayout(grid);
  other_ = new QPushButton(otherCaption_, palette_);
  other_->setObjectName(QStringLiteral("other"));
  connect(other_, &QPushButton::clicked, self, [self] {
    self->palette_->hide();
    self->ShowColorDialog();
  });
  column->addWidget(other_);
  return palette_;
}

ColorPicker::~ColorPicker() = default;

void ColorPicker::SetPickedColor(uint32_t color) {
  if (color == color_) return;
  color_ = color;
  update();
  emit Change(color_);
}

void ColorPicker::Pick(uint32_t color) { SetPickedColor(color); }

QString ColorPicker::OtherButtonCaption() const { return otherCaption_; }

void ColorPicker::SetOtherButtonCaption(const QString& caption) {
  otherCaption_ = caption;
  // Before the popup exists the caption is only kept; Palette gives it to the button when it makes
  // it.
  if (other_) other_->setText(caption);
}

void ColorPicker::ShowPalette() {
  // This call also sets palette_, used directly below, and the size must be settled before the
  // place is worked out from it.
  Palette()->adjustSize();
  QPoint at = mapToGlobal(QPoint(0, height()));
  // Kept on the screen: above the button when there is no room below it.
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    // With the button's top at 960, its height 24, a popup 150 high and the area's bottom at 1000,
    // 984 + 150 is too low, so the popup goes to 960 - 150 = 810.
    if (at.y() + palette_->height() > area.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - palette_->height());
    // The inner qMax keeps the upper bound from falling below the lower one when the popup is
    // wider than the screen; the left edge then wins.
    at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - palette_->width())));
  }
  palette_->move(at);
  palette_->show();
}

void ColorPicker::ShowColorDialog() {
  bool fullOpen = true;
  uint32_t start = color_;
  // Handlers write to these two locals through the pointers, so they must do it during the emit.
  // The picked colour itself stays as it is unless the dialog returns one.
  emit BeforeShowColorDialog(&fullOpen, &start);
  ColorRequest request;
  request.fullOpen = fullOpen;
  request.color = start;
  uint32_t chosen = 0;
  if (Ui().Color(request, &chosen)) Pick(chosen);
}

void ColorPicker::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  QPainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  QRect inner = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this).adjusted(2, 2, -2, -2);
  // Room on the right for the drop-down arrow.
  const int arrow = qMin(inner.height(), 12);
  // For an inner area 60 wide and 20 high starting at x = 0, arrow is 12, the swatch covers 0 to
  // 43 and the arrow 47 to 58.
  QRect swatch = inner.adjusted(0, 0, -(arrow + 4), 0);
  p.fillRect(swatch, FromOleColor(color_));
  p.setPen(palette().color(QPalette::ButtonText));
  // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and height,
  // hence the -1.
  p.drawRect(swatch.adjusted(0, 0, -1, -1));
  QStyleOption arrowOpt;
  arrowOpt.initFrom(this);
  arrowOpt.rect = QRect(inner.right() - arrow, inner.center().y() - arrow / 2, arrow, arrow);
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrowOpt, &p, this);
}

}  // namespace ui

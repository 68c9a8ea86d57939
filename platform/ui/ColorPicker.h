#pragma once
// A colour picker: a button that shows the picked colour and drops down a palette of 48 colours
// in six rows of eight, with a button that opens the full colour dialog of the dialog service.
// PickedColor is an OLE colour; one with the top bit set is a system colour, kept as it is and
// mapped to the palette only when painted. Change is raised with the new colour whenever the
// picked colour changes, by the user or by code. BeforeShowColorDialog comes before the full
// dialog opens; its two arguments start as true (open the full dialog with its custom part) and
// the picked colour, and whoever handles it may change them.

#include <QFrame>
#include <QPushButton>
#include <QString>
#include <array>
#include <cstdint>

namespace ui {

// The 48 colours of the drop-down palette, as OLE colours, in rows of eight from the top left.
// The first is the picker's own default, white.
extern const std::array<uint32_t, 48> kColorPickerPalette;

class ColorPicker : public QPushButton {
  Q_OBJECT
 public:
  explicit ColorPicker(QWidget* parent = nullptr);
  ~ColorPicker() override;

  uint32_t PickedColor() const { return color_; }
  void SetPickedColor(uint32_t color);
  uint32_t Color() const { return color_; }
  void SetColor(uint32_t color) { SetPickedColor(color); }

  QString OtherButtonCaption() const;
  void SetOtherButtonCaption(const QString& caption);

  // Drops the palette down (a click on the button does the same); the palette is a popup, so it
  // closes on a pick or a click elsewhere.
  void ShowPalette();
  // The drop-down: its colour buttons are named "color1" to "color48", its last one "other".
  QFrame* Palette() const;
  // Opens the full colour dialog as the palette's "Other..." button does.
  void ShowColorDialog();

 signals:
  void Change(uint32_t color);
  void BeforeShowColorDialog(bool* fullOpen, uint32_t* color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Pick(uint32_t color);

  uint32_t color_ = 0;
  QString otherCaption_;
  // Made on first use (Palette()).
  mutable QFrame* palette_ = nullptr;
  mutable QPushButton* other_ = nullptr;
};

}  // namespace ui

#pragma once
// A check box whose Value is 0 (clear), 1 (checked) or 2 (greyed: shown in the in-between
// state). Click is raised whenever the value changes, by the user or by code. A user's click
// clears a checked box and checks a clear or greyed one; only code greys a box.

#include <QCheckBox>
#include <QRect>

namespace ui {

inline constexpr int vbUnchecked = 0;
inline constexpr int vbChecked = 1;
inline constexpr int vbGrayed = 2;

// Places a check box in its designed place (pixels), widened where its caption needs more at the
// font it has, so that the caption shows whole. Returns the place taken.
QRect PlaceShowingCaption(QCheckBox* box, QRect place);

class CheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit CheckBox(const QString& caption = QString(), QWidget* parent = nullptr);

  int Value() const;
  // A value other than 0, 1 or 2 is "Invalid property value".
  void SetValue(int value);

 signals:
  void Click();

 protected:
  void nextCheckState() override;
};

}  // namespace ui

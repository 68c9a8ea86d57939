#pragma once
// A check box whose Value is 0 (clear), 1 (checked) or 2 (greyed: shown in the in-between
// state). Click is raised whenever the value changes, by the user or by code. A user's click
// clears a checked box and checks a clear or greyed one; only code greys a box.

#include <QCheckBox>

namespace ui {

inline constexpr int vbUnchecked = 0;
inline constexpr int vbChecked = 1;
inline constexpr int vbGrayed = 2;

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

#pragma once
// A link label that asks before it jumps: a click raises Click, then BeforeJump with a Cancel
// flag; unless the handler sets Cancel, the link opens its Address as read after the handler
// returned (so a handler may aim the link first). Address type 2 names a file or a folder of
// this machine, opened with the desktop's handler through the OS service. A link without an
// address opens nothing. TipText is the link's tooltip text, also readable as a value.

#include <QString>
#include <functional>

#include "platform/ui/LinkLabel.h"

namespace ui {

class ActiveLink : public LinkLabel {
  Q_OBJECT
 public:
  explicit ActiveLink(QWidget* parent = nullptr);

  QString TipText() const { return tipText_; }
  void SetTipText(const QString& text);

  // The handlers of the two events; either may be empty.
  std::function<void()> Click;
  std::function<void(bool& Cancel)> BeforeJump;

  // What a click with the left button does: Click, BeforeJump, then the jump unless cancelled.
  // Returns true when the link opened its address.
  bool Jump();

 protected:
  void mouseReleaseEvent(class QMouseEvent* event) override;

 private:
  QString tipText_;
};

}  // namespace ui

/*
 * Turns a left-button release into a jump: mouseReleaseEvent emits clicked(), then Jump runs the
 * handlers and picks the opener.
 */
#include "platform/ui/ActiveLink.h"

#include <QMouseEvent>
#include <QUrl>

#include "platform/os/OsService.h"

namespace ui {

ActiveLink::ActiveLink(QWidget* parent) : LinkLabel(parent) { AddressType = 2; }

void ActiveLink::SetTipText(const QString& text) {
  tipText_ = text;
  // Shown as plain text whatever it holds (a path may look like markup).
  setToolTip(text.isEmpty() ? QString() : QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
                                              QStringLiteral("</p>"));
}

bool ActiveLink::Jump() {
  if (Click) Click();
  bool cancel = false;
  if (BeforeJump) BeforeJump(cancel);
  if (cancel || Address.isEmpty()) return false;
  // fromLocalFile keeps characters such as # in the path; parsed as a URL, /a#b would lose b to
  // the fragment.
  if (AddressType == 2) return os::Os().OpenUrl(QUrl::fromLocalFile(Address));
  return Open();
}

void ActiveLink::mouseReleaseEvent(QMouseEvent* event) {
  // A press dragged off the label before the release does not jump.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
    Jump();
  }
  QLabel::mouseReleaseEvent(event);
}

}  // namespace ui

/*
 * Turns a left click into an opened address: the release handler emits clicked first, then Open
 * builds the target from the public fields, so a directly connected slot can still set them.
 */
#include "platform/ui/LinkLabel.h"

#include <QMouseEvent>
#include <QUrl>

#include "platform/os/OsService.h"

namespace ui {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, QColor(0, 0, 255));
  setPalette(p);
}

void LinkLabel::SetCaption(const QString& caption) {
  setText(caption);
  adjustSize();
}

QString MailToUrl(const QString& address, const QString& subject, const QString& body) {
  QString url = "mailto:" + QString::fromLatin1(QUrl::toPercentEncoding(address, "@"));
  QStringList query;
  if (!subject.isEmpty()) query << "subject=" + QString::fromLatin1(QUrl::toPercentEncoding(subject));
  if (!body.isEmpty()) query << "body=" + QString::fromLatin1(QUrl::toPercentEncoding(body));
  if (!query.isEmpty()) url += "?" + query.join("&");
  return url;
}

QString LinkLabel::Target() const {
  if (AddressType == 1) return MailToUrl(Address, MailSubject, MailBody);
  return Address;
}

bool LinkLabel::Open() {
  QString t = Target();
  if (t.isEmpty()) return false;
  // The mail form is encoded already and is parsed strictly; fromUserInput completes looser text,
  // such as a bare host name.
  QUrl url = AddressType == 1 ? QUrl::fromEncoded(t.toLatin1(), QUrl::StrictMode) : QUrl::fromUserInput(t);
  return os::Os().OpenUrl(url);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A press dragged off the label before release opens nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
    Open();
  }
  QLabel::mouseReleaseEvent(event);
}

}  // namespace ui

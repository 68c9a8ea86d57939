#pragma once
// A link label: plain caption text drawn as a link; a click opens its address (a web page, or
// with address type 1 a new mail with subject and body) through the OS service.

#include <QLabel>
#include <QString>

namespace ui {

class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit LinkLabel(QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  QString Address;
  int AddressType = 0;  // 0 web page, folder or file; 1 mail address
  QString MailSubject;
  QString MailBody;

  // The address that a click opens, with every part percent-encoded.
  QString Target() const;
  // Opens Target(); returns what the OS service answered.
  bool Open();

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A mail address with subject and body. Every part is percent-encoded, so that text taken from
// elsewhere (an error text naming a file) cannot add recipients or headers.
QString MailToUrl(const QString& address, const QString& subject, const QString& body);

}  // namespace ui

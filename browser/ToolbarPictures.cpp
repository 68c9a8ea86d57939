#include "browser/ToolbarPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>

namespace ToolbarPictures {

namespace {

constexpr int kSide = 48;  // drawn large, shown at the toolbar's icon size

const QColor kInk(40, 48, 60);
const QColor kFolder(232, 184, 74);
const QColor kFolderDark(196, 140, 40);
const QColor kPaper(250, 250, 246);
const QColor kBlue(52, 110, 200);
const QColor kRed(204, 52, 44);
const QColor kGreen(56, 150, 72);

QIcon Draw(const std::function<void(QPainter&)>& paint) {
  QPixmap pm(kSide, kSide);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  p.end();
  QIcon icon(pm);
  return icon;
}

void Folder(QPainter& p) {
  p.setPen(QPen(kFolderDark, 2));
  p.setBrush(kFolderDark);
  p.drawRoundedRect(QRectF(5, 11, 16, 8), 2, 2);
  p.setBrush(kFolder);
  p.drawRoundedRect(QRectF(5, 15, 38, 25), 3, 3);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, double width = 4) {
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  double a = std::atan2(to.y() - from.y(), to.x() - from.x());
  const double head = 9, spread = 0.55;
  QPolygonF tip;
  tip << to << QPointF(to.x() - head * std::cos(a - spread), to.y() - head * std::sin(a - spread))
      << QPointF(to.x() - head * std::cos(a + spread), to.y() - head * std::sin(a + spread));
  p.setBrush(c);
  p.setPen(QPen(c, 1));
  p.drawPolygon(tip);
}

void Photo(QPainter& p, QRectF r) {
  p.setPen(QPen(kInk, 2));
  p.setBrush(kPaper);
  p.drawRect(r);
  QRectF in = r.adjusted(4, 4, -4, -4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 200, 240));
  p.drawRect(in);
  QPolygonF hill;
  hill << in.bottomLeft() << QPointF(in.left() + in.width() * 0.4, in.top() + in.height() * 0.45)
       << QPointF(in.left() + in.width() * 0.65, in.top() + in.height() * 0.75)
       << QPointF(in.left() + in.width() * 0.8, in.top() + in.height() * 0.6) << in.bottomRight();
  p.setBrush(kGreen);
  p.drawPolygon(hill);
  p.setBrush(QColor(250, 210, 60));
  p.drawEllipse(QPointF(in.right() - in.width() * 0.22, in.top() + in.height() * 0.25), in.width() * 0.1,
                in.width() * 0.1);
}

void RotateArrow(QPainter& p, bool left) {
  Photo(p, QRectF(14, 18, 22, 22));
  QPainterPath arc;
  QRectF box(6, 4, 36, 30);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kBlue, 4, Qt::SolidLine, Qt::RoundCap));
  double start = left ? 20 : 160, span = left ? 140 : -140;
  arc.arcMoveTo(box, start);
  arc.arcTo(box, start, span);
  p.drawPath(arc);
  QPointF end = arc.currentPosition();
  double dir = left ? -1 : 1;
  QPolygonF tip;
  tip << QPointF(end.x() + dir * 1, end.y() + 9) << QPointF(end.x() - 7, end.y() - 2)
      << QPointF(end.x() + 7, end.y() - 2);
  p.setPen(QPen(kBlue, 1));
  p.setBrush(kBlue);
  p.drawPolygon(tip);
}

}  // namespace

QVector<QIcon> Make() {
  QVector<QIcon> icons;
  // 1 open folder
  icons << Draw([](QPainter& p) {
    Folder(p);
    p.setPen(QPen(kFolderDark, 2));
    p.setBrush(QColor(248, 214, 120));
    QPolygonF flap;
    flap << QPointF(10, 22) << QPointF(46, 22) << QPointF(40, 40) << QPointF(5, 40);
    p.drawPolygon(flap);
  });
  // 2 favorites: a star
  icons << Draw([](QPainter& p) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
      double r = (i % 2) ? 9 : 21, a = -M_PI / 2 + i * M_PI / 5;
      star << QPointF(24 + r * std::cos(a), 25 + r * std::sin(a));
    }
    p.setPen(QPen(QColor(190, 130, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(250, 200, 40));
    p.drawPolygon(star);
  });
  // 3 move: a photo and an arrow into a folder
  icons << Draw([](QPainter& p) {
    p.setPen(QPen(kFolderDark, 2));
    p.setBrush(kFolder);
    p.drawRoundedRect(QRectF(22, 22, 22, 18), 3, 3);
    Photo(p, QRectF(3, 5, 18, 16));
    Arrow(p, QPointF(12, 26), QPointF(30, 30), kBlue);
  });
  // 4 delete: a red cross
  icons << Draw([](QPainter& p) {
    p.setPen(QPen(kRed, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 12), QPointF(36, 36));
    p.drawLine(QPointF(36, 12), QPointF(12, 36));
  });
  // 5 rename: a text field with a cursor
  icons << Draw([](QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3, 14, 42, 20));
    QFont f = p.font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(6, 14, 30, 20), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("ab"));
    p.setPen(QPen(kBlue, 3));
    p.drawLine(QPointF(34, 9), QPointF(34, 39));
  });
  // 6 publish: a globe
  icons << Draw([](QPainter& p) {
    p.setPen(QPen(kBlue, 2.5));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(QRectF(5, 5, 38, 38));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(15, 5, 18, 38));
    p.drawLine(QPointF(24, 5), QPointF(24, 43));
    p.drawLine(QPointF(5, 24), QPointF(43, 24));
    p.drawLine(QPointF(9, 14), QPointF(39, 14));
    p.drawLine(QPointF(9, 34), QPointF(39, 34));
  });
  // 7 print: a printer
  icons << Draw([](QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(kPaper);
    p.drawRect(QRectF(13, 5, 22, 14));
    p.setBrush(QColor(150, 156, 168));
    p.drawRoundedRect(QRectF(4, 17, 40, 18), 3, 3);
    p.setBrush(kPaper);
    p.drawRect(QRectF(13, 29, 22, 14));
    p.drawLine(QPointF(17, 34), QPointF(31, 34));
    p.drawLine(QPointF(17, 38), QPointF(31, 38));
  });
  // 8 edit: a pencil
  icons << Draw([](QPainter& p) {
    p.translate(24, 24);
    p.rotate(-45);
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(250, 196, 60));
    p.drawRect(QRectF(-14, -5, 26, 10));
    p.setBrush(QColor(230, 120, 120));
    p.drawRect(QRectF(12, -5, 6, 10));
    QPolygonF tip;
    tip << QPointF(-14, -5) << QPointF(-22, 0) << QPointF(-14, 5);
    p.setBrush(QColor(240, 220, 180));
    p.drawPolygon(tip);
  });
  // 9 rotate left, 10 rotate right
  icons << Draw([](QPainter& p) { RotateArrow(p, true); });
  icons << Draw([](QPainter& p) { RotateArrow(p, false); });
  // 11 list: lines of a table
  icons << Draw([](QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(kPaper);
    p.drawRect(QRectF(6, 5, 36, 38));
    for (int i = 0; i < 5; ++i) {
      double y = 12 + i * 7;
      p.setPen(QPen(kBlue, 3));
      p.drawPoint(QPointF(12, y));
      p.setPen(QPen(kInk, 2));
      p.drawLine(QPointF(17, y), QPointF(37, y));
    }
  });
  // 12 slide show: a screen with a play mark
  icons << Draw([](QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(40, 44, 52));
    p.drawRoundedRect(QRectF(3, 8, 42, 30), 3, 3);
    QPolygonF play;
    play << QPointF(19, 15) << QPointF(33, 23) << QPointF(19, 31);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 220, 120));
    p.drawPolygon(play);
  });
  // 13 wallpaper: a monitor showing a picture
  icons << Draw([](QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(QColor(150, 156, 168));
    p.drawRect(QRectF(19, 36, 10, 5));
    p.drawRect(QRectF(12, 41, 24, 3));
    Photo(p, QRectF(3, 5, 42, 31));
  });
  // 14 settings: a gear
  icons << Draw([](QPainter& p) {
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
      double a0 = i * M_PI / teeth, a1 = (i + 1) * M_PI / teeth;
      double r = (i % 2) ? 15 : 20;
      QPointF p0(24 + r * std::cos(a0), 24 + r * std::sin(a0)), p1(24 + r * std::cos(a1), 24 + r * std::sin(a1));
      if (i == 0) gear.moveTo(p0);
      else gear.lineTo(p0);
      gear.lineTo(p1);
    }
    gear.closeSubpath();
    gear.addEllipse(QPointF(24, 24), 6, 6);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(160, 168, 182));
    p.drawPath(gear);
  });
  return icons;
}

}  // namespace ToolbarPictures

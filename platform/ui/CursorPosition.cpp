/*
 * Answers with the pointer's position from one replaceable function shared by the whole process,
 * or from QCursor while that function is empty.
 */
#include "platform/ui/CursorPosition.h"

#include <QCursor>

namespace ui {
namespace {
std::function<QPoint()>& Source() {
  static std::function<QPoint()> source;
  return source;
}
}  // namespace

QPoint GetCursorPos() {
  const std::function<QPoint()>& s = Source();
  return s ? s() : QCursor::pos();
}

std::function<QPoint()> SetCursorPosSource(std::function<QPoint()> source) {
  std::function<QPoint()> previous = std::move(Source());
  Source() = std::move(source);
  return previous;
}

}  // namespace ui

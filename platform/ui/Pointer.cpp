/*
 * Maps pointer codes to Qt cursor shapes and keeps the code in force beside Qt's own override
 * stack. Setting a code empties that stack and pushes at most one cursor. Reading checks the stack
 * first, so the stored code can't outlive an override cleared elsewhere.
 */
#include "platform/ui/Pointer.h"

#include <QApplication>
#include <QCursor>

namespace ui {

namespace {
int g_code = vbDefault;

bool ShapeOf(int code, Qt::CursorShape* shape) {
  switch (code) {
    case vbArrow: *shape = Qt::ArrowCursor; return true;
    case vbCrosshair: *shape = Qt::CrossCursor; return true;
    case vbIbeam: *shape = Qt::IBeamCursor; return true;
    case vbSizeAll:
    case vbSizePointer: *shape = Qt::SizeAllCursor; return true;
    case vbSizeNESW: *shape = Qt::SizeBDiagCursor; return true;
    case vbSizeNS: *shape = Qt::SizeVerCursor; return true;
    case vbSizeNWSE: *shape = Qt::SizeFDiagCursor; return true;
    case vbSizeWE: *shape = Qt::SizeHorCursor; return true;
    case vbUpArrow: *shape = Qt::UpArrowCursor; return true;
    case vbHourglass: *shape = Qt::WaitCursor; return true;
    case vbNoDrop: *shape = Qt::ForbiddenCursor; return true;
    case vbArrowHourglass: *shape = Qt::BusyCursor; return true;
    case vbArrowQuestion: *shape = Qt::WhatsThisCursor; return true;
    default: return false;
  }
}
}  // namespace

int ScreenMousePointer() {
  // Someone else removed the override (the error window does): no program-wide pointer is set.
  if (!QApplication::overrideCursor()) g_code = vbDefault;
  return g_code;
}

bool SetScreenMousePointer(int code) {
  Qt::CursorShape shape = Qt::ArrowCursor;
  bool named = ShapeOf(code, &shape);
  // Refused before the stack is touched: code 4, which has no case above, leaves the present
  // pointer as it was.
  if (!named && code != vbDefault && code != vbCustom) return false;
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (named) QApplication::setOverrideCursor(QCursor(shape));
  // 99 is stored as 0, so ScreenMousePointer never gives 99 back.
  g_code = named ? code : vbDefault;
  return true;
}

}  // namespace ui

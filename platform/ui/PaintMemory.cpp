#include "platform/ui/PaintMemory.h"

#include <QBackingStore>
#include <QImage>
#include <QPaintDevice>
#include <QWidget>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace ui {

namespace {

qsizetype PageSize() {
  static const qsizetype page = [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? qsizetype(size) : qsizetype(4096);
  }();
  return page;
}

}  // namespace

PaintMemory::PaintMemory(QWidget* window) : window_(window) {
  if (!window || !window->isWindow() || window->isVisible()) return;
  // A window shown maximised, full screen or minimised gets its size from the window system.
  if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
  window->winId();  // the native window, which the store paints for
  QBackingStore* store = window->backingStore();
  if (!store || window->size().isEmpty()) return;
  store->resize(window->size());
  QPaintDevice* device = store->paintDevice();
  if (!device || device->devType() != QInternal::Image) return;
  const QImage* image = static_cast<const QImage*>(device);
  // Read through the constant image: nothing of it is copied or detached.
  const uchar* bits = image->constBits();
  if (!bits || image->sizeInBytes() <= 0) return;
  bits_ = bits;
  bytes_ = image->sizeInBytes();
  // Whole pages only: the system puts pages in place, not parts of them.
  const std::uintptr_t page = std::uintptr_t(PageSize());
  const std::uintptr_t start = (std::uintptr_t(bits) + page - 1) / page * page;
  const std::uintptr_t end = (std::uintptr_t(bits) + std::uintptr_t(image->sizeInBytes())) / page * page;
  if (end <= start) return;
  next_ = reinterpret_cast<uchar*>(start);
  end_ = reinterpret_cast<uchar*>(end);
}

bool PaintMemory::Prepare(qsizetype bytes) {
  // A window shown or gone meanwhile has its store in use, or none; a store made again (its native
  // window made again) is another memory.
  if (next_ < end_ && (!window_ || window_->isVisible() || !Same())) next_ = end_;
  if (next_ >= end_) return false;
  const qsizetype page = PageSize();
  const qsizetype take = std::min<qsizetype>(end_ - next_, std::max(page, bytes / page * page));
  // Each page is written as it is, as the first paint would write it: the system puts it in place
  // (and a virtual machine's host maps it for this process), and its content stays. Asking the
  // system to put the pages in place without a write is not enough on a virtual machine whose host
  // maps each page at this process's first write of it.
  for (qsizetype at = 0; at < take; at += page) {
    volatile uchar* p = next_ + at;
    *p = *p;
  }
  next_ += take;
  return next_ < end_;
}

bool PaintMemory::Same() const {
  QBackingStore* store = window_->backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return false;
  const QImage* image = static_cast<const QImage*>(device);
  return image->constBits() == bits_ && image->sizeInBytes() == bytes_;
}

}  // namespace ui

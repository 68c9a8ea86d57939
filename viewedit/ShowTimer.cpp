/*
 * Puts a QTimer behind the ShowTimer interface, with both setters storing their value and then
 * calling Apply, which restarts or stops the QTimer.
 */
#include "viewedit/ShowTimer.h"

#include <QPointer>
#include <QTimer>

namespace {

class QtShowTimer : public ShowTimer {
 public:
  explicit QtShowTimer(QObject* owner) : timer_(new QTimer(owner)) {
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, [this] {
      if (Timer) Timer();
    });
  }
  ~QtShowTimer() override {
    if (timer_) delete timer_.data();
  }
  int Interval() const override { return interval_; }
  void SetInterval(int ms) override {
    interval_ = ms < 0 ? 0 : ms;
    Apply();
  }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool on) override {
    enabled_ = on;
    Apply();
  }

 private:
  void Apply() {
    if (!timer_) return;
    if (enabled_ && interval_ > 0) timer_->start(interval_);
    else timer_->stop();
  }
  // The QTimer's parent may delete it before this object goes; the guarded pointer then reads
  // null, so Apply and the destructor skip it.
  QPointer<QTimer> timer_;
  int interval_ = 0;
  bool enabled_ = false;
};

}  // namespace

std::unique_ptr<ShowTimer> MakeQtShowTimer(QObject* owner) { return std::make_unique<QtShowTimer>(owner); }

#pragma once
// The splitter that keeps its layout as a text, and the stack of views that share one place.

#include <QList>
#include <QSplitter>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace ui {

// The list/view splitter. Its layout is a text that start-up gives back unchanged, and it tells
// when it has laid out its children again (after a drag at once; after a resize once the window's
// own resize handling has run).
class ActiveSizer : public QSplitter {
  Q_OBJECT
 public:
  explicit ActiveSizer(QWidget* parent = nullptr);

  int SizerOptionA = 0;
  // The children's widths in pixels, joined by commas ("320,680").
  QString SplitterLayout() const;
  // A text that is not a layout of this splitter leaves the layout as it is. Given before the
  // splitter has its size, the widths are kept as proportions and applied at the first layout.
  void SetSplitterLayout(const QString& layout);

 signals:
  void AfterSizeChildren();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyPending();
  void QueueAfterSize();
  bool queued_ = false;
  QList<int> pending_;
};

// The view area: every child fills it; only one of them is shown at a time.
class ActiveSizerStack : public QWidget {
  Q_OBJECT
 public:
  explicit ActiveSizerStack(QWidget* parent = nullptr);
  int SizerOptionB = 0;
  void SetBackColor(uint32_t oleColor);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;
};

}  // namespace ui

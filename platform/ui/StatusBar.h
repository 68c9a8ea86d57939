#pragma once
// A status bar of panels, each found by its key or by its 1-based place.

#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ui {

class PanelText;

// The status bar: panels in order, each found by its key.
class StatusPanel {
 public:
  QString Key() const { return key_; }
  QString Text() const;
  void SetText(const QString& text);
  QString ToolTipText() const;
  void SetToolTipText(const QString& text);
  double MinWidth() const { return minWidth_; }  // twips
  void SetMinWidth(double twips);
  int AutoSize() const { return autoSize_; }  // 0 none, 1 spring, 2 contents
  void SetAutoSize(int mode);

 private:
  friend class StatusBar;
  StatusPanel(class StatusBar* owner, const QString& key);
  class StatusBar* owner_;
  QString key_;
  PanelText* label_;
  double minWidth_ = 0;
  int autoSize_ = 0;
};

class StatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit StatusBar(QWidget* parent = nullptr);
  ~StatusBar() override;

  void ClearPanels();
  StatusPanel* AddPanel(const QString& key);
  StatusPanel* Panel(int index) const;  // 1-based
  // A missing key is the "Element not found" error.
  StatusPanel* Panel(const QString& key) const;
  bool HasPanel(const QString& key) const { return Find(key) != nullptr; }
  // Writes the text of the panel with this key. A key the current set of panels lacks is passed
  // over: the panels differ between the views, and writers need not know which set shows.
  void SetPanelText(const QString& key, const QString& text);
  QStringList Keys() const;

 signals:
  // Every text written through SetPanelText, in order (a window's phrases, for its observers).
  void PanelTextSet(const QString& key, const QString& text);

 private:
  friend class StatusPanel;
  void Replace(StatusPanel* panel);
  StatusPanel* Find(const QString& key) const;  // nullptr for a missing key
  QVector<StatusPanel*> panels_;
};

}  // namespace ui

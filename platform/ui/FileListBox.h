#pragma once
// The controls of the main window that Qt does not offer in the form the browser uses them:
// a multi-selection list with a current entry, a top line and a fast selected-count; a toolbar
// whose buttons are found by key; a status bar of keyed panels; the splitter that keeps its
// layout as a text; the view area whose two views share one place; and the hidden file and
// directory lists that supply the directory's JPEG names and test that a directory exists.

#include <QHash>
#include <QIcon>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <QVector>
#include <cstdint>
#include <ctime>

class QAction;
class QLabel;

// ----------------------------------------------------------------------------------------------
// The file list: an extended multi-selection list (click, Shift-click, Ctrl-click, keyboard).
// Every entry's selected flag is mirrored in a plain vector, so that asking whether an entry is
// selected and how many are costs nothing even with thousands of disjoint selected entries.
class ListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit ListBox(QWidget* parent = nullptr);
  ~ListBox() override;

  int ListCount() const { return count(); }
  QString List(int index) const;
  void Clear();
  void AddItems(const QStringList& texts);

  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  // Selects the given entries (ascending indexes) in one step; others keep their state.
  void SelectIndexes(const QVector<int>& indexes);
  int SelCount() const { return selCount_; }

  // The entry with the keyboard focus, -1 for none. Setting it never changes a selected flag.
  int ListIndex() const;
  void SetListIndex(int index);

  // The first visible entry. A top line set while the list is not laid out yet (a hidden window)
  // is kept and applied, as far as the list can scroll, each time the list is laid out, until
  // the list is scrolled some other way.
  int TopIndex() const;
  void SetTopIndex(int index);

 signals:
  void MouseDown(int button);
  void MouseUp(int button);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void updateGeometries() override;

 private:
  void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void Resync();
  void ApplyPendingTop();

  int MaxTop() const;

  QVector<char> selected_;
  int selCount_ = 0;
  int pendingTop_ = -1;
  bool applyingTop_ = false;
};

// ----------------------------------------------------------------------------------------------
// One button of the toolbar. Style 0 is an ordinary button, 3 a separator and 4 a placeholder
// (a gap the width of a button).
class Toolbar;
class ToolbarButton {
 public:
  QString Key() const { return key_; }
  void SetKey(const QString& key) { key_ = key; }
  int Image() const { return image_; }
  void SetImage(int image);
  int Style() const { return style_; }
  void SetStyle(int style);
  QString ToolTipText() const { return toolTip_; }
  void SetToolTipText(const QString& text);
  int Value() const { return value_; }
  void SetValue(int value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Index() const;  // 1-based place on the toolbar
  QAction* Action() const { return action_; }

 private:
  friend class Toolbar;
  explicit ToolbarButton(Toolbar* owner) : owner_(owner) {}
  void Rebuild();
  void Sync();

  Toolbar* owner_;
  QAction* action_ = nullptr;
  QString key_;
  int image_ = 0;
  int style_ = 0;
  QString toolTip_;
  int value_ = 0;
  bool enabled_ = true;
};

class Toolbar : public QToolBar {
  Q_OBJECT
 public:
  explicit Toolbar(QWidget* parent = nullptr);
  ~Toolbar() override;

  bool AllowCustomize = true;
  // The pictures, numbered from 1.
  void SetImageList(const QVector<QIcon>* images) { images_ = images; }
  QIcon Picture(int number) const;

  void Clear();
  ToolbarButton* Add();
  int Count() const { return int(buttons_.size()); }
  // 1-based; a missing index or key is the "Element not found" error.
  ToolbarButton* Button(int index) const;
  ToolbarButton* Button(const QString& key) const;

 signals:
  void ButtonClick(ToolbarButton* button);

 private:
  friend class ToolbarButton;
  QAction* ActionAfter(const ToolbarButton* b) const;
  QVector<ToolbarButton*> buttons_;
  const QVector<QIcon>* images_ = nullptr;
};

// ----------------------------------------------------------------------------------------------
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
  QLabel* Label() const { return label_; }

 private:
  friend class StatusBar;
  StatusPanel(class StatusBar* owner, const QString& key);
  class StatusBar* owner_;
  QString key_;
  QLabel* label_;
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
  int PanelCount() const { return int(panels_.size()); }
  StatusPanel* Panel(int index) const;  // 1-based
  // A missing key is the "Element not found" error.
  StatusPanel* Panel(const QString& key) const;
  bool HasPanel(const QString& key) const;
  QStringList Keys() const;

 private:
  friend class StatusPanel;
  void Replace(StatusPanel* panel);
  QVector<StatusPanel*> panels_;
};

// ----------------------------------------------------------------------------------------------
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

// ----------------------------------------------------------------------------------------------
// The hidden file list: the regular, non-hidden files of a directory whose names match the
// pattern without regard to case, ascending by name without regard to case. Each file is looked
// at once; its size and modified time are kept for the sort keys.
class FileListBox {
 public:
  struct Entry {
    QString name;
    qint64 size = -1;    // -1 until known
    time_t modified = 0;
    bool statted = false;
  };

  QString Pattern = QStringLiteral("*.jpg");
  bool Archive = true, Normal = true, ReadOnly = true, Hidden = false, System = false;

  QString Path() const { return path_; }
  // Points the list at a directory without reading it.
  void SetPath(const QString& path) { path_ = path; }
  // Reads the directory again; a missing directory leaves the list empty.
  void Refresh();
  int ListCount() const { return int(entries_.size()); }
  QString List(int index) const { return entries_.value(index).name; }
  // The size and modified time of entry index, read once and then kept.
  const Entry& Info(int index);

 private:
  QString path_;
  QVector<Entry> entries_;
};

// The hidden directory list: pointing it at a directory fails (path not found) when the
// directory is missing or cannot be listed.
class DirListBox {
 public:
  QString Path() const { return path_; }
  void SetPath(const QString& path);

 private:
  QString path_;
};

// The "Element not found" error of keyed collections.
inline constexpr int errElementNotFound = 35601;

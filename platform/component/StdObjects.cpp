/*
 * Implements the font, picture and data objects behind the creator functions, with reference
 * counting and QueryInterface inherited from SingleInterfaceObject. The font's setters go through
 * Change, which stores a differing value and then tells the advised sinks; the creators write the
 * fields directly, before a sink can be advised. The picture keeps the image given at
 * construction, while the data object follows a QMimeData that may be destroyed elsewhere.
 */
#include "platform/component/StdObjects.h"

#include <QMimeData>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace component {

namespace {

class StdFont final : public SingleInterfaceObject<IFont, IID_IFont> {
 public:

  QString Name() override { return name_; }
  void SetName(const QString& name) override { Change(name_, name); }
  double Size() override { return size_; }
  void SetSize(double points) override { Change(size_, points); }
  // Bold is derived from the weight: after SetWeight(650) it reads true, yet SetBold(true) still
  // moves the weight to 700 and notifies.
  bool Bold() override { return weight_ >= 600; }
  void SetBold(bool bold) override { Change(weight_, int16_t(bold ? 700 : 400)); }
  bool Italic() override { return italic_; }
  void SetItalic(bool italic) override { Change(italic_, italic); }
  bool Underline() override { return underline_; }
  void SetUnderline(bool underline) override { Change(underline_, underline); }
  bool Strikethrough() override { return strike_; }
  void SetStrikethrough(bool strikethrough) override { Change(strike_, strikethrough); }
  int16_t Weight() override { return weight_; }
  void SetWeight(int16_t weight) override { Change(weight_, weight); }

  QFont ToQFont() override {
    QFont f(name_);
    if (size_ > 0) f.setPointSizeF(size_);
    // Qt's weights run from 100 to 900 like the font object's; anything outside is clamped.
    f.setWeight(QFont::Weight(std::clamp<int>(weight_, 100, 900)));
    f.setItalic(italic_);
    f.setUnderline(underline_);
    f.setStrikeOut(strike_);
    return f;
  }

  void Advise(IFontNotify* sink) override {
    // Sinks are held as plain pointers without a reference, so one must unadvise before it is
    // destroyed. A repeated Advise is ignored, so a single Unadvise suffices.
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
  }
  void Unadvise(IFontNotify* sink) override { std::erase(sinks_, sink); }

  QString name_;
  double size_ = 0;
  int16_t weight_ = 400;
  bool italic_ = false;
  bool underline_ = false;
  bool strike_ = false;

 private:
  template <class T>
  void Change(T& field, T value) {
    if (field == value) return;
    field = value;
    // A sink may unadvise itself while it is told.
    const std::vector<IFontNotify*> sinks = sinks_;
    // The copy keeps the loop valid while sinks_ changes, and the second lookup skips a sink that
    // an earlier one removed.
    for (IFontNotify* s : sinks)
      if (std::find(sinks_.begin(), sinks_.end(), s) != sinks_.end()) s->FontChanged();
  }

  std::vector<IFontNotify*> sinks_;
};

class StdPicture final : public SingleInterfaceObject<IPicture, IID_IPicture> {
 public:
  explicit StdPicture(QImage image) : image_(std::move(image)) {}
  QImage Image() override { return image_; }

 private:
  QImage image_;
};

class DataObject final : public SingleInterfaceObject<IDataObject, IID_IDataObject> {
 public:
  DataObject(QMimeData* data, bool owns) : data_(data), owns_(owns) {}
  ~DataObject() {
    // The QPointer turns null if the data was destroyed elsewhere, and then nothing is deleted.
    if (owns_) delete data_.data();
  }
  QMimeData* MimeData() override { return data_.data(); }

 private:
  QPointer<QMimeData> data_;
  bool owns_;
};

}  // namespace

IFont* CreateStdFont(const QString& name, double points, bool bold, bool italic, bool underline,
                     bool strikethrough) {
  auto* f = new StdFont;
  f->name_ = name;
  f->size_ = points;
  f->weight_ = bold ? 700 : 400;
  f->italic_ = italic;
  f->underline_ = underline;
  f->strike_ = strikethrough;
  return f;
}

IFont* CreateStdFont(const QFont& font) {
  // A font sized in pixels reports a point size of -1; it is stored as 0, which ToQFont leaves
  // unset.
  auto* f = static_cast<StdFont*>(CreateStdFont(font.family(), font.pointSizeF() > 0 ? font.pointSizeF() : 0,
                                                false, font.italic(), font.underline(), font.strikeOut()));
  // Replaces the 400 set by the call above, so a weight such as 600 survives exactly.
  f->weight_ = int16_t(font.weight());
  return f;
}

IPicture* CreateStdPicture(const QImage& image) { return new StdPicture(image); }

IDataObject* CreateDataObject(QMimeData* data, bool owns) { return new DataObject(data, owns); }

}  // namespace component

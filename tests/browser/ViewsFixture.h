#pragma once
// The main window's view under test: JPEG files of chosen sizes and colours made by TurboJPEG,
// the window listed and activated, selections loaded, and a recorder that notes what the
// "Status" panel and the progress bar show while a load lets events run.

#include <turbojpeg.h>

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QTimer>
#include <functional>
#include <vector>

#include "browser/BrowserFixture.h"
#include "browser/ThumbnailGrid.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/ProgressBar.h"
#include "shell/frmProgress.h"
#include "support/JpegFixtures.h"
#include "viewedit/frmFullScreen.h"

namespace views_testing {

// A w x h JPEG of one colour, or (textured) a gradient that compresses like a photograph.
inline QByteArray MakeJpeg(int w, int h, QRgb color = qRgb(0, 255, 0), bool textured = false) {
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &px[(size_t(y) * w + x) * 3];
      if (textured) {
        p[0] = (unsigned char)(x * 255 / std::max(1, w - 1));
        p[1] = (unsigned char)(y * 255 / std::max(1, h - 1));
        p[2] = (unsigned char)((x ^ y) & 0xFF);
      } else {
        p[0] = (unsigned char)qRed(color);
        p[1] = (unsigned char)qGreen(color);
        p[2] = (unsigned char)qBlue(color);
      }
    }
  return testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_444, 100);
}

// Notes every change of the "Status" text and of the progress bar while events run (a timer of
// no delay fires at each pass of the event loop, and the loads let events run after each step).
class Recorder : public QObject {
 public:
  explicit Recorder(std::function<QString()> status) : status_(std::move(status)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Sample(); });
    timer_.start(0);
  }
  void Sample() {
    const QString s = status_();
    if (statuses.isEmpty() || statuses.last() != s) statuses << s;
    if (frmProgress* p = frmProgress::Form()) {
      const int v = p->prgProgress->ProgressValue();
      if (bar.empty() || bar.back() != v) bar.push_back(v);
      if (onProgressOpen) onProgressOpen(int(statuses.size()));
    }
    if (onSample) onSample();
  }
  QStringList statuses;
  std::vector<int> bar;
  std::function<void(int)> onProgressOpen;
  std::function<void()> onSample;

 private:
  std::function<QString()> status_;
  QTimer timer_;
};

class ViewsTest : public browser_testing::MainWindowTest {
 protected:
  QString WriteJpeg(const QString& name, int w, int h, QRgb color = qRgb(0, 255, 0), bool textured = false) {
    EXPECT_TRUE(testing_support::WriteFile(Dir() + name, MakeJpeg(w, h, color, textured))) << name.toStdString();
    return Dir() + name;
  }

  QString WriteText(const QString& name) {
    EXPECT_TRUE(testing_support::WriteFile(Dir() + name, "not a picture"));
    return Dir() + name;
  }

  // Lists the folder, shows the window and makes it the active window.
  frmLumora* OpenActive() {
    frmLumora* f = Open();
    f->resize(1200, 800);
    QApplication::setActiveWindow(f);
    QCoreApplication::processEvents();
    return f;
  }

  // Selects the rows and shows them as the list's release would; the window is the active one
  // again afterwards (the progress window of a grid took that from it).
  void Show(std::initializer_list<int> rows) {
    Select(rows);
    modViews::LoadJPGs(true, true);
    QApplication::setActiveWindow(frmLumora::Form());
  }

  // Closes the full-screen window as soon as it is open (closer fires at each pass of the event
  // loop); whileOpen receives the status text shown meanwhile.
  void CloseFullScreenWhenOpen(QTimer& closer, QString& whileOpen) {
    QObject::connect(&closer, &QTimer::timeout, [this, &whileOpen] {
      if (!frmFullScreen::Form()) return;
      whileOpen = StatusText();
      frmFullScreen::Form()->accept();
    });
    closer.start(0);
  }

  imaging::ImageView* Thumb(int k) const { return frmLumora::Form()->imgXThumbnail.value(k); }

  QStringList ThumbNames() const {
    QStringList out;
    frmLumora* f = frmLumora::Form();
    for (int k = 1; k <= ThumbnailCount; ++k) out << f->imgXThumbnail[k]->ImageInfo().SourceFileName();
    return out;
  }
};

}  // namespace views_testing

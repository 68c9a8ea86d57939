/*
 * Works out wallpaper sizes, remaining view numbers, failure text and volume roots, keeping no
 * state between calls; WallpaperSize takes its scale from WallpaperFactor.
 */
#include "browser/FileCommands.h"

#include <QStorageInfo>
#include <cmath>

#include "platform/os/FileName.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/modFile.h"

namespace fileCommands {

float WallpaperFactor(double percentOfScreen) {
  const float f = static_cast<float>(percentOfScreen / 100.0);
  // 10 percent becomes exactly 0.1f and is kept; 5, 150 or a NaN gives full size.
  if (f >= 0.1f && f <= 1.0f) return f;
  return 1.0f;
}

QSize WallpaperSize(int w, int h, double percentOfScreen, float SW, float SH, float TX, float TY) {
  const double f = WallpaperFactor(percentOfScreen);
  double width, height;
  if (w >= h) {
    width = double(SW) / double(TX) * f;
    // A 4000 x 3000 picture at 50 percent on 28800 twips, 15 per pixel: width 960, height 200 *
    // 7.2 * 0.5 = 720.
    height = (double(h) / double(TY)) * (double(SW) / double(w)) * f;
  } else {
    height = double(SH) / double(TY) * f;
    width = (double(SH) / double(h)) * (double(w) / double(TX)) * f;
  }
  // A 0 x 0 picture ends here, its height being 0 times infinity, a NaN.
  if (!std::isfinite(width) || !std::isfinite(height)) RaiseError(errDivisionByZero);
  return QSize(RoundToLong(width), RoundToLong(height));
}

QVector<int> KeptThumbnails(const QStringList& selectedEntries, const QVector<QString>& viewFileNames) {
  QVector<int> table;
  QVector<bool> taken(viewFileNames.size(), false);
  for (const QString& entry : selectedEntries) {
    for (int n = 0; n < viewFileNames.size(); ++n) {
      // Entries a, a against views a, b, a give 1 and 3; an entry with no free match adds nothing.
      if (taken[n] || viewFileNames[n] != entry) continue;
      taken[n] = true;
      table << n + 1;
      break;
    }
  }
  return table;
}

QString FailureStatus(const QString& verb, const QStringList& fileNames) {
  return verb + " failed: " + os::ShownNameLine(fileNames, 5) + QStringLiteral("  ");
}

QString VolumeRootOf(const QString& directory) {
  QStorageInfo volume(directory);
  QString root = volume.isValid() ? volume.rootPath() : QString();
  if (root.isEmpty()) root = QStringLiteral("/");
  return modFile::QualifyPath(root);
}

}  // namespace fileCommands

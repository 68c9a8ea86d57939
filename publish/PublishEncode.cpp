// The processing and encoding of one published picture through the imaging component: resized
// with its proportions kept, sharpened and gamma-corrected by the editor's filters, and encoded
// at the quality with the source's metadata kept (Orientation 1, as the pixels stand upright).
#include "platform/imaging/ImageObject.h"
#include "publish/PublishPipeline.h"

namespace publishpipeline {

QByteArray ProcessedJpeg(const QImage& decoded, const QString& sourcePath, int n, const Settings& settings) {
  imaging::ImageObject image;
  image.Loader().LoadDecoded(decoded, sourcePath, imaging::kNoUndo);
  if (n > 0) image.Geometry().ResizeImage(n, 0, 13, imaging::kNoUndo);
  image.SetJpegQuality(settings.quality);
  if (settings.sharpen > 0) image.Filters().ApplySharpen(settings.sharpen, 3, true, imaging::kNoUndo);
  if (settings.gamma != 0) image.Filters().ApplyGamma(1.0 + double(settings.gamma) / 100.0, imaging::kNoUndo);
  image.SetSaveOptions(0x3FFF);
  return image.Saver().JpegBytes();
}

}  // namespace publishpipeline

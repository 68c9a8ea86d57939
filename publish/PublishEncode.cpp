// The processing and encoding of one published picture through the imaging component: resized
// with its proportions kept, sharpened and gamma-corrected by the editor's filters (in one pass on
// the calling thread, which is already one of the run's workers), and encoded at the quality with
// the source's metadata kept (Orientation 1, as the pixels stand upright).
#include "platform/imaging/FitSize.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/PictureMemory.h"
#include "publish/PublishPipeline.h"

namespace publishpipeline {

QByteArray ProcessedJpeg(const QImage& decoded, const QString& sourcePath, int n, const Settings& settings) {
  QImage picture = decoded;
  if (n > 0) {
    const QSize fit = imaging::FitLongerSide(decoded.width(), decoded.height(), n);
    if (fit.width() > imaging::MaxSide || fit.height() > imaging::MaxSide)
      throw imaging::ImagingError(QString::fromLatin1(imaging::errors::kTooLarge));
    imaging::NeedMemory(int64_t(fit.width()) * fit.height() * 4);
    picture = imaging::ResampleLanczos(decoded, fit.width(), fit.height());
  }
  if (settings.sharpen > 0 || settings.gamma != 0)
    picture = imaging::SharpenAndGamma(picture, settings.sharpen, 1.0 + double(settings.gamma) / 100.0);
  imaging::ImageObject image;
  image.Loader().LoadDecoded(picture, sourcePath, imaging::kNoUndo);
  image.SetJpegQuality(settings.quality);
  image.SetSaveOptions(0x3FFF);
  return image.Saver().JpegBytes();
}

}  // namespace publishpipeline

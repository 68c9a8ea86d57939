// The processing and encoding of one published picture. It needs the imaging component's
// sharpen and gamma filters and its JPEG writer (quality and kept metadata into memory); until
// the component has them, every picture that is to be processed fails with this description,
// so a run that needs one is reported as failed, never as complete. Plain copies are made.
#include "platform/imaging/Codec.h"
#include "publish/PublishPipeline.h"

namespace publishpipeline {

QByteArray ProcessedJpeg(const QImage&, const QString&, int, const Settings&) {
  throw imaging::ImagingError(QStringLiteral("Writing JPEG files is not available"));
}

}  // namespace publishpipeline

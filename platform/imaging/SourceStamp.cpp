/*
 * Reduces stat results to integers that compare by value; the path lookup ends in the same
 * conversion.
 */
#include "platform/imaging/SourceStamp.h"

#include <sys/stat.h>

#include "platform/os/FileName.h"

namespace imaging {

SourceStamp SourceStamp::Of(const QString& path) {
  SourceStamp stamp;
  struct stat st;
  // Stamps from failed lookups compare equal to each other, so callers must check known as well.
  if (path.isEmpty() || ::stat(os::PathBytes(path).constData(), &st) != 0) return stamp;
  return Of(st);
}

SourceStamp SourceStamp::Of(const struct stat& st) {
  SourceStamp stamp;
  stamp.known = true;
  stamp.dev = uint64_t(st.st_dev);
  stamp.ino = uint64_t(st.st_ino);
  stamp.size = int64_t(st.st_size);
  // For example, 2 s and 5 ns become 2000000005.
  stamp.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

}  // namespace imaging

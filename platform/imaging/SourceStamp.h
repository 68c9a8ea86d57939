#pragma once
#include <QString>
#include <cstdint>

struct stat;

namespace imaging {

// The identity of a file as it was when looked at: device and inode, size and modification
// time. A file replaced or rewritten since has another.
struct SourceStamp {
  bool known = false;  // false: the file could not be looked at
  uint64_t dev = 0, ino = 0;
  int64_t size = 0, mtimeNs = 0;
  // The identity of the file at path now. Thread-safe.
  static SourceStamp Of(const QString& path);
  // The identity in what fstat or stat gave for a file.
  static SourceStamp Of(const struct stat& st);
  bool operator==(const SourceStamp&) const = default;
};

}  // namespace imaging

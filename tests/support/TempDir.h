#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace testing_support {

// A temporary folder that is removed whole even when it holds names that are not UTF-8.
// QTemporaryDir removes through QString names, which cannot spell such a name again, so a
// fixture with "caf\xE9.jpg" would stay behind in /tmp after every run.
class TempDir : public QTemporaryDir {
 public:
  using QTemporaryDir::QTemporaryDir;
  ~TempDir();
};

// Removes a folder and everything under it, name by name as bytes, without following links.
// True when nothing of it is left.
bool RemoveTree(const QByteArray& folder);

}  // namespace testing_support

// The memory a control group leaves the program: the program's own group and every group above
// it bound it, under either hierarchy, wherever the group sits (a desktop session puts programs
// deep in a tree of slices, never at the root).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/os/Memory.h"

namespace {

constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
constexpr int64_t kMiB = int64_t(1) << 20;

// A control group's files under the mounted hierarchy.
void Write(const QString& root, const QString& group, const char* name, const QByteArray& text) {
  ASSERT_TRUE(QDir().mkpath(root + group));
  QFile f(root + group + "/" + name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text + "\n");
}

QByteArray Mib(int64_t n) { return QByteArray::number(qlonglong(n * kMiB)); }

TEST(MemoryGroups, TheTightestOfTheProcessGroupAndItsAncestorsBounds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path();
  const QString own = "/user.slice/user-1000.slice/app.slice/lumora.scope";
  // Unified hierarchy: the session's slice allows 3 GiB and uses 1; the program's own scope has no
  // limit of its own; a group beside it (not this program's) is tight and must not count.
  Write(root, own, "memory.max", "max");
  Write(root, own, "memory.current", Mib(200));
  Write(root, "/user.slice/user-1000.slice", "memory.max", Mib(3072));
  Write(root, "/user.slice/user-1000.slice", "memory.current", Mib(1024));
  Write(root, "/user.slice/user-1000.slice/other.scope", "memory.max", Mib(10));
  Write(root, "/user.slice/user-1000.slice/other.scope", "memory.current", Mib(9));
  EXPECT_EQ(os::GroupHeadroom(("0::" + own + "\n").toStdString(), root.toStdString()), 2048 * kMiB);

  // Its own limit, tighter still, wins; one used beyond its limit leaves nothing.
  Write(root, own, "memory.max", Mib(700));
  EXPECT_EQ(os::GroupHeadroom(("0::" + own + "\n").toStdString(), root.toStdString()), 500 * kMiB);
  Write(root, own, "memory.current", Mib(800));
  EXPECT_EQ(os::GroupHeadroom(("0::" + own + "\n").toStdString(), root.toStdString()), 0);
}

TEST(MemoryGroups, TheFirstHierarchysMemoryControllerCountsAndItsNoLimitIsNone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path();
  const std::string groups = "9:name=systemd:/\n5:devices:/\n4:cpu,memory:/jobs/a1\n0::/\n";
  Write(root, "/memory/jobs/a1", "memory.limit_in_bytes", "9223372036854771712");
  Write(root, "/memory/jobs/a1", "memory.usage_in_bytes", Mib(50));
  Write(root, "/memory/jobs", "memory.limit_in_bytes", Mib(1000));
  Write(root, "/memory/jobs", "memory.usage_in_bytes", Mib(400));
  EXPECT_EQ(os::GroupHeadroom(groups, root.toStdString()), 600 * kMiB);
  // Without a limit anywhere there is nothing to bound.
  Write(root, "/memory/jobs", "memory.limit_in_bytes", "9223372036854771712");
  EXPECT_GT(os::GroupHeadroom(groups, root.toStdString()), int64_t(1) << 60);
}

TEST(MemoryGroups, NamesOutsideTheHierarchyOrWithoutFilesSetNoLimit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path();
  // A limit just above the mount point that a climbing path would reach.
  Write(root, "", "memory.max", Mib(5));
  Write(root, "", "memory.current", Mib(1));
  const std::string base = root.toStdString() + "/sub";
  ASSERT_TRUE(QDir().mkpath(root + "/sub"));
  struct Case {
    const char* groups;
  } cases[] = {{""}, {"garbage"}, {"0::/../"}, {"0::/a/../.."}, {"0::relative"}, {"0::/missing/group\n"}};
  for (const Case& c : cases)
    EXPECT_EQ(os::GroupHeadroom(c.groups, base), kNone) << "groups: " << c.groups;
}

}  // namespace

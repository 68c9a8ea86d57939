// The allocator's policy keeps what large buffers freed in each thread's heap, for the thread's
// next picture, and the end of batch work gives it all back. A helper program built without the
// sanitizers (whose allocators stand in for the system's) does the work in a process of its own
// and reports its resident memory before, at its highest and after.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ImagingFixtures.h"

#ifdef LUMORA_KEPT_MEMORY
namespace {

struct Figures {
  long before = 0, peak = 0, after = 0;
  long Kept() const { return after - before; }
  long Used() const { return peak - before; }
};

// Runs the helper with args; fails the test when it fails.
Figures RunHelper(const QStringList& args) {
  Figures f;
  QProcess helper;
  helper.start(QStringLiteral(LUMORA_KEPT_MEMORY), args);
  EXPECT_TRUE(helper.waitForFinished(300000));
  EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
  const QString out = QString::fromLatin1(helper.readAllStandardOutput());
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^before (\\d+) peak (\\d+) after (\\d+)")).match(out);
  EXPECT_TRUE(m.hasMatch()) << out.toStdString();
  if (m.hasMatch()) f = {m.captured(1).toLong(), m.captured(2).toLong(), m.captured(3).toLong()};
  return f;
}

}  // namespace

TEST(KeptMemory, ThePolicyKeepsEveryThreadsFreedBuffersUntilTheBatchEnds) {
  constexpr long kFreedKb = 4 * 40 * 1024;
  struct Case {
    bool policy;
    bool batch;
    bool kept;
  };
  // Without the policy such buffers are mappings of their own, gone when freed; with it each
  // thread's heap keeps its buffer, unless the buffers were batch work, which has ended.
  for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false},
                        Case{false, true, false}}) {
    SCOPED_TRACE(testing::Message() << "policy " << c.policy << " batch " << c.batch);
    QStringList args{QString::number(c.policy)};
    if (c.batch) args << QStringLiteral("batch");
    const Figures f = RunHelper(args);
    EXPECT_GE(f.Used(), kFreedKb * 9 / 10);
    if (c.kept) {
      EXPECT_GE(f.Kept(), kFreedKb * 9 / 10);
    } else {
      EXPECT_LT(f.Kept(), kFreedKb / 10);
    }
  }
}

// A batch rotate of large pictures (four turns at once, each holding tens of megabytes) leaves
// almost nothing behind once it has ended.
TEST(KeptMemory, ABatchRotateGivesItsMemoryBackAtItsEnd) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray picture = fixtures::MakeJpeg(3000, 2000);
  ASSERT_FALSE(picture.isEmpty());
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(fixtures::WriteBytes(dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i)), picture));
  const Figures f = RunHelper({QStringLiteral("rotate"), dir.path()});
  // Four turns of 6-megapixel pictures hold their files, their packed coefficients and the rows
  // they make, well over 24 MB between them; without the give-back the workers' heaps and the
  // chunks kept for the next turn would hold most of it.
  EXPECT_GE(f.Used(), 24 * 1024L);
  EXPECT_LT(f.Kept(), 12 * 1024L);
  // Every file was turned.
  tjhandle t = tjInitDecompress();
  for (int i = 0; i < 8; ++i) {
    const QByteArray turned = fixtures::ReadBytes(dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i)));
    int w = 0, h = 0, ss = 0, cs = 0;
    EXPECT_EQ(tjDecompressHeader3(t, reinterpret_cast<const unsigned char*>(turned.constData()),
                                  static_cast<unsigned long>(turned.size()), &w, &h, &ss, &cs),
              0);
    EXPECT_EQ(QSize(w, h), QSize(2000, 3000)) << i;
  }
  tjDestroy(t);
}
#endif

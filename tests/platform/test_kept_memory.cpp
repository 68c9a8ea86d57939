// The allocator's policy keeps what large buffers freed in each thread's heap, for the thread's
// next picture. A helper program built without the sanitizers (whose allocators stand in for the
// system's) runs four threads that each fill and free a 40 MB buffer and reports its resident
// memory before and after.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#ifdef LUMORA_KEPT_MEMORY
TEST(KeptMemory, ThePolicyKeepsEveryThreadsFreedBuffersAndNothingElseDoes) {
  constexpr long kFreedKb = 4 * 40 * 1024;
  struct Case {
    bool policy;
    bool kept;
  };
  // Without the policy such buffers are mappings of their own, gone when freed; with it each
  // thread's heap keeps its buffer.
  for (const Case& c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "policy " << c.policy);
    QProcess helper;
    helper.start(QStringLiteral(LUMORA_KEPT_MEMORY), {QString::number(c.policy)});
    ASSERT_TRUE(helper.waitForFinished(60000));
    ASSERT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    const QString out = QString::fromLatin1(helper.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^before (\\d+) after (\\d+)")).match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    const long kept = m.captured(2).toLong() - m.captured(1).toLong();
    if (c.kept) {
      EXPECT_GE(kept, kFreedKb * 9 / 10);
    } else {
      EXPECT_LT(kept, kFreedKb / 10);
    }
  }
}
#endif

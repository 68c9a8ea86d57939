// Start-up with a settings store that another process keeps locked: it waits about a second at
// most, warns once, works on from defaults in memory, and what it wrote meanwhile reaches the
// store once the lock is gone.

#include <sqlite3.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <thread>

#include "BrowserFixture.h"
#include "platform/registry/Reg.h"
#include "support/Patience.h"

#ifndef LUMORA_STORE_LOCKER
#error "the tests need the path of the store_locker program"
#endif

using namespace browser_testing;

namespace {

using testing_support::kPatienceMs;

// Another process holding the store's file locked until Release.
class Locker {
 public:
  explicit Locker(const QString& file) {
    p_.start(QStringLiteral(LUMORA_STORE_LOCKER), {file});
    if (!p_.waitForStarted(kPatienceMs)) return;
    while (!p_.canReadLine())
      if (!p_.waitForReadyRead(kPatienceMs)) return;
    locked_ = p_.readLine().startsWith("locked");
  }
  ~Locker() { Release(); }
  bool Locked() const { return locked_; }
  // Returns once the process has ended, and with it its lock.
  bool Release() {
    if (p_.state() == QProcess::NotRunning) return true;
    p_.closeWriteChannel();
    return p_.waitForFinished(kPatienceMs);
  }

 private:
  QProcess p_;
  bool locked_ = false;
};

// A value as the store's file holds it, read by a connection of its own ("" when missing).
QString OnDisk(const QString& section, const QString& name) {
  sqlite3* db = nullptr;
  QString out;
  if (sqlite3_open_v2(registry::HiveFile(registry::HiveUser).toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                      nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const QByteArray key = modRegistry::SectionPath(section).toCaseFolded().toUtf8();
    const QByteArray value = name.toCaseFolded().toUtf8();
    if (sqlite3_prepare_v2(db, "SELECT v.data FROM vals v JOIN keys k ON k.id = v.key_id WHERE k.fold = ?1 AND v.fold = ?2",
                           -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// The waits SQLite chooses while a connection meets another process's lock: its busy handler
// sleeps through the file system layer's xSleep, in steps that add up to the connection's busy
// timeout. Noted by a copy of the default layer, made the default while the test runs, that
// counts what each sleep asked for before it sleeps: how long the store chose to wait, which
// the load of the machine cannot change (it only stretches each sleep). The copy lives as long
// as the process, for the connections opened through it outlive the test.
class SqliteSleeps {
 public:
  SqliteSleeps() : real_(sqlite3_vfs_find(nullptr)) {
    if (!real_ || real_ == &Counting()) return;
    if (!Real()) {
      Real() = real_;
      Counting() = *real_;
      Counting().zName = "lumora-test-counted-sleeps";
      Counting().xSleep = &Sleep;
    }
    registered_ = Real() == real_ && sqlite3_vfs_register(&Counting(), 1) == SQLITE_OK;
  }
  ~SqliteSleeps() {
    if (registered_) sqlite3_vfs_register(real_, 1);
  }
  SqliteSleeps(const SqliteSleeps&) = delete;
  SqliteSleeps& operator=(const SqliteSleeps&) = delete;

  // Whether the connections opened from now on are counted.
  bool Counted() const { return registered_; }
  // Microseconds of sleep asked for so far.
  static long long AskedUs() { return Asked().load(); }

 private:
  static std::atomic<long long>& Asked() {
    static std::atomic<long long> us{0};
    return us;
  }
  static sqlite3_vfs*& Real() {
    static sqlite3_vfs* real = nullptr;
    return real;
  }
  static sqlite3_vfs& Counting() {
    static sqlite3_vfs counting{};
    return counting;
  }
  static int Sleep(sqlite3_vfs*, int microseconds) {
    Asked() += microseconds;
    return Real()->xSleep(Real(), microseconds);
  }

  sqlite3_vfs* real_;
  bool registered_ = false;
};

// The store's wait for a lock before it goes on from memory: the busy timeout of its connection.
constexpr long long kStoreWaitUs = 1000 * 1000;

class LockedStore : public MainWindowTest {};

TEST_F(LockedStore, StartUpWaitsAboutASecondWarnsOnceAndSavesWhenTheLockGoes) {
  WriteMany(3);
  SetRegistry("General", "Sort Order", 1);
  registry::CloseAll();
  Locker lock(registry::HiveFile(registry::HiveUser));
  ASSERT_TRUE(lock.Locked());

  SqliteSleeps sleeps;
  ASSERT_TRUE(sleeps.Counted());
  const long long before = SqliteSleeps::AskedUs();
  modStartup::Main(QString());
  const long long startUpWait = SqliteSleeps::AskedUs() - before;
  RecordProperty("startup_wait_us", int(startUpWait));
  // It waited for the lock, the whole of its patience, and once: start-up's hundreds of settings
  // never wait again (each would add as much).
  EXPECT_GE(startUpWait, kStoreWaitUs);
  EXPECT_LT(startUpWait, 2 * kStoreWaitUs);
  frmLumora* f = frmLumora::Loaded();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->isVisible());
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text,
            "Lumora cannot use its settings store: another program keeps it locked. Settings are kept in memory and "
            "saved to the store when it is free.");
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Exclamation);

  // From memory meanwhile, without waiting: the stored value is out of reach, the written one is
  // kept.
  const long long beforeMeanwhile = SqliteSleeps::AskedUs();
  EXPECT_EQ(GetRegistry("General", "Sort Order", 0, "Long").toDouble(), 0);
  SetRegistry("General", "Marker", "written while locked");
  EXPECT_EQ(GetRegistry("General", "Marker", "", "String").toString(), "written while locked");
  EXPECT_EQ(SqliteSleeps::AskedUs(), beforeMeanwhile);
  EXPECT_EQ(OnDisk("General", "Marker"), "");

  ASSERT_TRUE(lock.Release());
  // The store looks for the lock's end as it is used, now and then: it is used until what it kept
  // is on the disk (the deadline only bounds a store that never looks again).
  const QDeadlineTimer patience(kPatienceMs);
  while (OnDisk("General", "Marker").isEmpty() && !patience.hasExpired()) {
    (void)GetRegistry("Main", "Left", 0, "Long");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(OnDisk("General", "Marker"), "written while locked");
  EXPECT_EQ(OnDisk("About", "Email"), GetRegistry("About", "Email", "", "String").toString());
  EXPECT_EQ(GetRegistry("General", "Sort Order", 0, "Long").toDouble(), 1);  // the file's own again
  EXPECT_EQ(s.ui.messages.size(), 1u);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

}  // namespace

// Start-up with a settings store that another process keeps locked: it waits about a second at
// most, warns once, works on from defaults in memory, and what it wrote meanwhile reaches the
// store once the lock is gone.

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include "BrowserFixture.h"
#include "platform/registry/Reg.h"

#ifndef LUMORA_STORE_LOCKER
#error "the tests need the path of the store_locker program"
#endif

using namespace browser_testing;

namespace {

// Another process holding the store's file locked until Release.
class Locker {
 public:
  explicit Locker(const QString& file) {
    p_.start(QStringLiteral(LUMORA_STORE_LOCKER), {file});
    locked_ = p_.waitForStarted(10000) && p_.waitForReadyRead(10000) && p_.readLine().startsWith("locked");
  }
  ~Locker() { Release(); }
  bool Locked() const { return locked_; }
  void Release() {
    if (p_.state() == QProcess::NotRunning) return;
    p_.closeWriteChannel();
    p_.waitForFinished(10000);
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

class LockedStore : public MainWindowTest {};

TEST_F(LockedStore, StartUpWaitsAboutASecondWarnsOnceAndSavesWhenTheLockGoes) {
  WriteMany(3);
  SetRegistry("General", "Sort Order", 1);
  registry::CloseAll();
  Locker lock(registry::HiveFile(registry::HiveUser));
  ASSERT_TRUE(lock.Locked());

  QElapsedTimer t;
  t.start();
  modStartup::Main(QString());
  const qint64 startUp = t.elapsed();
  RecordProperty("startup_ms", int(startUp));
  // The busy wait is about a second, once: start-up's hundreds of settings never wait again.
  EXPECT_LT(startUp, 2000);
  frmLumora* f = frmLumora::Loaded();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->isVisible());
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text,
            "Lumora cannot use its settings store: another program keeps it locked. Settings are kept in memory and "
            "saved to the store when it is free.");
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Exclamation);

  // From memory meanwhile: the stored value is out of reach, the written one is kept.
  EXPECT_EQ(GetRegistry("General", "Sort Order", 0, "Long").toDouble(), 0);
  SetRegistry("General", "Marker", "written while locked");
  EXPECT_EQ(GetRegistry("General", "Marker", "", "String").toString(), "written while locked");
  EXPECT_EQ(OnDisk("General", "Marker"), "");

  lock.Release();
  // The store looks for the lock's end as it is used; give it a few seconds at most.
  QElapsedTimer w;
  w.start();
  while (OnDisk("General", "Marker").isEmpty() && w.elapsed() < 10000) {
    (void)GetRegistry("Main", "Left", 0, "Long");
    QThread::msleep(50);
  }
  EXPECT_EQ(OnDisk("General", "Marker"), "written while locked");
  EXPECT_EQ(OnDisk("About", "Email"), GetRegistry("About", "Email", "", "String").toString());
  EXPECT_EQ(GetRegistry("General", "Sort Order", 0, "Long").toDouble(), 1);  // the file's own again
  EXPECT_EQ(s.ui.messages.size(), 1u);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

}  // namespace

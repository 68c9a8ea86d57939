#include "platform/registry/Reg.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <stdio.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/os/FileName.h"

namespace registry {

namespace {

QString ConfigHome() {
  QString x = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (x.isEmpty()) x = QDir::homePath() + "/.config";
  return x;
}

QString Fold(const QString& s) { return s.toCaseFolded(); }

// Key paths are backslash-separated; the trailing backslash of a path is not part of the key.
QString NormalizeKey(QString path) {
  while (path.endsWith('\\')) path.chop(1);
  while (path.startsWith('\\')) path.remove(0, 1);
  return path;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(st_); }
  sqlite3_stmt* get() { sqlite3_reset(st_); sqlite3_clear_bindings(st_); return st_; }
  bool ok() const { return ok_; }

 private:
  sqlite3_stmt* st_ = nullptr;
  bool ok_ = false;
};

// Texts are stored as the bytes they stand for: a path read from the system keeps any byte that
// is not UTF-8, so "Last File" and the favorites name exactly the file or folder they named.
QByteArray StoreBytes(const QString& s) {
  // A NUL is data here (an empty value is stored as one NUL), not the end of a path.
  if (!s.contains(QChar(0))) return os::PathBytes(s);
  QByteArray out;
  const QStringList parts = s.split(QChar(0));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\0';
    out += os::PathBytes(parts[i]);
  }
  return out;
}

void Bind(sqlite3_stmt* st, int i, const QString& s) {
  QByteArray u = StoreBytes(s);
  sqlite3_bind_text(st, i, u.constData(), u.size(), SQLITE_TRANSIENT);
}

QString Column(sqlite3_stmt* st, int i) {
  const char* p = reinterpret_cast<const char*>(sqlite3_column_blob(st, i));
  int n = sqlite3_column_bytes(st, i);
  return p ? os::PathText(p, n) : QString();
}

bool Busy(int rc) {
  rc &= 0xff;
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Not an SQLite code: the file is a database, but its tables are not the store's.
constexpr int kForeignSchema = -1;

// One open database holding the store's tables: the store's file, or a private copy in memory.
class Database {
 public:
  // Opens path (or an in-memory database for ":memory:") with the given flags and waits at most
  // busyMs for another process's lock. Null with *rc set to the first failure.
  static std::unique_ptr<Database> Open(const QByteArray& path, int flags, int busyMs, int* rc) {
    std::unique_ptr<Database> d(new Database);
    *rc = sqlite3_open_v2(path.constData(), &d->db_, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (*rc != SQLITE_OK) return nullptr;
    sqlite3_busy_timeout(d->db_, busyMs);
    const bool readOnly = flags & SQLITE_OPEN_READONLY;
    if (!readOnly) {
      for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON",
                              "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, path TEXT NOT NULL,"
                              " fold TEXT NOT NULL UNIQUE, parent TEXT NOT NULL)",
                              "CREATE INDEX IF NOT EXISTS keys_parent ON keys(parent, id)",
                              "CREATE TABLE IF NOT EXISTS vals(seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                              " key_id INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE, name TEXT NOT NULL,"
                              " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB, UNIQUE(key_id, fold))"}) {
        *rc = sqlite3_exec(d->db_, sql, nullptr, nullptr, nullptr);
        // A plain SQL error here is a table of the store's name that is not the store's.
        if (*rc == SQLITE_ERROR) *rc = kForeignSchema;
        if (*rc != SQLITE_OK) return nullptr;
      }
    }
    if (!d->Prepare()) {
      *rc = Busy(sqlite3_errcode(d->db_)) ? sqlite3_errcode(d->db_) : kForeignSchema;
      return nullptr;
    }
    *rc = SQLITE_OK;
    return d;
  }

  ~Database() {
    read_.reset(); keyId_.reset(); insertKey_.reset(); write_.reset(); enumKeys_.reset(); enumVals_.reset();
    deleteKeys_.reset(); deleteVal_.reset(); clearVals_.reset();
    if (db_) sqlite3_close(db_);
  }

  sqlite3* handle() const { return db_; }
  // Whether the last failure was another process's lock.
  bool WasBusy() const { return Busy(sqlite3_extended_errcode(db_)); }

  bool Exec(const char* sql) { return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  // Returns 1 with the data, or ResultNotFound.
  int Read(const QString& key, const QString& name, QString* data) {
    sqlite3_stmt* st = read_->get();
    Bind(st, 1, Fold(NormalizeKey(key)));
    Bind(st, 2, Fold(name));
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      *data = Column(st, 0);
      sqlite3_reset(st);
      return ResultSuccess;
    }
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? ResultNotFound : ResultFailed;
  }

  // The key's id, -1 when it is missing, -2 after a failure.
  qint64 KeyId(const QString& normalized) {
    sqlite3_stmt* st = keyId_->get();
    Bind(st, 1, Fold(normalized));
    qint64 id = -1;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) id = sqlite3_column_int64(st, 0);
    else if (rc != SQLITE_DONE) id = -2;
    sqlite3_reset(st);
    return id;
  }

  // Creates the key and its parents (inside the caller's transaction).
  bool CreateKeyNoTx(const QString& normalized) {
    if (normalized.isEmpty()) return true;
    QStringList parts = normalized.split('\\');
    QString path;
    for (const QString& part : parts) {
      QString parent = path;
      path = path.isEmpty() ? part : path + '\\' + part;
      sqlite3_stmt* st = insertKey_->get();
      Bind(st, 1, path);
      Bind(st, 2, Fold(path));
      Bind(st, 3, Fold(parent));
      int rc = sqlite3_step(st);
      sqlite3_reset(st);
      if (rc != SQLITE_DONE) return false;
    }
    return true;
  }

  int CreateKey(const QString& key) {
    QString n = NormalizeKey(key);
    const qint64 id = KeyId(n);
    if (id >= 0) return ResultSuccess;
    if (id == -2) return ResultFailed;
    if (!Exec("BEGIN IMMEDIATE")) return ResultFailed;
    bool ok = CreateKeyNoTx(n);
    return Finish(ok) ? ResultSuccess : ResultFailed;
  }

  bool Finish(bool ok) {
    if (ok) {
      if (Exec("COMMIT")) return true;
      // Keep the failure's code for WasBusy: the rollback would replace it.
      const int rc = sqlite3_extended_errcode(db_);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      lastFailure_ = rc;
      return false;
    }
    const int rc = sqlite3_extended_errcode(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    lastFailure_ = rc;
    return false;
  }

  bool WriteNoTx(qint64 keyId, const QString& name, int type, const QString& data) {
    sqlite3_stmt* st = write_->get();
    sqlite3_bind_int64(st, 1, keyId);
    Bind(st, 2, name);
    Bind(st, 3, Fold(name));
    sqlite3_bind_int(st, 4, type);
    QByteArray u = StoreBytes(data);
    sqlite3_bind_blob(st, 5, u.constData(), u.size(), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
  }

  int Write(const QString& key, const QString& name, int type, const QString& data) {
    qint64 id = KeyId(NormalizeKey(key));
    if (id == -2) return ResultFailed;
    if (id < 0) return ResultNotFound;
    return WriteNoTx(id, name, type, data) ? ResultSuccess : ResultFailed;
  }

  int Rewrite(const QString& key, const QVector<QPair<QString, QString>>& values) {
    if (!Exec("BEGIN IMMEDIATE")) return ResultFailed;
    QString n = NormalizeKey(key);
    bool ok = CreateKeyNoTx(n);
    qint64 id = ok ? KeyId(n) : -1;
    ok = ok && id >= 0;
    if (ok) {
      sqlite3_stmt* st = clearVals_->get();
      sqlite3_bind_int64(st, 1, id);
      ok = sqlite3_step(st) == SQLITE_DONE;
      sqlite3_reset(st);
    }
    for (int i = 0; ok && i < values.size(); ++i) ok = WriteNoTx(id, values[i].first, TypeString, values[i].second);
    return Finish(ok) ? ResultSuccess : ResultFailed;
  }

  // Reads every value of the key (in enumeration order), lets `compute` decide the new set from
  // them and replaces the key's values by it, all in one transaction; an empty set deletes the key.
  int Update(const QString& key, const std::function<QVector<QPair<QString, QString>>(
                                     const QVector<QPair<QString, QString>>&)>& compute) {
    if (!Exec("BEGIN IMMEDIATE")) return ResultFailed;
    const QString n = NormalizeKey(key);
    QVector<QPair<QString, QString>> current;
    bool ok = true;
    {
      Statement all(db_, "SELECT v.name, v.data FROM vals v JOIN keys k ON k.id = v.key_id WHERE k.fold = ?1 ORDER BY v.seq");
      ok = all.ok();
      if (ok) {
        sqlite3_stmt* st = all.get();
        Bind(st, 1, Fold(n));
        int r;
        while ((r = sqlite3_step(st)) == SQLITE_ROW) current.append({Column(st, 0), Column(st, 1)});
        ok = r == SQLITE_DONE;
        sqlite3_reset(st);
      }
    }
    const QVector<QPair<QString, QString>> values = ok ? compute(current) : QVector<QPair<QString, QString>>();
    if (ok && values.isEmpty()) {
      ok = DeleteKey(n) != ResultFailed;
      return Finish(ok) ? ResultSuccess : ResultFailed;
    }
    ok = ok && CreateKeyNoTx(n);
    const qint64 id = ok ? KeyId(n) : -1;
    ok = ok && id >= 0;
    if (ok) {
      sqlite3_stmt* st = clearVals_->get();
      sqlite3_bind_int64(st, 1, id);
      ok = sqlite3_step(st) == SQLITE_DONE;
      sqlite3_reset(st);
    }
    for (int i = 0; ok && i < values.size(); ++i) ok = WriteNoTx(id, values[i].first, TypeString, values[i].second);
    return Finish(ok) ? ResultSuccess : ResultFailed;
  }

  QStringList EnumKeys(const QString& key, int* rc) {
    sqlite3_stmt* st = enumKeys_->get();
    Bind(st, 1, Fold(NormalizeKey(key)));
    QStringList out;
    int r;
    while ((r = sqlite3_step(st)) == SQLITE_ROW) {
      QString p = Column(st, 0);
      out << p.mid(p.lastIndexOf('\\') + 1);
    }
    sqlite3_reset(st);
    *rc = r != SQLITE_DONE ? ResultFailed : out.isEmpty() ? ResultNothingToEnumerate : ResultSuccess;
    return out;
  }

  QStringList EnumValues(const QString& key, int* rc) {
    sqlite3_stmt* st = enumVals_->get();
    Bind(st, 1, Fold(NormalizeKey(key)));
    QStringList out;
    int r;
    while ((r = sqlite3_step(st)) == SQLITE_ROW) out << Column(st, 0);
    sqlite3_reset(st);
    *rc = r != SQLITE_DONE ? ResultFailed : out.isEmpty() ? ResultNothingToEnumerate : ResultSuccess;
    return out;
  }

  int DeleteKey(const QString& key) {
    QString f = Fold(NormalizeKey(key));
    if (f.isEmpty()) return ResultFailed;  // never wipe the whole hive by accident
    sqlite3_stmt* st = deleteKeys_->get();
    Bind(st, 1, f);
    Bind(st, 2, f + '\\');
    int rc = sqlite3_step(st);
    int changes = sqlite3_changes(db_);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return ResultFailed;
    return changes > 0 ? ResultSuccess : ResultNotFound;
  }

  int DeleteValue(const QString& key, const QString& name) {
    sqlite3_stmt* st = deleteVal_->get();
    Bind(st, 1, Fold(NormalizeKey(key)));
    Bind(st, 2, Fold(name));
    int rc = sqlite3_step(st);
    int changes = sqlite3_changes(db_);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return ResultFailed;
    return changes > 0 ? ResultSuccess : ResultNotFound;
  }

  // Whether the last failed operation met another process's lock.
  bool FailedOnLock() {
    const bool busy = WasBusy() || Busy(lastFailure_);
    lastFailure_ = 0;
    return busy;
  }

 private:
  Database() = default;

  bool Prepare() {
    read_ = std::make_unique<Statement>(db_, "SELECT v.data FROM vals v JOIN keys k ON k.id = v.key_id WHERE k.fold = ?1 AND v.fold = ?2");
    keyId_ = std::make_unique<Statement>(db_, "SELECT id FROM keys WHERE fold = ?1");
    insertKey_ = std::make_unique<Statement>(db_, "INSERT OR IGNORE INTO keys(path, fold, parent) VALUES(?1, ?2, ?3)");
    write_ = std::make_unique<Statement>(db_,
        "INSERT INTO vals(key_id, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
        " ON CONFLICT(key_id, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    enumKeys_ = std::make_unique<Statement>(db_, "SELECT path FROM keys WHERE parent = ?1 ORDER BY id");
    enumVals_ = std::make_unique<Statement>(db_, "SELECT v.name FROM vals v JOIN keys k ON k.id = v.key_id WHERE k.fold = ?1 ORDER BY v.seq");
    deleteKeys_ = std::make_unique<Statement>(db_, "DELETE FROM keys WHERE fold = ?1 OR substr(fold, 1, length(?2)) = ?2");
    deleteVal_ = std::make_unique<Statement>(db_, "DELETE FROM vals WHERE key_id = (SELECT id FROM keys WHERE fold = ?1) AND fold = ?2");
    clearVals_ = std::make_unique<Statement>(db_, "DELETE FROM vals WHERE key_id = ?1");
    for (auto* s : {&read_, &keyId_, &insertKey_, &write_, &enumKeys_, &enumVals_, &deleteKeys_, &deleteVal_, &clearVals_})
      if (!(*s)->ok()) return false;
    return true;
  }

  sqlite3* db_ = nullptr;
  int lastFailure_ = 0;
  std::unique_ptr<Statement> read_, keyId_, insertKey_, write_, enumKeys_, enumVals_, deleteKeys_, deleteVal_,
      clearVals_;
};

// How long a store waits for another process's lock: two copies of the program hold theirs
// for milliseconds, so a longer wait means a lock that may stay, and the program goes on
// from memory instead of freezing.
constexpr int kBusyMs = 1000;
// How often a store that met a lock looks whether it has gone.
constexpr qint64 kRetryMs = 500;

// One hive: its file when it can be used, otherwise a database in memory that starts from the
// file's contents where they can be read (a read-only folder) or from nothing (a lock held by
// another process), so that the program works on from defaults. Writes made while the file is
// locked are kept and made to the file, in order, as soon as the lock is gone.
class Store {
 public:
  explicit Store(QString file) : file_(std::move(file)) { Connect(kBusyMs); }
  ~Store() {
    // A last chance for writes kept while the file was locked.
    if (state_ == State::Locked && !pending_.empty()) Connect(kBusyMs);
  }

  StoreNotice TakeNotice() {
    StoreNotice n = notice_;
    notice_ = StoreNotice{};
    return n;
  }

  // Runs a reading operation; op returns the result code.
  template <class Op>
  int Read(Op&& op) {
    Database* db = Current();
    if (!db) return ResultFailed;
    int rc = op(*db);
    if (rc == ResultFailed && db == disk_.get() && disk_->FailedOnLock()) {
      GoLocked();
      rc = op(*memory_);
    }
    return rc;
  }

  // Runs a writing operation: on the file, or in memory. While the file is locked, a value
  // written (and its key created) is kept to be written to the file when the lock goes; a
  // deletion or a section rewrite is not, since it was decided on the memory's view, which
  // lacks what the file holds, and would remove settings the user never saw.
  int Write(std::function<int(Database&)> op, bool keep = true) {
    Database* db = Current();
    if (!db) return ResultFailed;
    int rc = op(*db);
    if (rc == ResultFailed && db == disk_.get() && disk_->FailedOnLock()) {
      GoLocked();
      db = memory_.get();
      rc = op(*db);
    }
    if (keep && db == memory_.get() && state_ == State::Locked && rc == ResultSuccess) pending_.push_back(std::move(op));
    return rc;
  }

 private:
  enum class State { Online, Locked, ReadOnly, Failed };

  Database* Current() {
    if (state_ == State::Locked && retry_.hasExpired(kRetryMs)) Connect(0);
    if (state_ == State::Online) return disk_.get();
    if (state_ == State::Locked || state_ == State::ReadOnly) return memory_.get();
    return nullptr;
  }

  QByteArray Path() const { return os::PathBytes(file_); }
  QString Folder() const { return QFileInfo(file_).absolutePath(); }

  void Notice(StoreNotice::Kind kind, const QString& detail = QString()) {
    if (noticed_) return;  // one warning a session
    noticed_ = true;
    notice_ = StoreNotice{kind, detail};
  }

  std::unique_ptr<Database> Memory() {
    int rc = 0;
    return Database::Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY, 0, &rc);
  }

  void GoLocked() {
    disk_.reset();
    if (!memory_) memory_ = Memory();
    state_ = memory_ ? State::Locked : State::Failed;
    retry_.start();
    Notice(StoreNotice::Locked);
  }

  // Keeps a damaged file, or a folder in the file's place, under a new name beside it, with the
  // file's journal files. The new name is returned, "" when it could not be moved.
  QString SetAside() {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
      const QString aside = file_ + ".damaged-" + stamp + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
      if (::renameat2(AT_FDCWD, Path().constData(), AT_FDCWD, os::PathBytes(aside).constData(), RENAME_NOREPLACE) == 0) {
        for (const char* suffix : {"-wal", "-shm"})
          ::renameat2(AT_FDCWD, (Path() + suffix).constData(), AT_FDCWD, (os::PathBytes(aside) + suffix).constData(),
                      RENAME_NOREPLACE);
        return aside;
      }
      if (errno != EEXIST) break;
    }
    return QString();
  }

  // Opens the file (waiting busyMs at most for a lock), writing what was kept while it was
  // locked; or settles for memory.
  void Connect(int busyMs) {
    const QByteArray folder = os::PathBytes(Folder());
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0) {
      // A folder made here is private to the user; one that exists keeps what its owner chose.
      QDir().mkpath(Folder());
      ::chmod(folder.constData(), 0700);
    }
    if (state_ == State::Online || state_ == State::Failed) {
      // Read-only as its owner set it (no owner's write bit), or as the system enforces it.
      if (::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
          ((st.st_mode & S_IWUSR) == 0 || ::access(folder.constData(), W_OK | X_OK) != 0)) {
        OpenReadOnly();
        return;
      }
    }
    // Create the file private to the user before SQLite opens it; its -wal and -shm files take
    // the same permissions.
    int fd = ::open(Path().constData(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
    int rc = 0;
    std::unique_ptr<Database> disk =
        Database::Open(Path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busyMs, &rc);
    if (!disk && !Busy(rc) && state_ != State::Locked && Damaged(rc)) {
      const QString aside = SetAside();
      if (!aside.isEmpty()) {
        fd = ::open(Path().constData(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) ::close(fd);
        disk = Database::Open(Path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busyMs, &rc);
        if (disk) Notice(StoreNotice::Replaced, aside);
      }
    }
    if (!disk) {
      if (Busy(rc)) {
        if (state_ != State::Locked) GoLocked();
        retry_.start();
      } else if (state_ != State::Locked) {
        state_ = State::Failed;
      }
      return;
    }
    // The lock is gone: what was written meanwhile goes to the file in its order.
    while (!pending_.empty()) {
      if (pending_.front()(*disk) == ResultFailed && disk->FailedOnLock()) {
        retry_.start();
        return;
      }
      pending_.erase(pending_.begin());
    }
    disk_ = std::move(disk);
    memory_.reset();
    state_ = State::Online;
  }

  // Whether a failure to open says the file is not a store: garbage, a foreign schema, a
  // folder in its place.
  bool Damaged(int rc) const {
    if (rc == kForeignSchema) return true;
    rc &= 0xff;
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) return true;
    struct stat st {};
    return ::lstat(Path().constData(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  // A folder the user made read-only: the store is read, never written; changes live in memory
  // for the session.
  void OpenReadOnly() {
    memory_ = Memory();
    state_ = memory_ ? State::ReadOnly : State::Failed;
    Notice(StoreNotice::ReadOnly, Folder());
    if (!memory_) return;
    struct stat st {};
    if (::stat(Path().constData(), &st) != 0) return;
    // immutable: nothing of SQLite's own (journal, shared memory) is created beside the file.
    const QByteArray uri = "file:" + Path().toPercentEncoding("/") + "?immutable=1";
    sqlite3* file = nullptr;
    if (sqlite3_open_v2(uri.constData(), &file, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
      if (sqlite3_backup* b = sqlite3_backup_init(memory_->handle(), "main", file, "main")) {
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
      }
    }
    sqlite3_close(file);
    // A copy of a file that is no store holds none of the store's tables: start from nothing.
    if (memory_->KeyId(QString()) == -2) memory_ = Memory();
    if (!memory_) state_ = State::Failed;
  }

  QString file_;
  State state_ = State::Online;
  std::unique_ptr<Database> disk_, memory_;
  std::vector<std::function<int(Database&)>> pending_;
  QElapsedTimer retry_;
  StoreNotice notice_;
  bool noticed_ = false;
};

std::map<QString, std::unique_ptr<Store>>& Open() {
  static std::map<QString, std::unique_ptr<Store>> stores;
  return stores;
}

Store* StoreFor(int hkey) {
  QString file = HiveFile(hkey);
  auto& stores = Open();
  auto it = stores.find(file);
  if (it == stores.end()) it = stores.emplace(file, std::make_unique<Store>(file)).first;
  return it->second.get();
}

}  // namespace

QString HiveFile(int hkey) {
  if (hkey == HiveComponents) {
    QString f = qEnvironmentVariable("LUMORA_COMPONENT_REGISTRY");
    if (!f.isEmpty()) return f;
    return ConfigHome() + "/Torvane Consulting/Components/components.sqlite";
  }
  return ConfigHome() + "/Torvane Consulting/Lumora/settings.sqlite";
}

void CloseAll() { Open().clear(); }

StoreNotice TakeNotice(int hkey) { return StoreFor(hkey)->TakeNotice(); }

Reg& SettingsObject() {
  static Reg r;
  return r;
}

void Reg::createkey() {
  const QString key = keypath;
  resultcode = StoreFor(hkey)->Write([key](Database& db) { return db.CreateKey(key); });
}

QString Reg::readvalue() {
  QString data;
  resultcode = StoreFor(hkey)->Read([&](Database& db) { return db.Read(keypath, valuename, &data); });
  if (data.size() == 1 && data[0] == QChar(0)) data.clear();
  return data;
}

bool Reg::keyexists() {
  bool e = false;
  const int rc = StoreFor(hkey)->Read([&](Database& db) {
    const qint64 id = db.KeyId(NormalizeKey(keypath));
    e = id >= 0;
    return id == -2 ? ResultFailed : ResultSuccess;
  });
  resultcode = rc == ResultFailed ? ResultFailed : ResultSuccess;
  return e;
}

void Reg::writevalue() {
  const QString key = keypath, name = valuename, data = valuedata;
  const int type = valuetype;
  resultcode = StoreFor(hkey)->Write([=](Database& db) { return db.Write(key, name, type, data); });
}

QStringList Reg::enumkeys() {
  QStringList out;
  int rc = ResultFailed;
  StoreFor(hkey)->Read([&](Database& db) {
    out = db.EnumKeys(keypath, &rc);
    return rc;
  });
  resultcode = rc;
  return out;
}

QStringList Reg::enumvalues() {
  QStringList out;
  int rc = ResultFailed;
  StoreFor(hkey)->Read([&](Database& db) {
    out = db.EnumValues(keypath, &rc);
    return rc;
  });
  resultcode = rc;
  return out;
}

void Reg::deletekey() {
  const QString key = keypath;
  resultcode = StoreFor(hkey)->Write([key](Database& db) { return db.DeleteKey(key); }, false);
}

void Reg::deletevalue() {
  const QString key = keypath, name = valuename;
  resultcode = StoreFor(hkey)->Write([key, name](Database& db) { return db.DeleteValue(key, name); }, false);
}

void Reg::rewritevalues(const QVector<QPair<QString, QString>>& values) {
  const QString key = keypath;
  resultcode = StoreFor(hkey)->Write([key, values](Database& db) { return db.Rewrite(key, values); }, false);
}

void Reg::updatevalues(
    const std::function<QVector<QPair<QString, QString>>(const QVector<QPair<QString, QString>>&)>& compute) {
  const QString key = keypath;
  auto op = [key, compute](Database& db) { return db.Update(key, compute); };
  resultcode = StoreFor(hkey)->Write(op, false);
}

QString FoldName(const QString& name) { return Fold(name); }

}  // namespace registry

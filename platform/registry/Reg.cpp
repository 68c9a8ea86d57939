#include "platform/registry/Reg.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>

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

void Bind(sqlite3_stmt* st, int i, const QString& s) {
  QByteArray u = s.toUtf8();
  sqlite3_bind_text(st, i, u.constData(), u.size(), SQLITE_TRANSIENT);
}

QString Column(sqlite3_stmt* st, int i) {
  const char* p = reinterpret_cast<const char*>(sqlite3_column_blob(st, i));
  int n = sqlite3_column_bytes(st, i);
  return p ? QString::fromUtf8(p, n) : QString();
}

class Database {
 public:
  explicit Database(const QString& file) {
    QFileInfo fi(file);
    QDir().mkpath(fi.absolutePath());
    ::chmod(QFile::encodeName(fi.absolutePath()).constData(), 0700);
    // Create the file private to the user before SQLite opens it; its -wal and -shm files
    // take the same permissions.
    QByteArray path = QFile::encodeName(file);
    int fd = ::open(path.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_busy_timeout(db_, 10000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    Exec("CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, path TEXT NOT NULL, fold TEXT NOT NULL UNIQUE,"
         " parent TEXT NOT NULL)");
    Exec("CREATE INDEX IF NOT EXISTS keys_parent ON keys(parent, id)");
    Exec("CREATE TABLE IF NOT EXISTS vals(seq INTEGER PRIMARY KEY AUTOINCREMENT,"
         " key_id INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE, name TEXT NOT NULL,"
         " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB, UNIQUE(key_id, fold))");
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
  }
  ~Database() {
    read_.reset(); keyId_.reset(); insertKey_.reset(); write_.reset(); enumKeys_.reset(); enumVals_.reset();
    deleteKeys_.reset(); deleteVal_.reset(); clearVals_.reset();
    if (db_) sqlite3_close(db_);
  }
  bool ok() const { return db_ != nullptr && read_ && read_->ok(); }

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

  qint64 KeyId(const QString& normalized) {
    sqlite3_stmt* st = keyId_->get();
    Bind(st, 1, Fold(normalized));
    qint64 id = -1;
    if (sqlite3_step(st) == SQLITE_ROW) id = sqlite3_column_int64(st, 0);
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

  bool CreateKey(const QString& key) {
    QString n = NormalizeKey(key);
    if (KeyId(n) >= 0) return true;
    if (!Exec("BEGIN IMMEDIATE")) return false;
    bool ok = CreateKeyNoTx(n);
    return Finish(ok);
  }

  bool Finish(bool ok) {
    if (ok) return Exec("COMMIT") || (Exec("ROLLBACK"), false);
    Exec("ROLLBACK");
    return false;
  }

  bool WriteNoTx(qint64 keyId, const QString& name, int type, const QString& data) {
    sqlite3_stmt* st = write_->get();
    sqlite3_bind_int64(st, 1, keyId);
    Bind(st, 2, name);
    Bind(st, 3, Fold(name));
    sqlite3_bind_int(st, 4, type);
    QByteArray u = data.toUtf8();
    sqlite3_bind_blob(st, 5, u.constData(), u.size(), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
  }

  int Write(const QString& key, const QString& name, int type, const QString& data) {
    qint64 id = KeyId(NormalizeKey(key));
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

 private:
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> read_, keyId_, insertKey_, write_, enumKeys_, enumVals_, deleteKeys_, deleteVal_,
      clearVals_;
};

std::map<QString, std::unique_ptr<Database>>& Open() {
  static std::map<QString, std::unique_ptr<Database>> dbs;
  return dbs;
}

Database* DatabaseFor(int hkey) {
  QString file = HiveFile(hkey);
  auto& dbs = Open();
  auto it = dbs.find(file);
  if (it == dbs.end()) it = dbs.emplace(file, std::make_unique<Database>(file)).first;
  return it->second->ok() ? it->second.get() : nullptr;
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

Reg& SettingsObject() {
  static Reg r;
  return r;
}

void Reg::createkey() {
  Database* db = DatabaseFor(hkey);
  resultcode = db && db->CreateKey(keypath) ? ResultSuccess : ResultFailed;
}

QString Reg::readvalue() {
  Database* db = DatabaseFor(hkey);
  if (!db) { resultcode = ResultFailed; return QString(); }
  QString data;
  resultcode = db->Read(keypath, valuename, &data);
  if (data.size() == 1 && data[0] == QChar(0)) data.clear();
  return data;
}

bool Reg::keyexists() {
  Database* db = DatabaseFor(hkey);
  if (!db) { resultcode = ResultFailed; return false; }
  bool e = db->KeyId(NormalizeKey(keypath)) >= 0;
  resultcode = ResultSuccess;
  return e;
}

void Reg::writevalue() {
  Database* db = DatabaseFor(hkey);
  resultcode = db ? db->Write(keypath, valuename, valuetype, valuedata) : ResultFailed;
}

QStringList Reg::enumkeys() {
  Database* db = DatabaseFor(hkey);
  if (!db) { resultcode = ResultFailed; return {}; }
  return db->EnumKeys(keypath, &resultcode);
}

QStringList Reg::enumvalues() {
  Database* db = DatabaseFor(hkey);
  if (!db) { resultcode = ResultFailed; return {}; }
  return db->EnumValues(keypath, &resultcode);
}

void Reg::deletekey() {
  Database* db = DatabaseFor(hkey);
  resultcode = db ? db->DeleteKey(keypath) : ResultFailed;
}

void Reg::deletevalue() {
  Database* db = DatabaseFor(hkey);
  resultcode = db ? db->DeleteValue(keypath, valuename) : ResultFailed;
}

void Reg::rewritevalues(const QVector<QPair<QString, QString>>& values) {
  Database* db = DatabaseFor(hkey);
  resultcode = db ? db->Rewrite(keypath, values) : ResultFailed;
}

}  // namespace registry

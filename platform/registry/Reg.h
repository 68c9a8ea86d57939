#pragma once
// The registry access object: a tree of keys holding named text values, kept in SQLite.
//
// Hive 1 is the user's settings store, one file in $XDG_CONFIG_HOME/Torvane Consulting/Lumora/.
// Hive 0 is the component registry, where control libraries enter their classes.
// Key and value names match without regard to case (Unicode case folding) but keep the case
// they were first written in; values enumerate in the order they were first written. Every
// operation is its own transaction, and the database runs in WAL mode with a busy timeout, so
// two running copies of the program never lose each other's writes. A store that another
// process keeps locked, that is damaged or that lies in a read-only folder never stops the
// program: it goes on in memory (see StoreNotice).

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace registry {

inline constexpr int HiveComponents = 0;
inline constexpr int HiveUser = 1;

inline constexpr int ResultSuccess = 1;
inline constexpr int ResultNotFound = 2;
inline constexpr int ResultFailed = 5;
inline constexpr int ResultNothingToEnumerate = 106;

inline constexpr int TypeString = 1;

class Reg {
 public:
  // Members set before an operation, exactly as the callers use them.
  int hkey = HiveUser;
  QString keypath;
  QString valuename;
  int valuetype = TypeString;
  QString valuedata;
  int errorreturn = 0;
  // Set by every operation: 1 on success; 106 after an enumeration that found nothing.
  int resultcode = 0;

  // Creates the key at keypath with its missing parents; an existing key stays as it is.
  void createkey();
  // Returns the data of valuename under keypath ("" when missing; resultcode says which).
  // A value stored as one NUL character reads back as "".
  QString readvalue();
  bool keyexists();
  // Writes valuedata under valuename at keypath; the key must exist (createkey first).
  void writevalue();
  // Names of the subkeys of keypath, in the order they were created.
  QStringList enumkeys();
  // Names of the values under keypath, in the order they were first written.
  QStringList enumvalues();
  // Deletes the key at keypath with every subkey and value in it.
  void deletekey();
  // Deletes the value valuename under keypath.
  void deletevalue();
  // Replaces every value of keypath by the given ones in one transaction (creating the key).
  void rewritevalues(const QVector<QPair<QString, QString>>& values);
  // Reads every value of keypath and replaces them by what `compute` makes of them, in one
  // transaction, so that nothing another process writes in between is lost; an empty result
  // deletes the key.
  void updatevalues(const std::function<QVector<QPair<QString, QString>>(const QVector<QPair<QString, QString>>&)>&
                        compute);
};

// A name as the store compares it (Unicode case folding).
QString FoldName(const QString& name);

// The one access object of the settings store, shared by the whole program.
Reg& SettingsObject();

// The file that holds a hive.
QString HiveFile(int hkey);

// Closes every open database (tests point XDG_CONFIG_HOME elsewhere and start afresh). Writes
// kept while a store was locked are made first if the lock has gone by then.
void CloseAll();

// What a store has to tell the user, at most once a session:
// - Locked: another process holds the file locked; the program goes on from defaults in memory,
//   the values it writes meanwhile reach the file when the lock goes;
// - Replaced: the file was no store (garbage, another program's tables, a folder in its place);
//   it was kept aside under the name in detail and a new store made;
// - ReadOnly: the store's folder (detail) is read-only; the store is read, and changes are kept
//   in memory for the session only.
struct StoreNotice {
  enum Kind { None, Locked, Replaced, ReadOnly };
  Kind kind = None;
  QString detail;
};
// The notice of a hive not yet taken, or None.
StoreNotice TakeNotice(int hkey);

}  // namespace registry

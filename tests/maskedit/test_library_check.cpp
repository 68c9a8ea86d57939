// A control library is checked from its file before it is loaded: a library that is no control
// is refused without ever being loaded (its constructors never run), and the reader of the
// file's symbol table survives files cut short, garbage and crafted offsets.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <vector>

#include "platform/component/ElfExports.h"
#include "platform/component/TrustedLoader.h"

#ifndef VELMIRA_LIBRARY
#error "the tests need the path of the built Velmira library"
#endif

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether any object loaded into this process is the file at path (compared by device and
// inode, so links and other spellings count too).
bool IsLoaded(const QByteArray& path) {
  struct stat want {};
  if (::stat(path.constData(), &want) != 0) return false;
  struct Search {
    struct stat want;
    bool found = false;
  } search{want};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        struct stat st {};
        if (info->dlpi_name && *info->dlpi_name && ::stat(info->dlpi_name, &st) == 0 && st.st_dev == s->want.st_dev &&
            st.st_ino == s->want.st_ino)
          s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

// A shared library owned by root that this process has not loaded, and that is no control.
QByteArray ForeignLibrary() {
  for (const char* name : {"libz.so.1", "libbz2.so.1.0", "liblz4.so.1", "libgdbm.so.6", "libuuid.so.1",
                           "libexpat.so.1", "libpanel.so.6", "libmenu.so.6", "libform.so.6", "libmagic.so.1"}) {
    const QByteArray path = QByteArray("/usr/lib/x86_64-linux-gnu/") + name;
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && st.st_uid == 0 && !IsLoaded(path)) return path;
  }
  return QByteArray();
}

TEST(LibraryCheck, ARootOwnedLibraryThatIsNoControlIsRefusedWithoutBeingLoaded) {
  const QByteArray foreign = ForeignLibrary();
  ASSERT_FALSE(foreign.isEmpty()) << "no root-owned library outside this process to try";
  QString why;
  EXPECT_EQ(component::LoadServer(QString::fromUtf8(foreign), &why), nullptr);
  EXPECT_TRUE(why.endsWith("is not a control library")) << why.toStdString();
  EXPECT_FALSE(IsLoaded(foreign)) << foreign.toStdString() << " was loaded";
}

TEST(LibraryCheck, VelmiraExportsItsFourEntryPointsAndNothingElseAndLoads) {
  std::set<std::string> exports;
  QString why;
  ASSERT_TRUE(component::ReadLibraryExports(QByteArray(VELMIRA_LIBRARY), &exports, &why)) << why.toStdString();
  EXPECT_EQ(exports, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                            "DllUnregisterServer"}));
  const component::Server* server = component::LoadServer(QStringLiteral(VELMIRA_LIBRARY), &why);
  ASSERT_NE(server, nullptr) << why.toStdString();
  EXPECT_NE(server->getClassObject, nullptr);
}

// Reads bytes through a buffer of exactly their size, so that the sanitizer catches any read
// past the end.
bool Read(const QByteArray& bytes, QString* why) {
  std::vector<unsigned char> exact(bytes.begin(), bytes.end());
  std::set<std::string> exports;
  return component::ReadLibraryExports(exact.data(), exact.size(), &exports, why);
}

TEST(LibraryCheck, MalformedFilesAreRefusedWithoutAFault) {
  // A small real library is the base of every damaged copy.
  const QByteArray base = ForeignLibrary();
  ASSERT_FALSE(base.isEmpty());
  const QByteArray good = ReadAll(QString::fromUtf8(base));
  ASSERT_GT(good.size(), qsizetype(sizeof(Elf64_Ehdr)));
  QString why;
  ASSERT_TRUE(Read(good, &why)) << why.toStdString();

  Elf64_Ehdr eh;
  std::memcpy(&eh, good.constData(), sizeof eh);
  auto sectionAt = [&](int i) { return qsizetype(eh.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr)); };
  int dynsym = -1;
  for (int i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, good.constData() + sectionAt(i), sizeof sh);
    if (sh.sh_type == SHT_DYNSYM) dynsym = i;
  }
  ASSERT_GE(dynsym, 0);
  Elf64_Shdr sym;
  std::memcpy(&sym, good.constData() + sectionAt(dynsym), sizeof sym);

  // A copy with one field of a header replaced.
  auto patched = [&](qsizetype at, auto value) {
    QByteArray b = good;
    std::memcpy(b.data() + at, &value, sizeof value);
    return b;
  };
  const qsizetype symAt = sectionAt(dynsym);
  const qsizetype strAt = sectionAt(int(sym.sh_link));
  // The first defined symbol's name offset.
  qsizetype nameAt = -1;
  for (uint64_t k = 1; k < sym.sh_size / sizeof(Elf64_Sym) && nameAt < 0; ++k) {
    Elf64_Sym s;
    const qsizetype at = qsizetype(sym.sh_offset + k * sizeof(Elf64_Sym));
    std::memcpy(&s, good.constData() + at, sizeof s);
    if (s.st_shndx != SHN_UNDEF && ELF64_ST_BIND(s.st_info) == STB_GLOBAL) nameAt = at + qsizetype(offsetof(Elf64_Sym, st_name));
  }
  ASSERT_GE(nameAt, 0);

  struct Case {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"text", QByteArray("This is no library.\n")},
      {"magic only", good.left(4)},
      {"header cut short", good.left(40)},
      {"whole header only", good.left(sizeof(Elf64_Ehdr))},
      {"first half", good.left(good.size() / 2)},
      {"last byte missing", good.left(good.size() - 1)},
      {"garbage after the magic", QByteArray("\x7f" "ELF") + QByteArray(4096, '\xa5')},
      {"32-bit class", patched(EI_CLASS, char(ELFCLASS32))},
      {"an executable", patched(offsetof(Elf64_Ehdr, e_type), Elf64_Half(ET_EXEC))},
      {"another machine", patched(offsetof(Elf64_Ehdr, e_machine), Elf64_Half(EM_ARM))},
      {"section table beyond the end", patched(offsetof(Elf64_Ehdr, e_shoff), Elf64_Off(good.size()))},
      {"section table offset wraps", patched(offsetof(Elf64_Ehdr, e_shoff), Elf64_Off(~0ull - 16))},
      {"too many sections", patched(offsetof(Elf64_Ehdr, e_shnum), Elf64_Half(0xffff))},
      {"wrong section entry size", patched(offsetof(Elf64_Ehdr, e_shentsize), Elf64_Half(8))},
      {"symbols beyond the end", patched(symAt + offsetof(Elf64_Shdr, sh_offset), Elf64_Off(good.size() - 8))},
      {"symbol table too large", patched(symAt + offsetof(Elf64_Shdr, sh_size), Elf64_Xword(~0ull / 2))},
      {"wrong symbol size", patched(symAt + offsetof(Elf64_Shdr, sh_entsize), Elf64_Xword(16))},
      {"names in no section", patched(symAt + offsetof(Elf64_Shdr, sh_link), Elf64_Word(60000))},
      {"names in the symbol table", patched(symAt + offsetof(Elf64_Shdr, sh_link), Elf64_Word(dynsym))},
      {"names beyond the end", patched(strAt + offsetof(Elf64_Shdr, sh_offset), Elf64_Off(good.size() - 2))},
      {"names too long", patched(strAt + offsetof(Elf64_Shdr, sh_size), Elf64_Xword(~0ull - 4))},
      {"a name beyond its table", patched(nameAt, Elf64_Word(0xfffffff0))},
  };
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
  for (const Case& c : cases) {
    EXPECT_FALSE(Read(c.bytes, &why)) << c.what;
    EXPECT_FALSE(why.isEmpty()) << c.what;
    // Through the loader too: refused, and never loaded.
    const QString file = dir.path() + "/case.so";
    QFile::remove(file);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.bytes);
    out.close();
    EXPECT_EQ(component::LoadServer(file, &why), nullptr) << c.what;
    EXPECT_FALSE(IsLoaded(QFile::encodeName(file))) << c.what;
  }

  // Cuts of the file short of its end, closer together towards the end, where the tables are.
  for (qsizetype n = 0; n < good.size(); n += 1 + (good.size() - n) / 64) EXPECT_FALSE(Read(good.left(n), &why)) << n;
}

}  // namespace

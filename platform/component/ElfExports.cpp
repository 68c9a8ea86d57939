/*
 * Collects the names of defined global and weak functions and objects from the dynamic symbol
 * table of a 64-bit ELF library. The path overload reads a whole regular file into memory and
 * hands the bytes to the memory overload, which checks the header, then the section table, then
 * each dynamic symbol section with its linked string table. A range is checked before anything in
 * it is loaded, so that order must stay. A failure midway leaves the names gathered so far in the
 * set, so its content counts only when the result is true.
 */
#include "platform/component/ElfExports.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace component {

namespace {

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__riscv)
constexpr int kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int kMachine = EM_PPC64;
#else
constexpr int kMachine = -1;  // not checked
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kByteOrder = ELFDATA2MSB;
#endif

// A library larger than this is no control.
constexpr size_t kLargest = size_t(256) << 20;

// True when [offset, offset + count * each) lies within size, without overflow.
bool Within(uint64_t offset, uint64_t count, uint64_t each, size_t size) {
  if (offset > size) return false;
  // Dividing what is left avoids the overflow that count * each could have. With size 1000, offset
  // 900 and each 64, 100 / 64 gives 1, so a count of 2 is refused.
  if (each != 0 && count > (uint64_t(size) - offset) / each) return false;
  return true;
}

template <class T>
T Load(const unsigned char* p) {
  T v;
  // Copied rather than cast, since a structure in the file's bytes may lie at an address not
  // aligned for T.
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

bool ReadLibraryExports(const unsigned char* data, size_t size, std::set<std::string>* exports, QString* why) {
  auto fail = [why](const char* reason) {
    if (why) *why = QString::fromLatin1(reason);
    return false;
  };
  exports->clear();
  // The size test comes first, so a short buffer is refused before its identification bytes are
  // read.
  if (size < sizeof(Elf64_Ehdr) || std::memcmp(data, ELFMAG, SELFMAG) != 0) return fail("is not a shared library");
  if (data[EI_CLASS] != ELFCLASS64 || data[EI_DATA] != kByteOrder ||
      data[EI_VERSION] != EV_CURRENT)
    return fail("is not a library for this system");
  const auto eh = Load<Elf64_Ehdr>(data);
  if (eh.e_type != ET_DYN) return fail("is not a shared library");
  if (kMachine >= 0 && eh.e_machine != kMachine) return fail("is not a library for this system");
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || !Within(eh.e_shoff, eh.e_shnum, sizeof(Elf64_Shdr), size))
    return fail("is malformed (section table)");

  auto section = [&](unsigned i) { return Load<Elf64_Shdr>(data + eh.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr)); };
  bool found = false;
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM) continue;
    found = true;
    if (sym.sh_entsize != sizeof(Elf64_Sym) || sym.sh_size % sizeof(Elf64_Sym) != 0 ||
        !Within(sym.sh_offset, sym.sh_size, 1, size))
      return fail("is malformed (symbol table)");
    if (sym.sh_link == 0 || sym.sh_link >= eh.e_shnum) return fail("is malformed (symbol names)");
    const Elf64_Shdr str = section(sym.sh_link);
    if (str.sh_type != SHT_STRTAB || !Within(str.sh_offset, str.sh_size, 1, size)) return fail("is malformed (symbol names)");
    const char* names = reinterpret_cast<const char*>(data + str.sh_offset);
    const uint64_t count = sym.sh_size / sizeof(Elf64_Sym);
    // Entry 0 is the reserved null symbol in ELF.
    for (uint64_t k = 1; k < count; ++k) {
      const auto s = Load<Elf64_Sym>(data + sym.sh_offset + k * sizeof(Elf64_Sym));
      // An undefined symbol is one the library imports.
      if (s.st_shndx == SHN_UNDEF) continue;
      const unsigned bind = ELF64_ST_BIND(s.st_info), type = ELF64_ST_TYPE(s.st_info);
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      if (type != STT_FUNC && type != STT_OBJECT && type != STT_GNU_IFUNC) continue;
      if (s.st_name >= str.sh_size) return fail("is malformed (symbol name)");
      const char* name = names + s.st_name;
      const size_t room = size_t(str.sh_size - s.st_name);
      const size_t len = strnlen(name, room);
      // Without a terminator inside the table strnlen returns room: in a 10-byte table a name at 7
      // has room 3, and a length of 3 means it runs off the end.
      if (len == room) return fail("is malformed (symbol name)");
      exports->insert(std::string(name, len));
    }
  }
  if (!found) return fail("exports nothing");
  return true;
}

bool ReadLibraryExports(const QByteArray& path, std::set<std::string>* exports, QString* why) {
  exports->clear();
  // O_NONBLOCK keeps the open from waiting on a FIFO; the file type is checked afterwards on the
  // descriptor itself.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (why) *why = QStringLiteral("cannot be read");
    return false;
  }
  struct stat st {};
  bool ok = false;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (why) *why = QStringLiteral("is not a library file");
  } else if (st.st_size <= 0 || uint64_t(st.st_size) > kLargest) {
    if (why) *why = QStringLiteral("is not a shared library");
  } else {
    // Read, not mapped: a file cut short meanwhile gives a short read, never a fault.
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    size_t done = 0;
    while (done < size_t(bytes.size())) {
      const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size()) - done, off_t(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    // Passes done, not the buffer's size, so the uninitialized tail after a short read is not
    // parsed.
    ok = ReadLibraryExports(reinterpret_cast<const unsigned char*>(bytes.constData()), done, exports, why);
  }
  ::close(fd);
  return ok;
}

}  // namespace component

#pragma once
// What a shared library file exports, read from the file itself without loading it: loading runs
// the library's constructors, so a file is checked to be a control before it is ever loaded.

#include <QByteArray>
#include <QString>
#include <set>
#include <string>

namespace component {

// The defined functions and objects of the dynamic symbol table of the ELF shared library at
// path (exact bytes). False with *why when the file cannot be read, is no shared library of this
// machine's kind, or is malformed; every offset and size is checked against the file.
bool ReadLibraryExports(const QByteArray& path, std::set<std::string>* exports, QString* why);

// The same on bytes in memory.
bool ReadLibraryExports(const unsigned char* data, size_t size, std::set<std::string>* exports, QString* why);

}  // namespace component

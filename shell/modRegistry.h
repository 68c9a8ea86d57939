#pragma once
// The only way the program reads or writes one setting. Every read goes to the store and every
// write goes there at once; there is no cache.

#include <QString>
#include <QVariant>

namespace modRegistry {

// Reads section/name and converts it by the type name "Boolean", "String", "Long" or
// "BinaryInteger". Returns the default (its own kind) when the value is missing or malformed,
// and an invalid QVariant (the empty value) after a failure.
QVariant GetRegistry(const QString& section, const QString& name, const QVariant& defaultValue,
                     const QString& typeName);

// Writes the value's text form ("True"/"False", plain decimals, texts unchanged); an empty text
// is stored as one NUL character. A failed write shows a warning; the caller goes on.
void SetRegistry(const QString& section, const QString& name, const QVariant& value);

// The text form of a value as the store keeps it.
QString ValueText(const QVariant& value);

// Convenience readers for callers that need a plain C++ value.
bool GetBool(const QString& section, const QString& name, bool defaultValue);
double GetLong(const QString& section, const QString& name, double defaultValue);
QString GetString(const QString& section, const QString& name, const QString& defaultValue);

// The key path of a section: the program key followed by the section name.
QString SectionPath(const QString& section);

}  // namespace modRegistry

using modRegistry::GetRegistry;
using modRegistry::SetRegistry;

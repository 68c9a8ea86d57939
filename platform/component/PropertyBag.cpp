/*
 * Lookups, writes and removals all go through Find, a linear search over case-folded names, so
 * they agree on what counts as the same property.
 */
#include "platform/component/PropertyBag.h"

namespace component {

PropertyBag::PropertyBag(std::initializer_list<std::pair<QString, Variant>> values) {
  for (const auto& [name, value] : values) Set(name, value);
}

int PropertyBag::Find(const QString& name) const {
  const QString folded = name.toCaseFolded();
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].first.toCaseFolded() == folded) return int(i);
  return -1;
}

// An absent name is no failure: the caller gets the default and S_OK.
HRESULT PropertyBag::Read(const QString& name, const Variant& defaultValue, Variant* value) {
  if (!value) return E_POINTER;
  const int i = Find(name);
  *value = i < 0 ? defaultValue : entries_[size_t(i)].second;
  return S_OK;
}

HRESULT PropertyBag::Write(const QString& name, const Variant& value, const Variant& defaultValue) {
  // Variant equality includes the type, so a Short 0 is still stored when the default is a Long 0.
  if (omitDefaults && value == defaultValue) {
    const int i = Find(name);
    if (i >= 0) entries_.erase(entries_.begin() + i);
    return S_OK;
  }
  Set(name, value);
  return S_OK;
}

void PropertyBag::Set(const QString& name, const Variant& value) {
  const int i = Find(name);
  // Overwriting keeps the entry's position and its first spelling.
  if (i >= 0) entries_[size_t(i)].second = value;
  else entries_.emplace_back(name, value);
}

Variant PropertyBag::Value(const QString& name) const {
  const int i = Find(name);
  return i < 0 ? Variant() : entries_[size_t(i)].second;
}

QStringList PropertyBag::Names() const {
  QStringList names;
  for (const auto& e : entries_) names << e.first;
  return names;
}

}  // namespace component

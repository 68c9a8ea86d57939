#pragma once
// The container's property bag: the stored properties of one control instance, as a form
// description holds them. Names compare without regard to case and keep the order in which
// they were first written.

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/component/Com.h"

namespace component {

class PropertyBag final : public IPropertyBag {
 public:
  PropertyBag() = default;
  PropertyBag(std::initializer_list<std::pair<QString, Variant>> values);

  HRESULT Read(const QString& name, const Variant& defaultValue, Variant* value) override;
  HRESULT Write(const QString& name, const Variant& value, const Variant& defaultValue) override;

  void Set(const QString& name, const Variant& value);
  bool Contains(const QString& name) const { return Find(name) >= 0; }
  // The stored value; Empty when the name is absent.
  Variant Value(const QString& name) const;
  QStringList Names() const;

  // When set, a write of a value equal to its default removes the name instead: the bag keeps
  // only what differs, as the program's own descriptions do.
  bool omitDefaults = false;

 private:
  int Find(const QString& name) const;
  std::vector<std::pair<QString, Variant>> entries_;
};

}  // namespace component

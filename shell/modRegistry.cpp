/*
 * Reads and writes single settings as text in the user's hive through one shared registry object,
 * which is pointed at a section and value name before each access. SetRegistry turns a value into
 * text with ValueText; GetRegistry checks the stored text against a type name and returns it as a
 * QVariant, which GetBool, GetLong and GetString unwrap. Both directions show a pending store
 * notice after the access and then act on the result code.
 */
#include "shell/modRegistry.h"

#include <cmath>

#include "platform/os/FileName.h"
#include "platform/registry/Reg.h"
#include "platform/ui/UiService.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/frmError.h"
#include "shell/modGlobals.h"

namespace modRegistry {

QString SectionPath(const QString& section) { return QString::fromUtf8(modGlobals::ProgramKey) + section; }

namespace {

// A store that cannot be used as it should is told once a session; the program goes on.
void ShowStoreNotice() {
  const registry::StoreNotice n = registry::TakeNotice(registry::HiveUser);
  QString text;
  switch (n.kind) {
    case registry::StoreNotice::None: return;
    case registry::StoreNotice::Locked:
      text = AppTitle() + " cannot use its settings store: another program keeps it locked. Settings are kept "
                          "in memory and saved to the store when it is free.";
      break;
    case registry::StoreNotice::Replaced:
      text = AppTitle() + " found its settings store damaged and made a new one. The damaged file was kept as " +
             os::ShownName(n.detail) + ".";
      break;
    case registry::StoreNotice::ReadOnly:
      text = "The settings folder " + os::ShownName(n.detail) + " is read-only. " + AppTitle() +
             " reads its settings from it, but changes are kept for this session only.";
      break;
  }
  ui::MsgBox(text, ui::Buttons::OK, ui::Icon::Exclamation);
}

}  // namespace

QString ValueText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QString();
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
      double d = value.toDouble();
      // Whole numbers below 1e15 are written without point or exponent, so 1200.0 gives "1200";
      // others keep up to 15 significant digits, so 0.25 gives "0.25".
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
      return QString::number(d, 'g', 15);
    }
    default: return value.toString();
  }
}

QVariant GetRegistry(const QString& section, const QString& name, const QVariant& defaultValue,
                     const QString& typeName) {
  QVariant result;
  try {
    registry::Reg& r = registry::SettingsObject();
    r.hkey = registry::HiveUser;
    r.keypath = SectionPath(section);
    r.valuename = name;
    QString text = r.readvalue();
    // Taken before the notice, because its message box runs events and other code could use the
    // shared object meanwhile.
    const int rc = r.resultcode;
    ShowStoreNotice();
    if (rc != registry::ResultSuccess) return defaultValue;
    if (typeName == "Boolean") {
      // The result stays text, not a bool, and the match is case-sensitive: "true" yields the
      // default.
      if (text == "True" || text == "False") return text;
      return defaultValue;
    }
    if (typeName == "String") return text;
    if (typeName == "Long") {
      double n = LeadingNumber(text);
      RoundToLong(n);  // range check only: the value itself is returned unrounded
      return n;
    }
    if (typeName == "BinaryInteger") {
      // Rounding comes first, so 0.8 counts as 1, while 2 yields the default.
      int i = RoundToLong(LeadingNumber(text));
      if (i == 0 || i == 1) return i;
      return defaultValue;
    }
    // An unknown type name is noticed only once a value was read; a missing value has already
    // returned the default.
    ui::MsgBox("Invalid registry data type.", ui::Buttons::OK, ui::Icon::Critical);
    return QVariant();
  } catch (...) {
    frmError::Entry("modRegistry.GetRegistry - " + CurrentErrorDescription());
    return result;
  }
}

void SetRegistry(const QString& section, const QString& name, const QVariant& value) {
  Guard("modRegistry.SetRegistry", [&] {
    registry::Reg& r = registry::SettingsObject();
    r.hkey = registry::HiveUser;
    r.keypath = SectionPath(section);
    r.createkey();
    r.valuename = name;
    r.valuetype = registry::TypeString;
    QString text = ValueText(value);
    if (text.isEmpty()) text = QString(QChar(0));
    r.valuedata = text;
    // After a failed createkey the write is skipped, and the same result code leads to the warning
    // below.
    if (r.resultcode == registry::ResultSuccess) r.writevalue();
    const int rc = r.resultcode;
    ShowStoreNotice();
    if (rc != registry::ResultSuccess)
      ui::MsgBox(AppTitle() + " was unable to write to the settings store.", ui::Buttons::OK, ui::Icon::Exclamation);
  });
}

bool GetBool(const QString& section, const QString& name, bool defaultValue) {
  // The default goes in as text because a QVariant holding true converts to "true", which would
  // not match "True". After a failure the empty value gives false, whatever the default.
  QVariant v = GetRegistry(section, name, defaultValue ? "True" : "False", "Boolean");
  return v.toString() == "True";
}

double GetLong(const QString& section, const QString& name, double defaultValue) {
  // A failed read gives 0 here, not the default.
  return GetRegistry(section, name, defaultValue, "Long").toDouble();
}

QString GetString(const QString& section, const QString& name, const QString& defaultValue) {
  return GetRegistry(section, name, defaultValue, "String").toString();
}

}  // namespace modRegistry

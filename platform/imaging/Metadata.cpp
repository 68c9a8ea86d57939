#include "platform/imaging/Metadata.h"

#include <exiv2/exiv2.hpp>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace imaging {
namespace {

void QuietExiv2() {
  static std::once_flag once;
  std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

constexpr int kExposureTime = 33434;

// EXIF text is outside input of no declared encoding: UTF-8 when it is valid, else Latin-1;
// cut at the first NUL; control characters become blanks so that a text stays on its line.
QString CleanText(const std::string& raw) {
  std::string s = raw.substr(0, raw.find('\0'));
  QString t = QString::fromUtf8(s.data(), qsizetype(s.size()));
  if (t.contains(QChar::ReplacementCharacter)) t = QString::fromLatin1(s.data(), qsizetype(s.size()));
  for (QChar& c : t) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  }
  return t;
}

QString DecimalText(double v) {
  if (!std::isfinite(v)) return QString();
  // Enough digits for any value a camera writes, no exponent, no trailing zeros.
  QString t = QString::number(v, 'f', 6);
  if (t.contains('.')) {
    while (t.endsWith('0')) t.chop(1);
    if (t.endsWith('.')) t.chop(1);
  }
  if (t == "-0") t = "0";
  return t;
}

QString DisplayText(const Exiv2::Exifdatum& d, const Exiv2::ExifData& all) {
  const Exiv2::TypeId type = d.typeId();
  const long count = d.count();
  if (count <= 0) return QString();
  switch (type) {
    case Exiv2::asciiString:
      return CleanText(d.toString());
    case Exiv2::unsignedRational:
    case Exiv2::signedRational: {
      // Exiv2 hands every fraction out as a signed pair, which turns an unsigned value above
      // 2^31 negative (4294967295/1 would read -1/1); unsigned ones are read as they are stored.
      const auto* unsignedValues = type == Exiv2::unsignedRational
                                       ? dynamic_cast<const Exiv2::URationalValue*>(&d.value())
                                       : nullptr;
      QStringList parts;
      for (long i = 0; i < count && i < 8; ++i) {
        int64_t num, den;
        if (unsignedValues && size_t(i) < unsignedValues->value_.size()) {
          num = unsignedValues->value_[size_t(i)].first;
          den = unsignedValues->value_[size_t(i)].second;
        } else {
          const Exiv2::Rational r = d.toRational(i);
          num = r.first;
          den = r.second;
        }
        if (d.tag() == kExposureTime) {
          parts << QString::number(num) + "/" + QString::number(den);
        } else if (den == 0) {
          parts << QString();
        } else {
          parts << DecimalText(double(num) / double(den));
        }
      }
      return parts.join(' ').trimmed();
    }
    default:
      return CleanText(d.print(&all));
  }
}

}  // namespace

MetadataTag Metadata::GetTag(int tagNumber, int /*options*/) const {
  MetadataTag t;
  auto it = tags_.constFind(tagNumber);
  if (it != tags_.constEnd()) {
    t.DisplayText = it.value();
    t.Present = true;
  }
  return t;
}

void Metadata::Clear() {
  exifPresent_ = false;
  tags_.clear();
}

void Metadata::LoadExif(const uint8_t* data, size_t size) { Load(data, size, nullptr); }

void Metadata::LoadExif(const uint8_t* data, size_t size, const std::vector<int>& onlyTags) {
  Load(data, size, &onlyTags);
}

void Metadata::Load(const uint8_t* data, size_t size, const std::vector<int>* onlyTags) {
  Clear();
  if (!data || size < 8 || size > 0xFFFFFFFFu) return;
  QuietExiv2();
  Exiv2::ExifData exif;
  try {
    Exiv2::ExifParser::decode(exif, data, uint32_t(size));
  } catch (...) {
    // Whatever was decoded before the failure stays usable.
  }
  for (const Exiv2::Exifdatum& d : exif) {
    // Only the main image's directory and its EXIF directory: not the thumbnail's, not the
    // maker's own notes.
    const std::string group = d.groupName();
    const bool exifDir = group == "Photo";
    if (!exifDir && group != "Image") continue;
    // Any tag of those directories makes the record present, kept or not.
    exifPresent_ = true;
    const int tag = d.tag();
    if (onlyTags && std::find(onlyTags->begin(), onlyTags->end(), tag) == onlyTags->end()) continue;
    // The EXIF directory's value wins over a same-numbered one in the main directory.
    if (tags_.contains(tag) && !exifDir) continue;
    try {
      tags_.insert(tag, DisplayText(d, exif).trimmed());
    } catch (...) {
      tags_.insert(tag, QString());
    }
  }
}

}  // namespace imaging

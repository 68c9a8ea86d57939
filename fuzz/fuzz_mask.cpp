// Drives the mask engine with whatever a person could type or paste: random masks and texts in
// every input format, through the three checks, the date parser and formatter, and the entry's
// property writes. Any crash, hang or undefined behaviour is a finding; refusals are not.

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "platform/error/RuntimeError.h"
#include "maskedit/engine/DateParser.h"
#include "maskedit/engine/MaskEngine.h"
#include "maskedit/engine/MaskedTextModel.h"
#include "maskedit/engine/NumberText.h"

using namespace velmira;

namespace {

class Box : public TextBoxPort {
 public:
  MaskedTextModel* model = nullptr;
  QString text;
  uint32_t color = 0;
  QString Text() const override { return text; }
  void SetText(const QString& t) override {
    if (t == text) return;
    text = t;
    if (model) model->TxtChange();
  }
  uint32_t ForeColor() const override { return color; }
  void SetForeColor(uint32_t c) override { color = c; }
};

// Bytes as text: either UTF-8 (what a paste usually is) or raw UTF-16 code units, so that lone
// surrogates and every other code unit reach the engine too.
QString Decode(const uint8_t* data, size_t size, bool utf16) {
  if (!utf16) return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString s;
  for (size_t i = 0; i + 1 < size; i += 2) s += QChar(char16_t(data[i] | (data[i + 1] << 8)));
  return s;
}

template <typename F>
void Refusable(F f) {
  try {
    f();
  } catch (const RuntimeError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t format = static_cast<int32_t>(data[0] % 4);  // the three formats and one beyond
  const bool utf16 = data[1] & 1;
  // The clock decides the two-digit year window and which date masks are valid.
  const int minuteOfDay = ((data[2] << 8) | data[3]) % 1440;
  data += 4;
  size -= 4;

  // Mask and text are separated by the first zero byte.
  size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  const QString mask = Decode(data, split, utf16);
  const QString text = split < size ? Decode(data + split + 1, size - split - 1, utf16) : QString();

  MaskEnvironment env;
  env.locale = MaskLocale::English();
  const QDateTime now(QDate(2026, 3, 16).addDays(minuteOfDay), QTime(0, 0).addSecs(minuteOfDay * 60));
  env.now = [now] { return now; };

  double stored = 0;
  IsValidMask(mask, format, env);
  TextMatchesMask(text, mask, format, env, &stored);
  TextMatchesMaskSoFar(text, mask, format, env);
  for (qsizetype n = 0; n <= text.size() && n < 64; ++n) TextMatchesMaskSoFar(text.left(n), mask, mtbText, env);

  const DateParse parsed = ParseDateText(text, mask, env);
  if (parsed.date != 0) {
    // A date the parser names is one the formatter can write through the same mask.
    const QString written = FormatDate(parsed.date, mask, env.locale);
    ParseDateText(written, mask, env);
  }
  Refusable([&] { FormatDate(stored, mask, env.locale); });
  if (const auto number = ParseNumber(text, env.locale)) {
    NumberText(*number, env.locale);
    FormatNumberPattern(*number, mask, env.locale);
  }

  // The same text and mask as property writes of an entry.
  Box box;
  MaskedTextModel model(box, env);
  box.model = &model;
  Refusable([&] { model.SetInputFormat(format); });
  Refusable([&] { model.SetMask(mask); });
  Refusable([&] { model.SetText(text); });
  box.SetText(text);
  Refusable([&] { model.Value(); });
  Refusable([&] { model.Value(mask); });
  Refusable([&] { model.SetValue(Variant::FromString(text), mask); });
  Refusable([&] { model.SetValue(Variant::FromDate(stored)); });
  model.Text();
  return 0;
}

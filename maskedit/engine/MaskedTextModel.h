#pragma once
// The masked entry without any widget: the InputFormat, Mask, Text and Value properties with their
// checks and refusals, the validity colour, the change handler of the text and the keystroke
// checks. The control wires it to its native text box through TextBoxPort and passes the
// property-change notices and the Change event on to its container.

#include <QString>
#include <cstdint>
#include <functional>

#include "platform/error/RuntimeError.h"
#include "maskedit/engine/MaskEnvironment.h"
#include "maskedit/engine/MaskTypes.h"
#include "maskedit/engine/Variant.h"

namespace velmira {

// The inner text box as the entry sees it: its text and its fore colour, which is the validity
// flag of the entry (kValidColor or kInvalidColor after every change of the text).
class TextBoxPort {
 public:
  virtual ~TextBoxPort() = default;
  virtual QString Text() const = 0;
  // Replaces the text. When the text really changes the box reports it, that is it calls
  // MaskedTextModel::TxtChange, before this returns.
  virtual void SetText(const QString& text) = 0;
  virtual uint32_t ForeColor() const = 0;
  virtual void SetForeColor(uint32_t color) = 0;
};

class MaskedTextModel {
 public:
  explicit MaskedTextModel(TextBoxPort& txt, MaskEnvironment env = MaskEnvironment::System());

  // Sent after each successful write of a stored property, with the property's name.
  std::function<void(const QString& name)> onPropertyChanged;
  // The control's Change event, raised after every change of the text and its recolouring.
  std::function<void()> onChange;

  // Properties. A refusal throws RuntimeError (93, 380, 13, or a conversion error of the
  // value); whatever a write did before the refusal stays done.
  int32_t InputFormat() const { return menuInputFormat; }
  void SetInputFormat(int32_t venuInputFormat);
  QString Mask() const { return mstrMask; }
  void SetMask(const QString& vstrMask);
  QString Text() const;
  void SetText(const QString& vstrText);
  Variant Value(const QString& vstrMask = QString()) const;
  void SetValue(const Variant& vvntValue, const QString& vstrMask = QString());
  int32_t OnInvalidEntry() const { return menuOnInvalidEntry; }
  void SetOnInvalidEntry(int32_t venuOnInvalidEntry);

  // Persisted properties are taken as they were stored: no test, no notice.
  void LoadInputFormat(int32_t value) { menuInputFormat = value; }
  void LoadMask(const QString& value) { mstrMask = value; }
  void LoadOnInvalidEntry(int32_t value) { menuOnInvalidEntry = value; }

  // The handler of every change of the box's text: the full check, the colour, then Change.
  void TxtChange();

  // The full check of the box's text against the current mask and format (storing the date in
  // the date format), as focus leaves the box.
  bool CheckText();

  // The keystroke check of a candidate text against the current mask and format.
  bool FitsSoFar(const QString& candidate) const;
  // The text the box would hold after the Delete key, with the caret at selStart and selLength
  // characters selected.
  static QString DeleteCandidate(const QString& text, int selStart, int selLength);
  // The text the box would hold after a typed character (Backspace is code 8).
  static QString KeyPressCandidate(const QString& text, int selStart, int selLength, char16_t keyAscii);
  bool AcceptsDelete(const QString& text, int selStart, int selLength) const {
    return FitsSoFar(DeleteCandidate(text, selStart, selLength));
  }
  bool AcceptsKeyPress(const QString& text, int selStart, int selLength, char16_t keyAscii) const {
    return FitsSoFar(KeyPressCandidate(text, selStart, selLength, keyAscii));
  }

  const MaskEnvironment& Environment() const { return env; }

 private:
  void Notify(const QString& name);

  TextBoxPort& txt;
  MaskEnvironment env;
  int32_t menuInputFormat = mtbText;
  int32_t menuOnInvalidEntry = mtbDoNothing;
  QString mstrMask;
  double mdtmValue = 0;
};

}  // namespace velmira

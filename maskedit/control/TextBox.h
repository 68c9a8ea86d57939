#pragma once
// `txt`, the native single-line text box inside the control: a line edit that speaks the text
// box's members (colours as OLE numbers, sizes in twips, 16-bit enumerations, the shared font
// object) and reports the text box's events through callbacks, with their arguments by
// reference so that what a handler writes back is what the box acts on.

#include <QLineEdit>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "maskedit/engine/MaskedTextModel.h"
#include "platform/component/Com.h"

namespace velmira {

class TextBox : public QLineEdit, public TextBoxPort, private component::IFontNotify {
 public:
  explicit TextBox(QWidget* parent);
  ~TextBox() override;

  // The entry as the mask engine sees it.
  QString Text() const override { return text(); }
  void SetText(const QString& value) override { setText(value); }
  uint32_t ForeColor() const override { return foreColor_; }
  void SetForeColor(uint32_t color) override;

  uint32_t BackColor() const { return backColor_; }
  void SetBackColor(uint32_t color);
  // The members below refuse a value the box cannot take with error 380.
  int16_t Appearance() const { return appearance_; }
  void SetAppearance(int16_t value);
  int16_t BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(int16_t value);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool value) { setEnabled(value); }

  // The font object the box shows; it is shared, not copied.
  component::IFont* Font() const { return font_.get(); }
  void SetFont(component::IFont* font);
  bool FontBold() const { return font_->Bold(); }
  void SetFontBold(bool value) { font_->SetBold(value); }
  bool FontItalic() const { return font_->Italic(); }
  void SetFontItalic(bool value) { font_->SetItalic(value); }
  QString FontName() const { return font_->Name(); }
  void SetFontName(const QString& value) { font_->SetName(value); }
  float FontSize() const { return float(font_->Size()); }
  void SetFontSize(float value);
  bool FontStrikethru() const { return font_->Strikethrough(); }
  void SetFontStrikethru(bool value) { font_->SetStrikethrough(value); }
  bool FontUnderline() const { return font_->Underline(); }
  void SetFontUnderline(bool value) { font_->SetUnderline(value); }

  int32_t MaxLength() const { return maxLength_; }
  void SetMaxLength(int32_t value);
  component::IPicture* MouseIcon() const { return mouseIcon_.get(); }
  void SetMouseIcon(component::IPicture* picture);
  int16_t MousePointer() const { return mousePointer_; }
  void SetMousePointer(int16_t value);
  int16_t OLEDragMode() const { return oleDragMode_; }
  void SetOLEDragMode(int16_t value);
  int16_t OLEDropMode() const { return oleDropMode_; }
  void SetOLEDropMode(int16_t value);

  // Selection, in characters from 0.
  int32_t SelStart() const;
  void SetSelStart(int32_t value);
  int32_t SelLength() const;
  void SetSelLength(int32_t value);
  QString SelText() const { return selectedText(); }
  void SetSelText(const QString& value) { insert(value); }

  QString ToolTipText() const { return toolTip(); }
  void SetToolTipText(const QString& value) { setToolTip(value); }

  // Size in twips; the box takes the nearest whole number of pixels.
  int32_t WidthTwips() const;
  void SetWidthTwips(int32_t twips);
  int32_t HeightTwips() const;
  void SetHeightTwips(int32_t twips);

  bool HideSelection() const { return true; }
  bool MultiLine() const { return false; }
  int16_t ScrollBars() const { return 0; }
  int32_t HWnd();

  void Refresh() { repaint(); }
  // Starts a drag of the box's data (the selected text) by hand.
  void OLEDrag();

  // The text box's events.
  struct Events {
    std::function<void()> change;
    std::function<void(int16_t& keyCode, int16_t& shift)> keyDown;
    std::function<void(int16_t& keyAscii)> keyPress;
    std::function<void(int16_t& keyCode, int16_t& shift)> keyUp;
    std::function<void()> dblClick;
    std::function<void()> gotFocus;
    std::function<void()> lostFocus;
    std::function<void(bool& cancel)> validate;
    std::function<void(int16_t& button, int16_t& shift, float& x, float& y)> mouseDown, mouseMove, mouseUp;
    std::function<void(int32_t& effect)> oleCompleteDrag;
    std::function<void(component::IDataObject* data, int32_t& effect, int16_t& button, int16_t& shift, float& x,
                       float& y)>
        oleDragDrop;
    std::function<void(component::IDataObject* data, int32_t& effect, int16_t& button, int16_t& shift, float& x,
                       float& y, int16_t& state)>
        oleDragOver;
    std::function<void(int32_t& effect, bool& defaultCursors)> oleGiveFeedback;
    std::function<void(component::IDataObject* data, int16_t& dataFormat)> oleSetData;
    std::function<void(component::IDataObject* data, int32_t& allowedEffects)> oleStartDrag;
  } on;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void RelayDragOver(QDragMoveEvent* event, int16_t state);
  void FontChanged() override;
  void ApplyColors();
  void ApplyCursor();
  void RaiseMouse(const std::function<void(int16_t&, int16_t&, float&, float&)>& handler, QMouseEvent* event,
                  Qt::MouseButtons buttons);
  // Types a character that a key handler put in place of the one pressed.
  void TypeCharacter(char16_t c);

  QString shownText_;
  uint32_t foreColor_;
  uint32_t backColor_;
  int16_t appearance_ = 1;
  int16_t borderStyle_ = 1;
  int32_t maxLength_ = 0;
  int16_t mousePointer_ = 0;
  int16_t oleDragMode_ = 0;
  int16_t oleDropMode_ = 0;
  component::ComPtr<component::IFont> font_;
  component::ComPtr<component::IPicture> mouseIcon_;
};

}  // namespace velmira

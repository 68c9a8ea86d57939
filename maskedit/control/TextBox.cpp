/*
 * Wraps a Qt line edit as a text box with OLE-style properties, twips and 16-bit key, button and
 * shift codes. Qt's virtual event methods turn input into calls on the handlers in `on`, which
 * take their arguments by reference, so a handler can alter a key, cancel a focus loss or choose a
 * drop effect before the box acts. A handler may also destroy the box, so code that goes on after
 * one often holds a QPointer to itself and stops once that is null. Property setters check their
 * range before they store, then bring the line edit into step.
 */
#include "maskedit/control/TextBox.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <limits>

#include "maskedit/control/KeyCodes.h"
#include "platform/error/RuntimeError.h"
#include "platform/component/StdObjects.h"
#include "platform/ui/Twips.h"

namespace velmira {

namespace {

// Drop effects: 0 none, 1 copy, 2 move.
int32_t EffectsOf(Qt::DropActions actions) {
  // The two bits combine: an offer of both copy and move gives 3, and actions other than these two
  // add nothing.
  int32_t e = 0;
  if (actions & Qt::CopyAction) e |= 1;
  if (actions & Qt::MoveAction) e |= 2;
  return e;
}

// Move wins where both sides allow it: effect 3 against copy and move gives move. An effect the
// source does not offer, such as 2 against copy alone, ends as IgnoreAction, which refuses the
// drop.
Qt::DropAction ActionOf(int32_t effect, Qt::DropActions possible) {
  if ((effect & 2) && (possible & Qt::MoveAction)) return Qt::MoveAction;
  if ((effect & 1) && (possible & Qt::CopyAction)) return Qt::CopyAction;
  return Qt::IgnoreAction;
}

float TwipsX(double px) { return float(ui::PixelsToTwipsX(px)); }
float TwipsY(double px) { return float(ui::PixelsToTwipsY(px)); }

}  // namespace

TextBox::TextBox(QWidget* parent)
    : QLineEdit(parent), foreColor_(ui::SysColorWindowText), backColor_(ui::SysColorWindow) {
  setObjectName(QStringLiteral("txt"));
  // Qt's own default limit is 32767 characters, so it is lifted here.
  setMaxLength(std::numeric_limits<int>::max());
  setDragEnabled(false);
  setAcceptDrops(false);
  // Without tracking, Qt sends move events only while a button is held, and mouseMove would miss
  // plain hovering.
  setMouseTracking(true);
  font_ = component::ComPtr<component::IFont>::Adopt(component::CreateStdFont(QApplication::font()));
  font_->Advise(this);
  // The line edit reports some edits that leave the text as it was (an empty insertion): only
  // a real change of the text is one.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
    // shownText_ holds the text last reported. It is updated before the handler runs, so an edit
    // made inside the handler is compared with the current text and raises its own change.
    if (now == shownText_) return;
    shownText_ = now;
    if (on.change) on.change();
  });
}

TextBox::~TextBox() {
  // The font is reference counted and may outlive the box, so it must not keep a pointer to it.
  if (font_) font_->Unadvise(this);
}

void TextBox::SetForeColor(uint32_t color) {
  foreColor_ = color;
  ApplyColors();
}

void TextBox::SetBackColor(uint32_t color) {
  backColor_ = color;
  ApplyColors();
}

void TextBox::ApplyColors() {
  QPalette p = palette();
  // The disabled group is left alone, so a disabled box keeps the palette's greyed look.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::Text, ui::FromOleColor(foreColor_));
    p.setColor(g, QPalette::Base, ui::FromOleColor(backColor_));
  }
  setPalette(p);
}

void TextBox::SetAppearance(int16_t value) {
  if (value != 0 && value != 1) RaiseError(errInvalidPropertyValue);
  appearance_ = value;
}

void TextBox::SetBorderStyle(int16_t value) {
  if (value != 0 && value != 1) RaiseError(errInvalidPropertyValue);
  borderStyle_ = value;
  setFrame(value == 1);
}

void TextBox::SetFont(component::IFont* font) {
  if (!font) RaiseError(errInvalidPropertyValue);
  if (font == font_.get()) return;
  // The box stops listening to the old font before letting go of it, otherwise later changes to
  // that object would still reach this box. FontChanged is then called directly, because the new
  // font's present state has to be applied too.
  font_->Unadvise(this);
  font_ = component::ComPtr<component::IFont>::Share(font);
  font_->Advise(this);
  FontChanged();
}

void TextBox::FontChanged() { setFont(font_->ToQFont()); }

void TextBox::SetFontSize(float value) {
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes. The
  // size is set on the font object, not on the widget.
  if (!(value > 0) || value > 2160) RaiseError(errInvalidPropertyValue);
  font_->SetSize(value);
}

void TextBox::SetMaxLength(int32_t value) {
  if (value < 0) RaiseError(errInvalidPropertyValue);
  maxLength_ = value;
  // 0 sets no limit of its own.
  setMaxLength(value == 0 ? std::numeric_limits<int>::max() : value);
}

void TextBox::SetMouseIcon(component::IPicture* picture) {
  // A null picture is accepted and clears the icon; with pointer 99 the box then falls back to its
  // default cursor.
  mouseIcon_ = component::ComPtr<component::IPicture>::Share(picture);
  ApplyCursor();
}

void TextBox::SetMousePointer(int16_t value) {
  if (!((value >= 0 && value <= 15) || value == 99)) RaiseError(errInvalidPropertyValue);
  mousePointer_ = value;
  ApplyCursor();
}

void TextBox::ApplyCursor() {
  // Indexed directly by the pointer value, so the sixteen entries must match the range 0 to 15
  // that SetMousePointer admits. Entry 0 is a placeholder, as 0 is handled by unsetCursor.
  static constexpr Qt::CursorShape kShapes[] = {
      Qt::IBeamCursor,     Qt::ArrowCursor,     Qt::CrossCursor,   Qt::IBeamCursor,    Qt::ArrowCursor,
      Qt::SizeAllCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor,
      Qt::UpArrowCursor,   Qt::WaitCursor,      Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor,
      Qt::SizeAllCursor,
  };
  if (mousePointer_ == 0) {
    unsetCursor();
  } else if (mousePointer_ == 99) {
    if (mouseIcon_ && !mouseIcon_->Image().isNull()) setCursor(QCursor(QPixmap::fromImage(mouseIcon_->Image())));
    else unsetCursor();
  } else {
    setCursor(kShapes[mousePointer_]);
  }
}

void TextBox::SetOLEDragMode(int16_t value) {
  if (value != 0 && value != 1) RaiseError(errInvalidPropertyValue);
  oleDragMode_ = value;
  // Automatic dragging is the line edit's own drag of the selected text.
  setDragEnabled(value == 1);
}

void TextBox::SetOLEDropMode(int16_t value) {
  if (value < 0 || value > 2) RaiseError(errInvalidPropertyValue);
  oleDropMode_ = value;
  setAcceptDrops(value != 0);
}

// After a selection the cursor usually stands at its end, so the start has to come from the
// selection itself.
int32_t TextBox::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

void TextBox::SetSelStart(int32_t value) {
  if (value < 0) RaiseError(errInvalidPropertyValue);
  // A position past the end is clamped: 50 in a text of 8 characters gives 8. Moving the cursor
  // also drops the selection, so a caller sets the start first and the length after it.
  setCursorPosition(std::min<int32_t>(value, int32_t(text().size())));
}

int32_t TextBox::SelLength() const { return hasSelectedText() ? selectionEnd() - selectionStart() : 0; }

void TextBox::SetSelLength(int32_t value) {
  if (value < 0) RaiseError(errInvalidPropertyValue);
  const int32_t start = SelStart();
  // The length is cut at the end of the text: with 10 characters, start 7 and length 5, 3 are
  // selected. A result of 0 clears the selection and leaves the cursor at the start.
  const int32_t length = std::min<int32_t>(value, int32_t(text().size()) - start);
  if (length > 0) setSelection(start, length);
  else setCursorPosition(start);
}

int32_t TextBox::WidthTwips() const { return int32_t(std::lround(ui::PixelsToTwipsX(width()))); }
int32_t TextBox::HeightTwips() const { return int32_t(std::lround(ui::PixelsToTwipsY(height()))); }
void TextBox::SetWidthTwips(int32_t twips) { resize(std::max(0, ui::TwipsToPixelsX(twips)), height()); }
void TextBox::SetHeightTwips(int32_t twips) { resize(width(), std::max(0, ui::TwipsToPixelsY(twips))); }

int32_t TextBox::HWnd() { return int32_t(winId()); }

void TextBox::OLEDrag() {
  auto* mime = new QMimeData;
  if (hasSelectedText()) mime->setText(selectedText());
  // The drag owns the data; the data object only lends it to the handlers.
  component::ComPtr<component::IDataObject> data =
      component::ComPtr<component::IDataObject>::Adopt(component::CreateDataObject(mime, false));
  QPointer<TextBox> self(this);
  // Offers copy (1) and move (2) together; the start handler may narrow this. Clearing both bits
  // skips the drag, and completion is still reported with effect 0.
  int32_t allowed = 3;
  if (on.oleStartDrag) on.oleStartDrag(data.get(), allowed);
  if (!self) {
    // Ownership passes to the drag only at setMimeData, so the paths that never get there must
    // delete the data themselves.
    delete mime;
    return;
  }
  Qt::DropActions actions;
  if (allowed & 1) actions |= Qt::CopyAction;
  if (allowed & 2) actions |= Qt::MoveAction;
  int32_t effect = 0;
  if (actions) {
    // With no selection there is no text yet, so the handler gets a chance to supply it before the
    // drag starts.
    if (!mime->hasText() && on.oleSetData) {
      int16_t format = 1;  // text
      on.oleSetData(data.get(), format);
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction action) {
      int32_t e = EffectsOf(action);
      bool defaultCursors = true;
      if (on.oleGiveFeedback) on.oleGiveFeedback(e, defaultCursors);
    });
    // exec runs its own event loop until the drag ends, so the box may be gone on return; hence
    // the check before completion is reported.
    effect = EffectsOf(drag->exec(actions));
  } else {
    delete mime;
  }
  if (self && on.oleCompleteDrag) on.oleCompleteDrag(effect);
}

void TextBox::TypeCharacter(char16_t c) {
  // Code 8 deletes as the Backspace key does. Other unprintable codes are dropped, and insert
  // replaces a selection and respects the maximum length.
  if (c == 8) backspace();
  else if (QChar(c).isPrint()) insert(QString(QChar(c)));
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  QPointer<TextBox> self(this);
  int16_t keyCode = KeyCodeOf(event);
  int16_t shift = ShiftStateOf(event);
  if (on.keyDown) on.keyDown(keyCode, shift);
  if (!self) return;
  const int code = CharacterCodeOf(event);
  if (code < 0) {
    // A refused key is left to the window, as a key the box does not handle.
    if (keyCode == 0) event->ignore();
    else QLineEdit::keyPressEvent(event);
    return;
  }
  // A key that types a character reaches KeyPress whatever KeyDown did with its code.
  int16_t keyAscii = int16_t(uint16_t(code));
  if (on.keyPress) on.keyPress(keyAscii);
  if (!self) return;
  if (keyAscii == 0) {
    event->ignore();
  } else if (uint16_t(keyAscii) == code) {
    QLineEdit::keyPressEvent(event);
  } else {
    // The handler substituted another character: for "a" (97) changed to 65, "A" is typed here and
    // the original event is not passed on, which would type "a" as well.
    TypeCharacter(char16_t(uint16_t(keyAscii)));
  }
}

void TextBox::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats keyDown and keyPress, but keyUp is raised only for the real release.
  if (!event->isAutoRepeat() && on.keyUp) {
    int16_t keyCode = KeyCodeOf(event);
    int16_t shift = ShiftStateOf(event);
    QPointer<TextBox> self(this);
    on.keyUp(keyCode, shift);
    if (!self) return;
  }
  QLineEdit::keyReleaseEvent(event);
}

void TextBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Raised whatever the reason, including the return from a pop-up or another window, which
  // focusOutEvent does not report as a loss. A handler can therefore get two of these in a row.
  if (on.gotFocus) on.gotFocus();
}

void TextBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A pop-up menu or another window taking the keyboard leaves the focus where it is.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
  if (hasFocus()) return;
  QPointer<TextBox> self(this);
  // Validation comes before lostFocus. A cancel takes the focus back, which raises gotFocus again,
  // and lostFocus is not raised.
  if (on.validate) {
    bool cancel = false;
    on.validate(cancel);
    if (!self) return;
    if (cancel) {
      setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  if (on.lostFocus) on.lostFocus();
}

void TextBox::RaiseMouse(const std::function<void(int16_t&, int16_t&, float&, float&)>& handler, QMouseEvent* event,
                         Qt::MouseButtons buttons) {
  if (!handler) return;
  int16_t button = ButtonsOf(buttons);
  int16_t shift = ShiftStateOf(event->modifiers());
  float x = TwipsX(event->position().x());
  float y = TwipsY(event->position().y());
  handler(button, shift, x, y);
}

void TextBox::mousePressEvent(QMouseEvent* event) {
  QPointer<TextBox> self(this);
  QLineEdit::mousePressEvent(event);
  // The line edit acts first, so the handler sees the cursor and selection the click produced.
  // Press and release pass the one button that changed; a move has none, so mouseMoveEvent passes
  // all buttons held.
  if (self) RaiseMouse(on.mouseDown, event, event->button());
}

void TextBox::mouseMoveEvent(QMouseEvent* event) {
  QPointer<TextBox> self(this);
  QLineEdit::mouseMoveEvent(event);
  if (self) RaiseMouse(on.mouseMove, event, event->buttons());
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
  QPointer<TextBox> self(this);
  QLineEdit::mouseReleaseEvent(event);
  if (self) RaiseMouse(on.mouseUp, event, event->button());
}

void TextBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QPointer<TextBox> self(this);
  QLineEdit::mouseDoubleClickEvent(event);
  // Qt delivers the second press of a double click as this event, so it raises dblClick in place
  // of a second mouseDown.
  if (self && on.dblClick) on.dblClick();
}

// Manual dropping (1) leaves the drop to the container's handlers; automatic dropping (2) is
// the line edit's own.
// Raises OLEDragOver for a drag entering (state 0) or moving over (state 2) the box and takes the
// effect the container chose.
void TextBox::RelayDragOver(QDragMoveEvent* event, int16_t state) {
  component::ComPtr<component::IDataObject> data = component::ComPtr<component::IDataObject>::Adopt(
      component::CreateDataObject(const_cast<QMimeData*>(event->mimeData()), false));
  // Starts from all the effects the source offers, so if the handler changes nothing, move is
  // taken when available, else copy. A handler that sets 0 refuses the drag at this point.
  int32_t effect = EffectsOf(event->possibleActions());
  int16_t button = ButtonsOf(event->buttons());
  int16_t shift = ShiftStateOf(event->modifiers());
  float x = TwipsX(event->position().x()), y = TwipsY(event->position().y());
  if (on.oleDragOver) on.oleDragOver(data.get(), effect, button, shift, x, y, state);
  const Qt::DropAction action = ActionOf(effect, event->possibleActions());
  if (action == Qt::IgnoreAction) {
    event->ignore();
  } else {
    event->setDropAction(action);
    event->accept();
  }
}

void TextBox::dragEnterEvent(QDragEnterEvent* event) {
  if (oleDropMode_ != 1) return QLineEdit::dragEnterEvent(event);
  RelayDragOver(event, 0);  // entering
}

void TextBox::dragMoveEvent(QDragMoveEvent* event) {
  if (oleDropMode_ != 1) return QLineEdit::dragMoveEvent(event);
  RelayDragOver(event, 2);  // over
}

void TextBox::dragLeaveEvent(QDragLeaveEvent* event) {
  if (oleDropMode_ != 1) return QLineEdit::dragLeaveEvent(event);
  int32_t effect = 0;
  int16_t button = ButtonsOf(QApplication::mouseButtons());
  int16_t shift = ShiftStateOf(QApplication::keyboardModifiers());
  // A leave event carries no position, buttons or data, so these are read from the cursor and the
  // application, and the handler gets a null data object. The effect is not read back, since
  // nothing can be dropped any more.
  const QPointF p = mapFromGlobal(QCursor::pos());
  float x = TwipsX(p.x()), y = TwipsY(p.y());
  int16_t state = 1;  // leaving
  if (on.oleDragOver) on.oleDragOver(nullptr, effect, button, shift, x, y, state);
  event->accept();
}

void TextBox::dropEvent(QDropEvent* event) {
  if (oleDropMode_ != 1) return QLineEdit::dropEvent(event);
  component::ComPtr<component::IDataObject> data = component::ComPtr<component::IDataObject>::Adopt(
      component::CreateDataObject(const_cast<QMimeData*>(event->mimeData()), false));
  int32_t effect = EffectsOf(event->possibleActions());
  int16_t button = ButtonsOf(event->buttons());
  int16_t shift = ShiftStateOf(event->modifiers());
  float x = TwipsX(event->position().x()), y = TwipsY(event->position().y());
  if (on.oleDragDrop) on.oleDragDrop(data.get(), effect, button, shift, x, y);
  // The accepted action is what the source's drag returns, so the effect left by the handler tells
  // the source whether its data was copied, moved or refused.
  const Qt::DropAction action = ActionOf(effect, event->possibleActions());
  if (action == Qt::IgnoreAction) {
    event->ignore();
  } else {
    event->setDropAction(action);
    event->accept();
  }
}

}  // namespace velmira

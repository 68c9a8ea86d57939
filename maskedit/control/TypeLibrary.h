/*
 * Keeps in one place the numbers that the descriptor tables and the code handling calls and events
 * must agree on. TypeLibrary.cpp fills its tables from the dispid and eventid constants, so such a
 * number is written once, here. Enumerator values are written twice, in the enum classes below and
 * in the tables there, and have to be edited together. The functions return references to those
 * constant tables.
 */
#pragma once
// The type library of Velmira: the library's identity and version, the MaskedTextBox class, its
// default interface _MaskedTextBox with every member's dispatch identifier, its event interface
// __MaskedTextBox and the enumerations. The constants below are the identifiers the control's
// dispatcher and its event relays use.

#include "platform/component/TypeInfo.h"

namespace velmira {

const component::TypeLibrary& TypeLib();
const component::CoClassDesc& MaskedTextBoxClass();
const component::InterfaceDesc& MaskedTextBoxInterface();
const component::InterfaceDesc& MaskedTextBoxEvents();

// Clients store these identifiers when they are built: the CLSID to create the control, the IID to
// query its interface, the DIID to connect an event sink and the LIBID to find the library. A
// changed value cuts existing clients off.
inline constexpr QUuid CLSID_MaskedTextBox{0xE95D4E81, 0xDDB1, 0x4035, 0x89, 0x2C, 0x2D, 0xAE, 0x7A, 0x1A, 0x37, 0xEC};
inline constexpr QUuid IID__MaskedTextBox{0x64BFA043, 0xE933, 0x438F, 0xBC, 0x36, 0xF9, 0xC2, 0x32, 0xF1, 0xBE, 0x76};
inline constexpr QUuid DIID___MaskedTextBox{0x6668724A, 0x8067, 0x4E63, 0xBC, 0xF5, 0x96, 0x56, 0xF7, 0x83, 0x3D, 0x58};
inline constexpr QUuid LIBID_Velmira{0x956DE264, 0xFB13, 0x4569, 0xA7, 0xAC, 0x66, 0x64, 0xF8, 0x33, 0x69, 0xC5};

// Members of _MaskedTextBox.
namespace dispid {
// The numbers run down as the names run up the alphabet, from 0x6803001B here to 0x68030000 for
// Value, with Font, Text and the methods outside the run. Clients may have stored them, so a new
// property needs an unused number, not a renumbered list.
inline constexpr component::DISPID Appearance = 0x6803001B;
inline constexpr component::DISPID BackColor = 0x6803001A;
inline constexpr component::DISPID BorderStyle = 0x68030019;
inline constexpr component::DISPID Enabled = 0x68030018;
// OLE reserves negative identifiers for standard members; -512 is its stock font property, which a
// container can recognise without knowing this control.
inline constexpr component::DISPID Font = -512;
inline constexpr component::DISPID FontBold = 0x68030017;
inline constexpr component::DISPID FontItalic = 0x68030016;
inline constexpr component::DISPID FontName = 0x68030015;
inline constexpr component::DISPID FontSize = 0x68030014;
inline constexpr component::DISPID FontStrikethru = 0x68030013;
inline constexpr component::DISPID FontUnderline = 0x68030012;
inline constexpr component::DISPID ForeColor = 0x68030011;
inline constexpr component::DISPID HideSelection = 0x68030010;
inline constexpr component::DISPID hWnd = 0x6803000F;
inline constexpr component::DISPID InputFormat = 0x6803000E;
inline constexpr component::DISPID Mask = 0x6803000D;
inline constexpr component::DISPID MaxLength = 0x6803000C;
inline constexpr component::DISPID MouseIcon = 0x6803000B;
inline constexpr component::DISPID MousePointer = 0x6803000A;
inline constexpr component::DISPID MultiLine = 0x68030009;
// The methods have a range of their own, counting up: 0x6003001F, then PopupMenu and Refresh.
inline constexpr component::DISPID OLEDrag = 0x6003001F;
inline constexpr component::DISPID OLEDragMode = 0x68030008;
inline constexpr component::DISPID OLEDropMode = 0x68030007;
inline constexpr component::DISPID OnInvalidEntry = 0x68030006;
inline constexpr component::DISPID PopupMenu = 0x60030020;
inline constexpr component::DISPID Refresh = 0x60030021;
inline constexpr component::DISPID ScrollBars = 0x68030005;
inline constexpr component::DISPID SelLength = 0x68030004;
inline constexpr component::DISPID SelStart = 0x68030003;
inline constexpr component::DISPID SelText = 0x68030002;
// 0 is DISPID_VALUE, which makes Text the default member: in Visual Basic, assigning a string to
// the control itself sets Text. The property called Value is not the default.
inline constexpr component::DISPID Text = 0;
inline constexpr component::DISPID ToolTipText = 0x68030001;
inline constexpr component::DISPID Value = 0x68030000;
}  // namespace dispid

// Events of __MaskedTextBox.
namespace eventid {
// Sinks tell events apart by these numbers, so an existing event must keep its own.
inline constexpr component::DISPID Change = 1;
inline constexpr component::DISPID DblClick = 2;
inline constexpr component::DISPID Hide = 3;
inline constexpr component::DISPID InvalidEntry = 4;
inline constexpr component::DISPID KeyDown = 5;
inline constexpr component::DISPID KeyPress = 6;
inline constexpr component::DISPID KeyUp = 7;
inline constexpr component::DISPID MouseDown = 8;
inline constexpr component::DISPID MouseMove = 9;
inline constexpr component::DISPID MouseUp = 10;
inline constexpr component::DISPID OLECompleteDrag = 11;
inline constexpr component::DISPID OLEDragDrop = 12;
inline constexpr component::DISPID OLEDragOver = 13;
inline constexpr component::DISPID OLEGiveFeedback = 14;
inline constexpr component::DISPID OLESetData = 15;
inline constexpr component::DISPID OLEStartDrag = 16;
inline constexpr component::DISPID Paint = 17;
inline constexpr component::DISPID Resize = 18;
inline constexpr component::DISPID Show = 19;
inline constexpr component::DISPID Validate = 20;
inline constexpr component::DISPID Z = 21;
}  // namespace eventid

// The enumerations, each qualified by its own type: two of them share enumerator names.
enum class mtbAppearance : int32_t { mtbFlat = 0, mtb3D = 1 };
enum class mtbBorderStyle : int32_t { mtbNone = 0, mtbFixedSingle = 1 };
// The type is 32 bits wide while TextBox stores the pointer in an int16_t, so an explicit cast is
// needed; the largest value, 99, fits.
enum class mtbMousePointer : int32_t {
  mtbDefault = 0, mtbArrow = 1, mtbCrosshair = 2, mtbIbeam = 3, mtbIconPointer = 4, mtbSizePointer = 5,
  mtbSizeNESW = 6, mtbSizeNS = 7, mtbSizeNWSE = 8, mtbSizeWE = 9, mtbUpArrow = 10, mtbHourglass = 11,
  mtbNoDrop = 12, mtbArrowHourglass = 13, mtbArrowQuestion = 14, mtbSizeAll = 15, mtbCustom = 99,
};
enum class mtbOLEDragMode : int32_t { mtbManual = 0, mtbAutomatic = 1 };
enum class mtbOLEDropMode : int32_t { mtbNone = 0, mtbManual = 1, mtbAutomatic = 2 };

}  // namespace velmira

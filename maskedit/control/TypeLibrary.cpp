/*
 * Describes the MaskedTextBox control to COM callers as a set of constant tables, built from the
 * leaves up. Parameter lists feed the member and event tables, those feed the two interface
 * descriptors, and kLibrary joins these with the class, the enumerations and the toolbox picture.
 * A table has to be defined before the one that refers to it, and an mtb type name has to be
 * spelled as in kEnums. The tables are constexpr, hence ready before any dynamic initialisation
 * runs, and the functions at the end only hand out references to them.
 */
#include "maskedit/control/TypeLibrary.h"

#include <array>

namespace velmira {

namespace {

using namespace component;

// These four are separate bits, the same ones a caller passes to IDispatch::Invoke. A property's
// get and put share one dispatch identifier, as both BackColor entries do, so the identifier alone
// does not select an entry; the kind is needed too.
constexpr uint16_t GET = DISPATCH_PROPERTYGET;
constexpr uint16_t PUT = DISPATCH_PROPERTYPUT;
// Assignment of an object reference, Set in Visual Basic. Font and MouseIcon are declared with
// this kind and have no PUT entry.
constexpr uint16_t PUTREF = DISPATCH_PROPERTYPUTREF;
constexpr uint16_t METHOD = DISPATCH_METHOD;
// Keeps a member out of property browsers while it stays callable. It is set on the font shortcuts
// such as FontBold, which in TextBox read and write the shared font object, and on the selection
// members.
constexpr uint32_t NB = FUNCFLAG_FNONBROWSABLE;

// The argument of each put is named after its property, with a prefix for its type.
constexpr ParamDesc p_venuAppearance[] = {{"venuAppearance", VT_USERDEFINED, "mtbAppearance"}};
// VT_USERDEFINED means that the third field gives the type by name. The mtb names are listed in
// kEnums; OLE_COLOR is not, being OLE's own 32-bit colour type.
constexpr ParamDesc p_vclrBackColor[] = {{"vclrBackColor", VT_USERDEFINED, "OLE_COLOR"}};
constexpr ParamDesc p_venuBorderStyle[] = {{"venuBorderStyle", VT_USERDEFINED, "mtbBorderStyle"}};
constexpr ParamDesc p_vblnEnabled[] = {{"vblnEnabled", VT_BOOL, nullptr}};
// For an object the third field narrows VT_DISPATCH to a named type; for plain types such as
// VT_BOOL it is null.
constexpr ParamDesc p_vfntFont[] = {{"vfntFont", VT_DISPATCH, "Font"}};
constexpr ParamDesc p_vblnFontBold[] = {{"vblnFontBold", VT_BOOL, nullptr}};
constexpr ParamDesc p_vblnFontItalic[] = {{"vblnFontItalic", VT_BOOL, nullptr}};
// A string, as FontSize below is a single-precision number: the type code decides, not the prefix
// of the name. Callers may pass arguments by name, so these names belong to the interface as well.
constexpr ParamDesc p_vblnFontName[] = {{"vblnFontName", VT_BSTR, nullptr}};
constexpr ParamDesc p_vblnFontSize[] = {{"vblnFontSize", VT_R4, nullptr}};
constexpr ParamDesc p_vblnFontStrikethru[] = {{"vblnFontStrikethru", VT_BOOL, nullptr}};
constexpr ParamDesc p_vblnFontUnderline[] = {{"vblnFontUnderline", VT_BOOL, nullptr}};
constexpr ParamDesc p_vclrForeColor[] = {{"vclrForeColor", VT_USERDEFINED, "OLE_COLOR"}};
constexpr ParamDesc p_venuInputFormat[] = {{"venuInputFormat", VT_USERDEFINED, "mtbInputFormat"}};
constexpr ParamDesc p_vstrMask[] = {{"vstrMask", VT_BSTR, nullptr}};
constexpr ParamDesc p_vlngMaxLength[] = {{"vlngMaxLength", VT_I4, nullptr}};
constexpr ParamDesc p_vobjMouseIcon[] = {{"vobjMouseIcon", VT_DISPATCH, "Picture"}};
constexpr ParamDesc p_venuMousePointer[] = {{"venuMousePointer", VT_USERDEFINED, "mtbMousePointer"}};
constexpr ParamDesc p_venuOLEDragMode[] = {{"venuOLEDragMode", VT_USERDEFINED, "mtbOLEDragMode"}};
constexpr ParamDesc p_venuOLEDropMode[] = {{"venuOLEDropMode", VT_USERDEFINED, "mtbOLEDropMode"}};
constexpr ParamDesc p_venuOnInvalidEntry[] = {{"venuOnInvalidEntry", VT_USERDEFINED, "mtbOnInvalidEntry"}};
// The fourth field marks a parameter as optional, so only Menu must be supplied. The others are
// VARIANTs, which can carry COM's marker for a missing argument and so keep an omitted X apart
// from an X of 0.
constexpr ParamDesc p_PopupMenu[] = {
    {"Menu", VT_DISPATCH, "IDispatch"},
    {"Flags", VT_VARIANT, nullptr, true},
    {"X", VT_VARIANT, nullptr, true},
    {"Y", VT_VARIANT, nullptr, true},
    {"DefaultMenu", VT_VARIANT, nullptr, true},
};
constexpr ParamDesc p_vlngSelLength[] = {{"vlngSelLength", VT_I4, nullptr}};
constexpr ParamDesc p_vlngSelStart[] = {{"vlngSelStart", VT_I4, nullptr}};
constexpr ParamDesc p_vstrSelText[] = {{"vstrSelText", VT_BSTR, nullptr}};
constexpr ParamDesc p_vstrText[] = {{"vstrText", VT_BSTR, nullptr}};
constexpr ParamDesc p_vstrToolTipText[] = {{"vstrToolTipText", VT_BSTR, nullptr}};
// Value is a property with an argument: it can be read plainly or with a string in parentheses.
constexpr ParamDesc p_ValueGet[] = {{"vstrMask", VT_BSTR, nullptr, true}};
// The new value comes last, as COM requires of a property put, so here an optional argument stands
// before a required one. Value = v fills only vvntValue and Value(m) = v fills both, so code that
// reads arguments by position has to allow for either count.
constexpr ParamDesc p_ValuePut[] = {{"vstrMask", VT_BSTR, nullptr, true}, {"vvntValue", VT_VARIANT, nullptr}};

// Shared by the get and put entries, so both halves of the property show the same text. Entries
// without help leave the trailing fields out and get the defaults of MemberDesc.
constexpr const char* kBackColorHelp = "Returns/sets the background color used to display text and graphics in an object.";
constexpr const char* kEnabledHelp =
    "Returns/sets a value that determines whether an object can respond to user-generated events.";
constexpr const char* kFontHelp = "Returns a Font object.";
constexpr const char* kRefreshHelp = "Forces a complete repaint of a object.";

// Slot order: alphabetical, a property's get before its put.
constexpr MemberDesc kMembers[] = {
    {"Appearance", dispid::Appearance, GET, VT_USERDEFINED, "mtbAppearance", {}},
    {"Appearance", dispid::Appearance, PUT, VT_VOID, nullptr, p_venuAppearance},
    {"BackColor", dispid::BackColor, GET, VT_USERDEFINED, "OLE_COLOR", {}, 0, kBackColorHelp},
    {"BackColor", dispid::BackColor, PUT, VT_VOID, nullptr, p_vclrBackColor, 0, kBackColorHelp},
    {"BorderStyle", dispid::BorderStyle, GET, VT_USERDEFINED, "mtbBorderStyle", {}},
    {"BorderStyle", dispid::BorderStyle, PUT, VT_VOID, nullptr, p_venuBorderStyle},
    {"Enabled", dispid::Enabled, GET, VT_BOOL, nullptr, {}, 0, kEnabledHelp},
    {"Enabled", dispid::Enabled, PUT, VT_VOID, nullptr, p_vblnEnabled, 0, kEnabledHelp},
    {"Font", dispid::Font, GET, VT_DISPATCH, "Font", {}, 0, kFontHelp},
    {"Font", dispid::Font, PUTREF, VT_VOID, nullptr, p_vfntFont, 0, kFontHelp},
    {"FontBold", dispid::FontBold, GET, VT_BOOL, nullptr, {}, NB},
    {"FontBold", dispid::FontBold, PUT, VT_VOID, nullptr, p_vblnFontBold, NB},
    {"FontItalic", dispid::FontItalic, GET, VT_BOOL, nullptr, {}, NB},
    {"FontItalic", dispid::FontItalic, PUT, VT_VOID, nullptr, p_vblnFontItalic, NB},
    {"FontName", dispid::FontName, GET, VT_BSTR, nullptr, {}, NB},
    {"FontName", dispid::FontName, PUT, VT_VOID, nullptr, p_vblnFontName, NB},
    {"FontSize", dispid::FontSize, GET, VT_R4, nullptr, {}, NB},
    {"FontSize", dispid::FontSize, PUT, VT_VOID, nullptr, p_vblnFontSize, NB},
    {"FontStrikethru", dispid::FontStrikethru, GET, VT_BOOL, nullptr, {}, NB},
    {"FontStrikethru", dispid::FontStrikethru, PUT, VT_VOID, nullptr, p_vblnFontStrikethru, NB},
    {"FontUnderline", dispid::FontUnderline, GET, VT_BOOL, nullptr, {}, NB},
    {"FontUnderline", dispid::FontUnderline, PUT, VT_VOID, nullptr, p_vblnFontUnderline, NB},
    {"ForeColor", dispid::ForeColor, GET, VT_USERDEFINED, "OLE_COLOR", {}},
    {"ForeColor", dispid::ForeColor, PUT, VT_VOID, nullptr, p_vclrForeColor},
    {"HideSelection", dispid::HideSelection, GET, VT_BOOL, nullptr, {}},
    {"hWnd", dispid::hWnd, GET, VT_I4, nullptr, {}},
    {"InputFormat", dispid::InputFormat, GET, VT_USERDEFINED, "mtbInputFormat", {}},
    {"InputFormat", dispid::InputFormat, PUT, VT_VOID, nullptr, p_venuInputFormat},
    {"Mask", dispid::Mask, GET, VT_BSTR, nullptr, {}},
    {"Mask", dispid::Mask, PUT, VT_VOID, nullptr, p_vstrMask},
    {"MaxLength", dispid::MaxLength, GET, VT_I4, nullptr, {}},
    {"MaxLength", dispid::MaxLength, PUT, VT_VOID, nullptr, p_vlngMaxLength},
    {"MouseIcon", dispid::MouseIcon, GET, VT_DISPATCH, "Picture", {}},
    {"MouseIcon", dispid::MouseIcon, PUTREF, VT_VOID, nullptr, p_vobjMouseIcon},
    {"MousePointer", dispid::MousePointer, GET, VT_USERDEFINED, "mtbMousePointer", {}},
    {"MousePointer", dispid::MousePointer, PUT, VT_VOID, nullptr, p_venuMousePointer},
    {"MultiLine", dispid::MultiLine, GET, VT_BOOL, nullptr, {}},
    {"OLEDrag", dispid::OLEDrag, METHOD, VT_VOID, nullptr, {}},
    {"OLEDragMode", dispid::OLEDragMode, GET, VT_USERDEFINED, "mtbOLEDragMode", {}},
    {"OLEDragMode", dispid::OLEDragMode, PUT, VT_VOID, nullptr, p_venuOLEDragMode},
    {"OLEDropMode", dispid::OLEDropMode, GET, VT_USERDEFINED, "mtbOLEDropMode", {}},
    {"OLEDropMode", dispid::OLEDropMode, PUT, VT_VOID, nullptr, p_venuOLEDropMode},
    {"OnInvalidEntry", dispid::OnInvalidEntry, GET, VT_USERDEFINED, "mtbOnInvalidEntry", {}},
    {"OnInvalidEntry", dispid::OnInvalidEntry, PUT, VT_VOID, nullptr, p_venuOnInvalidEntry},
    {"PopupMenu", dispid::PopupMenu, METHOD, VT_VOID, nullptr, p_PopupMenu},
    {"Refresh", dispid::Refresh, METHOD, VT_VOID, nullptr, {}, 0, kRefreshHelp},
    {"ScrollBars", dispid::ScrollBars, GET, VT_I2, nullptr, {}},
    {"SelLength", dispid::SelLength, GET, VT_I4, nullptr, {}, NB},
    {"SelLength", dispid::SelLength, PUT, VT_VOID, nullptr, p_vlngSelLength, NB},
    {"SelStart", dispid::SelStart, GET, VT_I4, nullptr, {}, NB},
    {"SelStart", dispid::SelStart, PUT, VT_VOID, nullptr, p_vlngSelStart, NB},
    {"SelText", dispid::SelText, GET, VT_BSTR, nullptr, {}, NB},
    {"SelText", dispid::SelText, PUT, VT_VOID, nullptr, p_vstrSelText, NB},
    {"Text", dispid::Text, GET, VT_BSTR, nullptr, {}},
    {"Text", dispid::Text, PUT, VT_VOID, nullptr, p_vstrText},
    {"ToolTipText", dispid::ToolTipText, GET, VT_BSTR, nullptr, {}},
    {"ToolTipText", dispid::ToolTipText, PUT, VT_VOID, nullptr, p_vstrToolTipText},
    {"Value", dispid::Value, GET, VT_VARIANT, nullptr, p_ValueGet},
    {"Value", dispid::Value, PUT, VT_VOID, nullptr, p_ValuePut},
};

// Every event argument is passed by reference.
constexpr ParamDesc e_Key[] = {{"KeyCode", VT_I2, nullptr, false, true}, {"Shift", VT_I2, nullptr, false, true}};
// The fourth field is optional and the fifth by reference, so false, true means required and
// passed by reference. VT_I2 is the type referred to, matching the int16_t& of the keyPress
// callback in TextBox::Events.
constexpr ParamDesc e_KeyPress[] = {{"KeyAscii", VT_I2, nullptr, false, true}};
// One list serves MouseDown, MouseMove and MouseUp. Order and widths follow the mouse callbacks of
// TextBox: two 16-bit integers, then two single-precision coordinates.
constexpr ParamDesc e_Mouse[] = {
    {"Button", VT_I2, nullptr, false, true},
    {"Shift", VT_I2, nullptr, false, true},
    {"X", VT_R4, nullptr, false, true},
    {"Y", VT_R4, nullptr, false, true},
};
// Drop effects are 32 bits wide in OLE, unlike the 16-bit key and button arguments.
constexpr ParamDesc e_OLECompleteDrag[] = {{"Effect", VT_I4, nullptr, false, true}};
// Data is itself by reference, while the oleDragDrop callback of TextBox takes its IDataObject
// pointer by value. A handler with this signature receives the address of a pointer; the other
// arguments line up with the callback one for one.
constexpr ParamDesc e_OLEDragDrop[] = {
    {"Data", VT_DISPATCH, "DataObject", false, true},
    {"Effect", VT_I4, nullptr, false, true},
    {"Button", VT_I2, nullptr, false, true},
    {"Shift", VT_I2, nullptr, false, true},
    {"X", VT_R4, nullptr, false, true},
    {"Y", VT_R4, nullptr, false, true},
};
// The first six entries repeat OLEDragDrop in the same order, and State follows them, as in the
// oleDragOver callback.
constexpr ParamDesc e_OLEDragOver[] = {
    {"Data", VT_DISPATCH, "DataObject", false, true},
    {"Effect", VT_I4, nullptr, false, true},
    {"Button", VT_I2, nullptr, false, true},
    {"Shift", VT_I2, nullptr, false, true},
    {"X", VT_R4, nullptr, false, true},
    {"Y", VT_R4, nullptr, false, true},
    {"State", VT_I2, nullptr, false, true},
};
// A COM Boolean is 16 bits with true as -1, whereas the oleGiveFeedback callback has a C++ bool&.
// The two cannot share storage, so a handler's answer has to be converted on its way back.
constexpr ParamDesc e_OLEGiveFeedback[] = {
    {"Effect", VT_I4, nullptr, false, true},
    {"DefaultCursors", VT_BOOL, nullptr, false, true},
};
// DataFormat is signed and 16 bits wide, so a format number of 0x8000 or more reads as negative:
// 0xC001 arrives as -16383.
constexpr ParamDesc e_OLESetData[] = {
    {"Data", VT_DISPATCH, "DataObject", false, true},
    {"DataFormat", VT_I2, nullptr, false, true},
};
constexpr ParamDesc e_OLEStartDrag[] = {
    {"Data", VT_DISPATCH, "DataObject", false, true},
    {"AllowedEffects", VT_I4, nullptr, false, true},
};
constexpr ParamDesc e_Validate[] = {{"Cancel", VT_BOOL, nullptr, false, true}};

// The order follows eventid, from 1 for Change to 21 for Z. The return type is VT_VOID throughout,
// so a handler can answer only through its arguments. The list differs from TextBox::Events: Hide,
// InvalidEntry, Paint, Resize, Show and Z have no callback there, and gotFocus and lostFocus have
// no entry here.
constexpr MemberDesc kEvents[] = {
    {"Change", eventid::Change, 0, VT_VOID, nullptr, {}},
    {"DblClick", eventid::DblClick, 0, VT_VOID, nullptr, {}},
    {"Hide", eventid::Hide, 0, VT_VOID, nullptr, {}},
    {"InvalidEntry", eventid::InvalidEntry, 0, VT_VOID, nullptr, {}},
    {"KeyDown", eventid::KeyDown, 0, VT_VOID, nullptr, e_Key},
    {"KeyPress", eventid::KeyPress, 0, VT_VOID, nullptr, e_KeyPress},
    {"KeyUp", eventid::KeyUp, 0, VT_VOID, nullptr, e_Key},
    {"MouseDown", eventid::MouseDown, 0, VT_VOID, nullptr, e_Mouse},
    {"MouseMove", eventid::MouseMove, 0, VT_VOID, nullptr, e_Mouse},
    {"MouseUp", eventid::MouseUp, 0, VT_VOID, nullptr, e_Mouse},
    {"OLECompleteDrag", eventid::OLECompleteDrag, 0, VT_VOID, nullptr, e_OLECompleteDrag},
    {"OLEDragDrop", eventid::OLEDragDrop, 0, VT_VOID, nullptr, e_OLEDragDrop},
    {"OLEDragOver", eventid::OLEDragOver, 0, VT_VOID, nullptr, e_OLEDragOver},
    {"OLEGiveFeedback", eventid::OLEGiveFeedback, 0, VT_VOID, nullptr, e_OLEGiveFeedback},
    {"OLESetData", eventid::OLESetData, 0, VT_VOID, nullptr, e_OLESetData},
    {"OLEStartDrag", eventid::OLEStartDrag, 0, VT_VOID, nullptr, e_OLEStartDrag},
    {"Paint", eventid::Paint, 0, VT_VOID, nullptr, {}},
    {"Resize", eventid::Resize, 0, VT_VOID, nullptr, {}},
    {"Show", eventid::Show, 0, VT_VOID, nullptr, {}},
    {"Validate", eventid::Validate, 0, VT_VOID, nullptr, e_Validate},
    {"Z", eventid::Z, 0, VT_VOID, nullptr, {}},
};

// Dual lets callers use IDispatch or go straight through the vtable, so the order of kMembers is a
// binary contract. IUnknown takes slots 0 to 2 and IDispatch 3 to 6, which puts the Appearance get
// in slot 7, its put in 8 and the BackColor get in 9. Inserting an entry shifts the slots after it
// under clients already built.
constexpr InterfaceDesc kInterface = {
    "_MaskedTextBox", IID__MaskedTextBox,
    TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
    kMembers};
// Not dual, so events go through Invoke and are matched by dispatch identifier; the order of
// kEvents fixes no vtable slot.
constexpr InterfaceDesc kEventInterface = {"__MaskedTextBox", DIID___MaskedTextBox,
                                           TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE,
                                           kEvents};
constexpr const InterfaceDesc* kInterfaces[] = {&kInterface, &kEventInterface};

// Recompose on resize, cannot link inside, inside-out, activate when visible, set client site
// first.
constexpr uint32_t kMiscStatus = 131473;

// The status word is a sum of OLEMISC bits, in the order its comment lists them: 1 + 16 + 128 +
// 256 + 131072 = 131473. The closing 30000 is also the identifier of the picture in kBitmaps, so
// the two change together. Apartment means that COM delivers calls to an instance on the thread of
// its own apartment.
constexpr CoClassDesc kClasses[] = {{
    "MaskedTextBox", CLSID_MaskedTextBox, "Velmira.MaskedTextBox",
    TYPEFLAG_FCONTROL,  // a control, created through the class factory only
    &kInterface, &kEventInterface, "Apartment", kMiscStatus, 30000,
}};

// These values repeat the mtbAppearance enum class in TypeLibrary.h, and the border, pointer and
// OLE mode tables repeat theirs. A changed value has to be changed in both places.
constexpr EnumMemberDesc kAppearance[] = {{"mtbFlat", 0}, {"mtb3D", 1}};
constexpr EnumMemberDesc kBorderStyle[] = {{"mtbNone", 0}, {"mtbFixedSingle", 1}};
constexpr EnumMemberDesc kInputFormat[] = {{"mtbText", 0}, {"mtbNumeric", 1}, {"mtbDate", 2}};
// The values run from 0 to 15 and then jump to 99, so a check needs 99 as a separate case; a plain
// range of 0 to 99 would let 16 to 98 through.
constexpr EnumMemberDesc kMousePointer[] = {
    {"mtbDefault", 0}, {"mtbArrow", 1}, {"mtbCrosshair", 2}, {"mtbIbeam", 3}, {"mtbIconPointer", 4},
    {"mtbSizePointer", 5}, {"mtbSizeNESW", 6}, {"mtbSizeNS", 7}, {"mtbSizeNWSE", 8}, {"mtbSizeWE", 9},
    {"mtbUpArrow", 10}, {"mtbHourglass", 11}, {"mtbNoDrop", 12}, {"mtbArrowHourglass", 13},
    {"mtbArrowQuestion", 14}, {"mtbSizeAll", 15}, {"mtbCustom", 99},
};
constexpr EnumMemberDesc kOLEDragMode[] = {{"mtbManual", 0}, {"mtbAutomatic", 1}};
// Shares names with kOLEDragMode under other numbers: mtbManual is 0 for dragging but 1 for
// dropping, and mtbAutomatic is 1 and 2.
constexpr EnumMemberDesc kOLEDropMode[] = {{"mtbNone", 0}, {"mtbManual", 1}, {"mtbAutomatic", 2}};
constexpr EnumMemberDesc kOnInvalidEntry[] = {{"mtbDoNothing", 0}, {"mtbKeepFocus", 1}, {"mtbFocusSelect", 2}};

constexpr EnumDesc kEnums[] = {
    {"mtbAppearance", QUuid(0x16B5FBC1, 0x5300, 0x4693, 0x82, 0x71, 0x71, 0xE2, 0x48, 0xEA, 0x1F, 0x4B), kAppearance},
    {"mtbBorderStyle", QUuid(0x58872AD7, 0xA526, 0x4B8B, 0xAD, 0x83, 0x72, 0x53, 0x0F, 0xD6, 0x30, 0x60), kBorderStyle},
    {"mtbInputFormat", QUuid(0xE948B959, 0xD8B5, 0x40B2, 0x8C, 0xA0, 0x29, 0x6A, 0x3C, 0xEC, 0x25, 0x16), kInputFormat},
    {"mtbMousePointer", QUuid(0xD40A89B5, 0xCF98, 0x4FF4, 0xB3, 0x6D, 0x37, 0x5B, 0xB6, 0xC1, 0x07, 0x9D), kMousePointer},
    {"mtbOLEDragMode", QUuid(0xD1724120, 0x2EDD, 0x4520, 0xB7, 0x14, 0x90, 0x36, 0xC2, 0x96, 0xB8, 0xF6), kOLEDragMode},
    {"mtbOLEDropMode", QUuid(0xB1F2DCAF, 0x992E, 0x4E1C, 0xA1, 0x27, 0xC9, 0x93, 0x11, 0x75, 0x03, 0xC8), kOLEDropMode},
    {"mtbOnInvalidEntry", QUuid(0x70F818B3, 0x722E, 0x4015, 0x9B, 0xEC, 0xC8, 0x9C, 0x64, 0xEE, 0x95, 0x18), kOnInvalidEntry},
};

// The picture that design tools show for the control: a sunken entry box holding a digit.
constexpr uint32_t kPalette16[] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};
// One hexadecimal digit per pixel, an index into kPalette16. The literals join into one string of
// 15 rows of 16 digits, so counting from 0, column 0 of row 3 is digit 3 * 16 = 48, an 8, or grey
// 0x808080. A row one digit short would shift all that follow.
constexpr const char* kToolboxPixels =
    "7777777777777777"
    "7777777777777777"
    "8888888888888887"
    "80000000000000F7"
    "80FFFFFFFFFFFFF7"
    "80F0F0FFFF0FFFF7"
    "8000000FF00FFFF7"
    "80F0F0FFFF0FFFF7"
    "8000000FFF0FFFF7"
    "80F0F0FFF000FFF7"
    "80FFFFFFFFFFFFF7"
    "8FFFFFFFFFFFFFF7"
    "7777777777777777"
    "7777777777777777"
    "7777777777777777";
// The size must agree with the string: 16 * 15 = 240 digits. The digits used are 0, 7, 8 and F,
// whose three channels are equal, so the order of red and blue in the palette does not affect this
// picture.
constexpr BitmapResource kBitmaps[] = {{30000, 16, 15, kPalette16, kToolboxPixels}};

constexpr TypeLibrary kLibrary = {
    "Velmira",
    "Velmira",
    LIBID_Velmira,
    1,
    0,
    0x0409,
    LIBFLAG_FCONTROL,
    kEnums,
    kInterfaces,
    kClasses,
    VersionBlock{{1, 4, 0, 2}, {1, 4, 0, 2}, "1.04.0002", "1.04.0002", "Velmira", "Velmira.so", ""},
    kBitmaps,
};

}  // namespace

// The descriptors have static storage, so the reference holds for as long as the module is loaded
// and the caller frees nothing.
const component::TypeLibrary& TypeLib() { return kLibrary; }
// Picks the class by position, so a class added in front of it would change the result.
const component::CoClassDesc& MaskedTextBoxClass() { return kClasses[0]; }
const component::InterfaceDesc& MaskedTextBoxInterface() { return kInterface; }
const component::InterfaceDesc& MaskedTextBoxEvents() { return kEventInterface; }

}  // namespace velmira

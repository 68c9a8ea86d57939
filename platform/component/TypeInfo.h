#pragma once
// The type library of a control library, as constant tables inside it: the library's identity
// and version, its enumerations, its interfaces with every member's dispatch identifier, and
// its classes. A container reads it to bind members and events by name; registration copies
// the identities it needs into the component registry.

#include <QUuid>
#include <cstdint>
#include <span>

#include "platform/component/Com.h"

namespace component {

// Type flags (interfaces and classes).
inline constexpr uint32_t TYPEFLAG_FAPPOBJECT = 0x01;
inline constexpr uint32_t TYPEFLAG_FCANCREATE = 0x02;
inline constexpr uint32_t TYPEFLAG_FHIDDEN = 0x10;
inline constexpr uint32_t TYPEFLAG_FCONTROL = 0x20;
inline constexpr uint32_t TYPEFLAG_FDUAL = 0x40;
inline constexpr uint32_t TYPEFLAG_FNONEXTENSIBLE = 0x80;
inline constexpr uint32_t TYPEFLAG_FOLEAUTOMATION = 0x100;
inline constexpr uint32_t TYPEFLAG_FDISPATCHABLE = 0x1000;
// Member flags.
inline constexpr uint32_t FUNCFLAG_FHIDDEN = 0x40;
inline constexpr uint32_t FUNCFLAG_FNONBROWSABLE = 0x400;
// Library flags.
inline constexpr uint32_t LIBFLAG_FCONTROL = 0x02;

struct ParamDesc {
  const char* name;
  VarType type;              // VT_USERDEFINED names its type in typeName
  const char* typeName;      // enumeration or object type, or nullptr
  bool optional = false;
  bool byRef = false;
};

// One accessor or method of an interface, or one event of a source interface (kind 0).
struct MemberDesc {
  const char* name;
  DISPID id;
  uint16_t kind;             // InvokeKind; 0 for an event
  VarType type;              // of the property or the result; VT_VOID for none
  const char* typeName;      // enumeration or object type, or nullptr
  std::span<const ParamDesc> params;
  uint32_t flags = 0;
  const char* description = nullptr;
};

struct EnumMemberDesc {
  const char* name;
  int32_t value;
};

struct EnumDesc {
  const char* name;
  QUuid guid;
  std::span<const EnumMemberDesc> members;
};

struct InterfaceDesc {
  const char* name;
  QUuid iid;
  uint32_t flags;
  std::span<const MemberDesc> members;  // in slot order
};

struct CoClassDesc {
  const char* name;
  QUuid clsid;
  const char* progId;
  uint32_t flags;
  const InterfaceDesc* defaultInterface;
  const InterfaceDesc* defaultSource;
  const char* threadingModel;
  uint32_t miscStatus;
  int toolboxBitmap;  // resource number of the design tools' picture
};

// The version block of the library file.
struct VersionBlock {
  uint16_t fileVersion[4];
  uint16_t productVersion[4];
  const char* fileVersionText;
  const char* productVersionText;
  const char* internalName;
  const char* originalFilename;
  const char* oleSelfRegister;  // present (even empty) on a self-registering file
};

// A small paletted picture kept in the library (16 colours, one palette index per pixel).
struct BitmapResource {
  int id;
  int width;
  int height;
  std::span<const uint32_t> palette;  // OLE colours
  const char* pixels;                 // width * height hexadecimal digits, row by row
};

struct TypeLibrary {
  const char* name;
  const char* helpString;
  QUuid guid;
  uint16_t majorVersion;
  uint16_t minorVersion;
  uint32_t lcid;
  uint32_t flags;
  std::span<const EnumDesc> enums;
  std::span<const InterfaceDesc* const> interfaces;
  std::span<const CoClassDesc> classes;
  VersionBlock version;
  std::span<const BitmapResource> bitmaps;
};

}  // namespace component

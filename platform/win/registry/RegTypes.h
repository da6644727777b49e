#pragma once

#include "platform/com/ComTypes.h"
#include "platform/win/registry/RegistryApi.h"

#include <cstdint>

namespace kestrix {

using REGSAM = std::uint32_t;

// An open key of the store. Callers only pass the pointer around; the predefined
// roots below are never closed.
struct RegistryKeyHandle;
using HKEY = RegistryKeyHandle*;

KX_REGISTRY_API extern HKEY const HKEY_CURRENT_USER;
KX_REGISTRY_API extern HKEY const HKEY_CLASSES_ROOT;

// The results the store's calls answer.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BAD_PATHNAME = 161;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr LONG ERROR_KEY_DELETED = 1018;

// Value types the store keeps: text and 32-bit numbers.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Access rights asked for when a key is opened.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Longest key name (one path component) the store accepts.
inline constexpr DWORD kMaxRegistryKeyName = 255;

} // namespace kestrix

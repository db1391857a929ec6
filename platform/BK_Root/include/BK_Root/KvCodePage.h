// Code-page ids of the platform's 8-bit strings and their mapping from Windows code pages.
#pragma once

#include <BK_Root/BK_RootExport.h>

#include <cstdint>

/// Code-page id of an 8-bit string. Ids 45 and 46 (the ones Kestrel writes) are UTF-8, as is the
/// undefined id 0; id 30 is Windows-1252. The other ids name their Windows code page and convert
/// as UTF-8 in this platform.
enum KvCodePageId : int32_t {
    CP_UNDEFINED = 0,
    CP_ANSI_1250 = 28,
    CP_ANSI_1251 = 29,
    CP_ANSI_1252 = 30,
    CP_ANSI_1253 = 32,
    CP_ANSI_1254 = 33,
    CP_ANSI_1255 = 34,
    CP_ANSI_1256 = 35,
    CP_ANSI_1257 = 36,
    CP_ANSI_874 = 37,
    CP_ANSI_932 = 38,
    CP_ANSI_936 = 39,
    CP_ANSI_949 = 40,
    CP_ANSI_950 = 41,
    CP_ANSI_1200 = 43,
    CP_UTF8_45 = 45,
    CP_UTF8_46 = 46,
};

/// Maps a Windows code-page number to the platform's id; any number without an id gives
/// CP_UNDEFINED (0).
BK_ROOT_EXPORT KvCodePageId kvCodePageIdFromWindows(uint32_t windowsCodePage);

/// True when strings of this id are read and written as UTF-8.
BK_ROOT_EXPORT bool kvCodePageIsUtf8(KvCodePageId id);

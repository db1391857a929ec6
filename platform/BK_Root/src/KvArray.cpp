// The shared empty buffer of every KvArray.
#include <BK_Root/KvArray.h>

static_assert(sizeof(KvArray<int>) == sizeof(void*), "an array is one buffer pointer");

constinit KvArrayBuffer KvArrayBuffer::g_empty_array_buffer{{1}, 0, 0, 0};

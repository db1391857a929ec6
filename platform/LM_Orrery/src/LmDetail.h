// The detail of the factory's last result on a thread (see kvLmGetLastResultDetail).
#pragma once

#include <BK_Root/KvString.h>

namespace LmDetail {

/// Sets what kvLmGetLastResultDetail answers on this thread.
void set(const KvString& detail);

} // namespace LmDetail

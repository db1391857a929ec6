// The detail of the factory's last result on a thread (see kvLmGetLastResultDetail).
#pragma once

#include <BK_Root/KvString.h>

#include <vector>

namespace LmDetail {

/// Sets what kvLmGetLastResultDetail answers on this thread.
void set(const KvString& detail);
/// Sets what kvLmGetLastResultWarnings answers on this thread.
void setWarnings(std::vector<KvString> warnings);

} // namespace LmDetail

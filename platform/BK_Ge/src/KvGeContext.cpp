// KvGeContext: storage of the global tolerance.
#include <BK_Ge/KvGeContext.h>

// Constant-initialised: no code runs at load time.
constinit KvGeTol KvGeContext::gTol{};

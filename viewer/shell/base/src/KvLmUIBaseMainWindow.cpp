// KvLmUIBaseMainWindow: out-of-line destructor, so the class has one home for its vtable.
#include <ViewerShellBase/KvLmUIBaseMainWindow.h>

KvLmUIBaseMainWindow::~KvLmUIBaseMainWindow() = default;

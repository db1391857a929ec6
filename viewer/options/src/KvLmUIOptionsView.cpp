// KvLmUIOptionsView.
#include <ViewerOptions/KvLmUIOptionsView.h>

// Defines the view's defaulted destructor out of line, in this source file.
KvLmUIOptionsView::~KvLmUIOptionsView() = default;

// Helpers the panels' units share: the tree walks' depth limit, the platform's text in Qt's.
#pragma once

#include <BK_Root/KvString.h>

#include <QString>

namespace KvLmUIPanelsShared {
// The deepest level of a node tree the panels walk: deeper nodes are a cycle or a broken tree.
constexpr int kMaxDepth = 512;

// The text's UTF-16 units as they are, to its length.
inline QString toQ(const KvString& s) {
    return QString::fromUtf16(s.c_str(), s.getLength());
}
} // namespace KvLmUIPanelsShared

// Helpers the property editors' units share: integers in decimal, a value type's identity.
#pragma once

#include <BK_Root/KvRxValue.h>

#include <QString>

namespace KvLmUIEditorsShared {
inline QString decimal(qlonglong v) {
    return QStringLiteral("%1").arg(v, 0, 10);
}
inline QString decimal(qulonglong v) {
    return QStringLiteral("%1").arg(v, 0, 10);
}

// Whether `type` is the value type of T.
template <class T>
bool isType(const KvRxValueType* type) {
    return type == &KvRxValueType::Desc<T>::value();
}
} // namespace KvLmUIEditorsShared

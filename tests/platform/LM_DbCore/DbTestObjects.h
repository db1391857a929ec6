// Drawing objects the tests build drawings of: layouts and lines of the model layout.
#pragma once

#include <LM_DbCore/KvLmDbDrawing.h>

#include <cstdint>
#include <string>

namespace LmDbTest {

/// A layout: the model layout where `model`, else a paper layout; `tab` is its tab order.
inline KvLmDbObjectData layout(uint64_t handle, const std::u16string& name, bool model,
                               int32_t tab) {
    KvLmDbObjectData o;
    o.handle = KvDbHandle(handle);
    o.kind = KvLmDbObjectKind::kLayout;
    o.name = name;
    o.model = model;
    o.tabOrder = tab;
    return o;
}

/// A line of the layout "Model" from the origin to `end`.
inline KvLmDbObjectData modelLine(uint64_t handle, const KvLmDbPoint& end) {
    KvLmDbObjectData o;
    o.handle = KvDbHandle(handle);
    o.kind = KvLmDbObjectKind::kLine;
    o.layout = u"Model";
    o.points = {{0, 0, 0}, end};
    return o;
}

} // namespace LmDbTest

// Path-derived names of the point-cloud import.
#include "KvPointCloudNames.h"

#include <algorithm>

namespace PointCloud2Orrery {

namespace {

// Index of the first character of the file name (after the last '/' or '\\').
int32_t fileNameStart(const KvString& path) {
    return std::max(path.reverseFind(u'/'), path.reverseFind(u'\\')) + 1;
}

// Index of the extension's '.' within the path, or -1 when the file name has none.
int32_t extensionDot(const KvString& path) {
    const int32_t start = fileNameStart(path);
    const int32_t dot = path.reverseFind(u'.');
    return dot > start ? dot : -1;
}

} // namespace

KvString kvMakeBaseName(const KvString& path) {
    KvString name = path.mid(fileNameStart(path));
    // The extension's text goes where it first occurs, which may lie before the extension
    // ("x.ptsy.pts" gives "xy.pts").
    const int32_t dot = name.reverseFind(u'.');
    if (dot >= 0)
        name.removeFirst(name.mid(dot));
    name.replace(u'.', u'_');
    return name;
}

KvString kvMakeRcsFileName(const KvString& path) {
    const int32_t dot = extensionDot(path);
    const KvString rcs = (dot < 0 ? path : path.left(dot)) + u".rcs";
    return rcs.iCompare(path) == 0 ? KvString() : rcs;
}

bool kvIsPtsPath(const KvString& path) {
    if (path.getLength() < 3)
        return false;
    KvString tail = path.right(3);
    tail.makeUpper();
    return tail == u"PTS";
}

} // namespace PointCloud2Orrery

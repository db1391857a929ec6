// The import parameter set of the main window.
#include <ViewerOptions/ImportParamsSet.h>

// Keeps a parameter object for each import format it knows and hands out the one a format code
// selects.
ImportParamsSet::ImportParamsSet() {
    pointCloud.setImportAsRcsPointCloud(false);
}

// The result points into this set, so it lives only as long as the set and the caller must not
// delete it.
KvLmBaseImportParams* ImportParamsSet::of(int32_t format) {
    namespace F = KvLmImportFormat;
    switch (format) {
    case F::kStream:
        return &base;
    case F::kRcs:
        return &rcs;
    case F::kPointCloud:
        return &pointCloud;
    case F::kStl:
        return &stl;
    case F::kObj:
        return &obj;
    case F::kDwg:
        return &dwg;
    case F::kDgn:
        return &dgn;
    case F::kPrc:
        return &prc;
    case F::kBim:
        return &bim;
    case F::kNw:
        return &nw;
    case F::kIfc:
        return &ifc;
    case F::kDwf:
        return &dwf;
    case F::kDatakit:
        return &datakit;
    // Null for any other code.
    default:
        return nullptr;
    }
}

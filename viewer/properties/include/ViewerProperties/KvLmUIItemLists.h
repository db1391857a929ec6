// KvLmUIItemLists: the scratch lists that carry per-item values between a property page, the
// list slot behind one of its "..." buttons and the per-item dialog that button opens.
#pragma once

#include <LM_Orrery/KvLmValueDefs.h>

#include <BK_Ge/KvGePoint2d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector2d.h>
#include <BK_Ge/KvGeVector3d.h>

#include <QString>

#include <cstdint>
#include <vector>

/// An entry of the per-face mapper dialog, the user data (a void pointer in column 0, role 32)
/// of its item; the dialog owns it.
struct KvLmUIMapperEntry {
    KvLmMapperDef mapper;
    bool rowsAdded = false;
    uint32_t faceIndex = 0;
};

/// A point or normal row of a list dialog (the user data of its item, a void pointer in column
/// 0, role 32): the coordinates shown (a magnitude not above 1e-16, and a NaN, shown as 0) and
/// how its child rows are made at its first expansion. The dialog owns it.
struct KvLmUIXyzItemRecord {
    double x = 0.0, y = 0.0, z = 0.0;
    uint32_t index = 0;
    bool childrenBuilt = false;
    bool readOnly = false;
    bool twoDimensional = false;
    /// The apply button goes to writePointsToArr (true) or writeVectorToArr (false).
    bool isPoint = true;
};

/// One list per role. A page or a list slot fills a list, a dialog shows it (and writes it back)
/// and empties it; the panel empties them all when its selection changes.
struct KvLmUIItemLists {
    std::vector<KvGePoint3d> points;        ///< points, vertices, control points
    std::vector<KvGePoint2d> points2d;      ///< mapping coordinates, clip boundaries
    std::vector<KvGeVector3d> vectors;      ///< face and vertex normals
    std::vector<double> doubles;            ///< weights, knots, radii, pending scales
    std::vector<QString> names;             ///< pending layer and linetype names
    std::vector<KvLmColorDef> colors;       ///< edge or face colours
    std::vector<KvLmLayerDef> layers;       ///< edge or face layers
    std::vector<KvLmLinetypeDef> linetypes; ///< edge linetypes
    std::vector<KvLmVisibilityDef> visibilities;
    std::vector<KvLmMapperDef> mappers;
    std::vector<KvLmMaterialDef> materials;
    std::vector<KvLmTransparencyDef> transparencies;
    std::vector<KvGePoint2d> fillOrigins;
    std::vector<KvGeVector2d> fillDirections;
    std::vector<KvLmRGBColorDef> vertexColors;
    /// The number of items the last list slot read (a dialog gives an empty list this many
    /// default entries).
    uint32_t itemCount = 0;
    /// The face fill pattern shown or edited.
    KvLmHatchPatternDef faceFillPattern;

    /// Empties a list and gives its memory back (the list of a long dialog holds megabytes).
    template <class T>
    static void release(std::vector<T>& list) {
        std::vector<T>().swap(list);
    }

    /// The list a dialog shows: an empty one gets `itemCount` default entries first.
    template <class T>
    std::vector<T>& forDialog(std::vector<T>& list) const {
        if (list.empty())
            list.resize(itemCount);
        return list;
    }

    /// Empties every list, giving their memory back.
    void clear() { *this = KvLmUIItemLists(); }
};

// The suffixes the factory imports: one row each with its family, import module and whether the
// toolkit reads it itself.
#include <LM_Orrery/KvLmFactory.h>

namespace {

namespace F = KvLmImportFormat;

// Module names, which the rows below pair with a family of the same name: unqualified kPointCloud
// is this text, F::kPointCloud the family. A row without a module holds nullptr instead, and
// importModuleName() tests for that before it builds a string.
constexpr const char16_t* kPointCloud = u"PointCloud2Orrery";
constexpr const char16_t* kRcs = u"Rcs2Orrery";
// Shared by the dwg, dxf and drw rows, so a change here changes the module of all three.
constexpr const char16_t* kDwg = u"Dwg2Orrery";
constexpr const char16_t* kDgn = u"Dgn2Orrery";
constexpr const char16_t* kNw = u"Nw2Orrery";
constexpr const char16_t* kBim = u"Bim2Orrery";
constexpr const char16_t* kIfc = u"Ifc2Orrery";
constexpr const char16_t* kPrc = u"Prc2Orrery";
constexpr const char16_t* kDwf = u"Dwf2Orrery";

// The exchange formats of the Datakit family have no module the toolkit knows: they answer 67.
constexpr KvLmImportFormatRow kFormats[] = {
    {u"lsf", F::kStream, nullptr, true},
    {u"stl", F::kStl, nullptr, true},
    {u"obj", F::kObj, nullptr, true},
    {u"pts", F::kPointCloud, kPointCloud, false},
    {u"xyz", F::kPointCloud, kPointCloud, false},
    {u"rcs", F::kRcs, kRcs, false},
    {u"rcp", F::kRcs, kRcs, false},
    {u"dwg", F::kDwg, kDwg, false},
    {u"dxf", F::kDwg, kDwg, false},
    {u"drw", F::kDwg, kDwg, false},
    {u"dgn", F::kDgn, kDgn, false},
    {u"nwd", F::kNw, kNw, false},
    {u"nwc", F::kNw, kNw, false},
    {u"nwf", F::kNw, kNw, false},
    {u"rvt", F::kBim, kBim, false},
    {u"rfa", F::kBim, kBim, false},
    {u"ifc", F::kIfc, kIfc, false},
    {u"prc", F::kPrc, kPrc, false},
    {u"u3d", F::kPrc, kPrc, false},
    {u"dwf", F::kDwf, kDwf, false},
    {u"dwfx", F::kDwf, kDwf, false},
    {u"3dm", F::kDatakit, nullptr, false},
    {u"fbx", F::kDatakit, nullptr, false},
    {u"model", F::kDatakit, nullptr, false},
    {u"dlv", F::kDatakit, nullptr, false},
    {u"session", F::kDatakit, nullptr, false},
    {u"3dxml", F::kDatakit, nullptr, false},
    {u"_pd", F::kDatakit, nullptr, false},
    {u"cgr", F::kDatakit, nullptr, false},
    {u"catpart", F::kDatakit, nullptr, false},
    {u"catproduct", F::kDatakit, nullptr, false},
    {u"catdrawing", F::kDatakit, nullptr, false},
    {u"catshape", F::kDatakit, nullptr, false},
    {u"ol", F::kDatakit, nullptr, false},
    {u"ed", F::kDatakit, nullptr, false},
    {u"edz", F::kDatakit, nullptr, false},
    {u"pvs", F::kDatakit, nullptr, false},
    {u"pvz", F::kDatakit, nullptr, false},
    {u"art", F::kDatakit, nullptr, false},
    {u"sdt", F::kDatakit, nullptr, false},
    {u"dcm", F::kDatakit, nullptr, false},
    {u"ccd", F::kDatakit, nullptr, false},
    {u"c3s", F::kDatakit, nullptr, false},
    {u"igs", F::kDatakit, nullptr, false},
    {u"ipt", F::kDatakit, nullptr, false},
    {u"iam", F::kDatakit, nullptr, false},
    {u"jt", F::kDatakit, nullptr, false},
    {u"x_t", F::kDatakit, nullptr, false},
    {u"x_b", F::kDatakit, nullptr, false},
    {u"xmt_txt", F::kDatakit, nullptr, false},
    {u"xmt_bin", F::kDatakit, nullptr, false},
    {u"plmxml", F::kDatakit, nullptr, false},
    {u"prt", F::kDatakit, nullptr, false},
    {u"asm", F::kDatakit, nullptr, false},
    {u"xar", F::kDatakit, nullptr, false},
    {u"xpr", F::kDatakit, nullptr, false},
    {u"par", F::kDatakit, nullptr, false},
    {u"psm", F::kDatakit, nullptr, false},
    {u"pwd", F::kDatakit, nullptr, false},
    {u"dft", F::kDatakit, nullptr, false},
    {u"sldprt", F::kDatakit, nullptr, false},
    {u"sldasm", F::kDatakit, nullptr, false},
    {u"step", F::kDatakit, nullptr, false},
    {u"stp", F::kDatakit, nullptr, false},
    {u"stpz", F::kDatakit, nullptr, false},
    {u"stpx", F::kDatakit, nullptr, false},
    {u"stpxz", F::kDatakit, nullptr, false},
    {u"vda", F::kDatakit, nullptr, false},
};

} // namespace

// The span views the constant table itself, so nothing is copied and it stays valid for as long as
// the program runs. Rows come in table order: the formats with the flag true first, then those
// with a module, then the Datakit family.
std::span<const KvLmImportFormatRow> KvLmFactoryId::importFormats() {
    return kFormats;
}

// Finds the row of a suffix in any letter case by a walk through the table. The suffix must come
// without its dot and match whole: "DWG" finds the dwg row, ".dwg" and "iges" find none. The row
// belongs to the table, so callers keep the pointer without freeing it.
const KvLmImportFormatRow* KvLmFactoryId::importFormatOf(const KvString& suffix) {
    // Lowered in a copy, as the caller's string is const. The table's suffixes must stay lower
    // case, or this comparison would never reach them.
    KvString s = suffix;
    s.makeLower();
    // By reference, because the address of the row is returned: a copy would be gone after the
    // loop.
    for (const KvLmImportFormatRow& row : kFormats)
        if (s == row.suffix)
            return &row;
    // An empty suffix ends here too, as no row has one.
    return nullptr;
}

// "RCP" is lowered to "rcp", whose row gives "Rcs2Orrery". An empty result has two meanings: the
// suffix is not in the table, or its row names no module, as with "stl" and "step".
// importFormatOf() tells them apart.
KvString KvLmFactoryId::importModuleName(const KvString& suffix) {
    const KvLmImportFormatRow* row = importFormatOf(suffix);
    return row && row->module ? KvString(row->module) : KvString();
}

// The viewer's format tables: one row per suffix, one per import family, and the Open dialog's
// filter rows.
#include <ViewerShellBase/KvViewerFormats.h>

#include <LM_Orrery/KvLmImportParams.h>

namespace {

namespace F = KvLmImportFormat;
using H = KvViewerHubTree;
using L = KvViewerLoadKind;
using C = KvViewerCallback;
using S = KvSetting;

constexpr const char* kFilterRows[] = {
    "Plinth files(*.dwg *.dxf)",
    "DGN files(*.dgn)",
    "STL(*.stl)",
    "OBJ(*.obj)",
    "PRC(*.prc)",
    "U3D(*.u3d)",
    "BIM(*.rfa *.rvt)",
    "IFC(*.ifc)",
    "Corbel (*.nwd *.nwc *.nwf)",
    "Point Cloud(*.pts *.xyz)",
    "RCS Point Cloud(*.rcs)",
    "RCP Point Cloud Project(*.rcp)",
    "Plinth Stream Format(*.psf)",
    "Design Web Format(*.dwf *.dwfx)",
    "Rhino (*.3dm)",
    "CGR (*.cgr)",
    "Cadds 3D (*._pd)",
    "CatiaV4 (*.model *.dlv *.session)",
    "CatiaV5 (*.catpart *.catproduct *.catdrawing *.catshape)",
    "CatiaV6 (*.3dxml)",
    "Creoview (*.ol *.ed *.edz *.pvs *.pvz)",
    "Cercon/Cerec/Dcm/Lava3M/Procera (*.art *.sdt *.dcm *.ccd *.c3s)",
    "Iges 3D (*.igs)",
    "Inventor (*.ipt *.iam)",
    "JT (*.jt)",
    "Parasolid 3d (*.x_t *.x_b *xmt_txt *.xmt_bin)",
    "PlmXml (*.plmxml)",
    "ProE/Creo (*.prt *.asm *xar *xpr)",
    "Solid Edge 3D (*.par *.psm *pwd)",
    "Solid Edge 2D (*.dft)",
    "Solidworks (*.sldprt *.sldasm)",
    "Step (*.step *.stp *.stpz *.stpx *.stpxz)",
    "VDA 3D (*.vda)",
};

// The families' settings texts, options forms, when the forms are shown and which feedback
// callbacks the imports get.
constexpr KvViewerFamily kFamilies[] = {
    {F::kStream, "", {}, {}},
    {F::kRcs, "", {}, {S::kImportRcsFlag, 0}},
    {F::kPointCloud, "", {}, {S::kImportUpcFlag, 0}},
    {F::kStl, "Stl", {"STL"}, {S::kImportStlFlag, 3}},
    {F::kObj, "Obj", {"OBJ"}, {S::kImportObjFlag, 0}},
    {F::kDwg, "Dwg", {"DRW"}, {S::kImportDwgFlag, 2}, C::kWhenInteractive},
    {F::kDgn, "Dgn", {"DGN"}, {S::kImportDgnFlag, 2}, C::kWhenInteractive},
    {F::kPrc, "Prc", {"PRC", "U3D"}, {S::kImportPrcFlag, 2}},
    {F::kBim, "Bim", {"BIM"}, {S::kImportBimFlag, 2}, C::kWhenInteractive, C::kWhenInteractive},
    {F::kNw, "Nw", {"NW"}, {S::kImportNwDontshow}, C::kWhenInteractive},
    {F::kIfc, "IFC", {"IFC"}, {S::kImportIfcDontshow, -1, true}, C::kAlways},
    {F::kDwf, "Dwf", {"DWF", "DWFX"}, {S::kImportDwfFlag, 2}, C::kAlways},
    {F::kDatakit, "", {}, {S::kImportDtkFlag, 2}},
};

// Suffix, family, filter row, the view's file kind, model-hub tree, then where they differ from
// a plain import: the load kind, the device rectangle and a form never shown. BIM is known only
// to the model-hub rule and H5 only to the views' file kinds.
constexpr KvViewerFormat kFormats[] = {
    {"LSF", F::kStream, -1, 1, H::kWhenStored, L::kStream},
    {"DWG", F::kDwg, 0, 2, H::kYes, L::kImport, true},
    {"DXF", F::kDwg, 0, 2, H::kYes, L::kImport, true},
    {"DRW", F::kDwg, -1, 0, H::kYes},
    {"PSF", F::kDwg, 12, 11, H::kNo, L::kRevisionStorage, true, true},
    {"DGN", F::kDgn, 1, 3, H::kYes, L::kImport, true},
    {"STL", F::kStl, 2, 4, H::kYes},
    {"OBJ", F::kObj, 3, 5, H::kYes},
    {"PRC", F::kPrc, 4, 6, H::kYes, L::kImport, true},
    {"U3D", F::kPrc, 5, 7, H::kNo, L::kImport, true},
    {"RFA", F::kBim, 6, 8, H::kYes, L::kImport, true},
    {"RVT", F::kBim, 6, 8, H::kYes, L::kImport, true},
    {"IFC", F::kIfc, 7, 9, H::kYes},
    {"NWD", F::kNw, 8, 0, H::kYes, L::kImport, true},
    {"NWC", F::kNw, 8, 0, H::kYes, L::kImport, true},
    {"NWF", F::kNw, 8, 0, H::kYes, L::kImport, true},
    {"PTS", F::kPointCloud, 9, 0, H::kNo},
    {"XYZ", F::kPointCloud, 9, 0, H::kNo},
    {"RCS", F::kRcs, 10, 10, H::kNo},
    {"RCP", F::kRcs, 11, 0, H::kNo},
    {"DWF", F::kDwf, 13, 0, H::kNo, L::kImport, true},
    {"DWFX", F::kDwf, 13, 0, H::kNo, L::kImport, true},
    {"3DM", F::kDatakit, 14, 0, H::kYes, L::kImport, true},
    {"FBX", F::kDatakit, -1, 0, H::kYes, L::kImport, true},
    {"MODEL", F::kDatakit, 17, 0, H::kYes, L::kImport, true},
    {"DLV", F::kDatakit, 17, 0, H::kYes, L::kImport, true},
    {"SESSION", F::kDatakit, 17, 0, H::kYes, L::kImport, true},
    {"3DXML", F::kDatakit, 19, 0, H::kYes, L::kImport, true},
    {"_PD", F::kDatakit, 16, 0, H::kYes, L::kImport, true},
    {"CGR", F::kDatakit, 15, 0, H::kYes, L::kImport, true},
    {"CATPART", F::kDatakit, 18, 0, H::kYes, L::kImport, true},
    {"CATPRODUCT", F::kDatakit, 18, 0, H::kYes, L::kImport, true},
    {"CATDRAWING", F::kDatakit, 18, 0, H::kYes, L::kImport, true},
    {"CATSHAPE", F::kDatakit, 18, 0, H::kYes, L::kImport, true},
    {"OL", F::kDatakit, 20, 0, H::kYes, L::kImport, true},
    {"ED", F::kDatakit, 20, 0, H::kYes, L::kImport, true},
    {"EDZ", F::kDatakit, 20, 0, H::kYes, L::kImport, true},
    {"PVS", F::kDatakit, 20, 0, H::kYes, L::kImport, true},
    {"PVZ", F::kDatakit, 20, 0, H::kYes, L::kImport, true},
    {"ART", F::kDatakit, 21, 0, H::kYes, L::kImport, true},
    {"SDT", F::kDatakit, 21, 0, H::kYes, L::kImport, true},
    {"DCM", F::kDatakit, 21, 0, H::kYes, L::kImport, true},
    {"CCD", F::kDatakit, 21, 0, H::kYes, L::kImport, true},
    {"C3S", F::kDatakit, 21, 0, H::kYes, L::kImport, true},
    {"IGS", F::kDatakit, 22, 0, H::kYes, L::kImport, true},
    {"IPT", F::kDatakit, 23, 0, H::kYes, L::kImport, true},
    {"IAM", F::kDatakit, 23, 0, H::kYes, L::kImport, true},
    {"JT", F::kDatakit, 24, 0, H::kYes, L::kImport, true},
    {"X_T", F::kDatakit, 25, 0, H::kYes, L::kImport, true},
    {"X_B", F::kDatakit, 25, 0, H::kYes, L::kImport, true},
    {"XMT_TXT", F::kDatakit, 25, 0, H::kYes, L::kImport, true},
    {"XMT_BIN", F::kDatakit, 25, 0, H::kYes, L::kImport, true},
    {"PLMXML", F::kDatakit, 26, 0, H::kYes, L::kImport, true},
    {"PRT", F::kDatakit, 27, 0, H::kYes, L::kImport, true},
    {"ASM", F::kDatakit, 27, 0, H::kYes, L::kImport, true},
    {"XAR", F::kDatakit, 27, 0, H::kYes, L::kImport, true},
    {"XPR", F::kDatakit, 27, 0, H::kYes, L::kImport, true},
    {"PAR", F::kDatakit, 28, 0, H::kYes, L::kImport, true},
    {"PSM", F::kDatakit, 28, 0, H::kYes, L::kImport, true},
    {"PWD", F::kDatakit, 28, 0, H::kYes, L::kImport, true},
    {"DFT", F::kDatakit, 29, 0, H::kYes, L::kImport, true},
    {"SLDPRT", F::kDatakit, 30, 0, H::kYes, L::kImport, true},
    {"SLDASM", F::kDatakit, 30, 0, H::kYes, L::kImport, true},
    {"STEP", F::kDatakit, 31, 0, H::kYes, L::kImport, true},
    {"STP", F::kDatakit, 31, 0, H::kYes, L::kImport, true},
    {"STPZ", F::kDatakit, 31, 0, H::kYes, L::kImport, true},
    {"STPX", F::kDatakit, 31, 0, H::kYes, L::kImport, true},
    {"STPXZ", F::kDatakit, 31, 0, H::kYes, L::kImport, true},
    {"VDA", F::kDatakit, 32, 0, H::kYes, L::kImport, true},
    {"BIM", -1, -1, 0, H::kYes},
    {"H5", -1, -1, 9, H::kNo},
};

} // namespace

std::span<const KvViewerFormat> kvViewerFormats() {
    return kFormats;
}

std::span<const KvViewerFamily> kvViewerFamilies() {
    return kFamilies;
}

std::span<const char* const> kvViewerFilterRows() {
    return kFilterRows;
}

QString kvViewerUpperAscii(const QString& text) {
    QString upper = text;
    for (QChar& c : upper)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return upper;
}

const KvViewerFormat* kvViewerFormatOf(const QString& upperSuffix) {
    for (const KvViewerFormat& row : kFormats)
        if (upperSuffix == QLatin1String(row.suffix))
            return &row;
    return nullptr;
}

const KvViewerFamily* kvViewerFamilyOf(int32_t format) {
    for (const KvViewerFamily& family : kFamilies)
        if (family.format == format)
            return &family;
    return nullptr;
}

QString kvViewerFormNameOf(const KvViewerFormat& row) {
    const KvViewerFamily* family = kvViewerFamilyOf(row.format);
    if (!family || family->rule.key == KvSetting::kCount)
        return QString();
    return QLatin1String(family->forms[0] ? family->forms[0] : row.suffix);
}

const KvViewerFamily* kvViewerFamilyOfForm(const QString& formName) {
    for (const KvViewerFamily& family : kFamilies) {
        for (const char* form : family.forms)
            if (form && formName == QLatin1String(form))
                return &family;
    }
    // Families without named forms ask the form named by the file's suffix.
    const KvViewerFormat* row = kvViewerFormatOf(formName);
    const KvViewerFamily* family = row ? kvViewerFamilyOf(row->format) : nullptr;
    return family && family->rule.key != KvSetting::kCount && !family->forms[0] ? family : nullptr;
}

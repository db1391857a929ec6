// The STL and OBJ import options forms.
#include <ViewerOptions/KvLmUIImportForms.h>

#include "KvLmUIFormTable.h"

#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmImportParams.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using Table = KvLmUIFormTable;

QFrame* line(QWidget* owner) {
    auto* f = new QFrame(owner);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}
} // namespace

// Ties each check box to its label, its member and the getter and setter of the STL parameters, so
// a new option needs a row here as well as a widget in the constructor. The leading numbers differ
// within the table, and the "Don't show" row takes the last, 3.
struct KvLmUIStlImportParameters::Rows
    : KvLmUIRowTypes<KvLmUIStlImportParameters, KvLmStlImportParams> {
    static inline const Flag flags[] = {
        {0, "Fix normals", &D::m_fixNormals, &P::getFixNormals, &P::setFixNormals},
        {1, "Unify duplicated vertices", &D::m_unifyVertices, &P::getUnifyDuplicatedVertices,
         &P::setUnifyDuplicatedVertices},
        {2, "Calculate normals at vertices", &D::m_normalsAtVertices, &P::getCalcNormalsAtVertices,
         &P::setCalcNormalsAtVertices},
        dontShow(3),
    };
    static inline const Colour colour = defaultColour(S::kImportStlDefaultColor);
    // Loading lists the check boxes before the colour, and storing lists the colour first.
    static inline const Steps steps{
        .flag = S::kImportStlFlag,
        .flagMask = 0xFF,
        .load = {Flags{flags}, &colour},
        .store = {&colour, Flags{flags}},
        .vectorization = "Stl",
    };
};

// The OBJ counterpart of the STL table. Here the "Don't show" row has number 0 and the options
// start at 1, so rows cannot be copied between the two tables unchanged.
struct KvLmUIObjImportParameters::Rows
    : KvLmUIRowTypes<KvLmUIObjImportParameters, KvLmObjImportParams> {
    static inline const Flag flags[] = {
        {1, "Flip UV coordinate system", &D::m_flipUv, &P::getBrepFlipUVCoordinates,
         &P::setBrepFlipUVCoordinates},
        {2, "Import Brep As Brep", &D::m_brepAsBrep, &P::getImportBrepAsBrep,
         &P::setImportBrepAsBrep},
        {3, "Calculate normals at vertices", &D::m_normals, &P::getCalculateNormals,
         &P::setCalculateNormals},
        dontShow(0),
    };
    // Applied in the order the rows stand on the form.
    static constexpr int storeOrder[] = {2, 0, 1, 3};
    static inline const Colour colour = defaultColour(S::kImportObjDefaultColor, true);
    // storeOrder counts positions in `flags`, not the rows' leading numbers: 2, 0, 1, 3 stores
    // normals, UV flip, Brep and then "Don't show". A row added to `flags` needs its position
    // added there too.
    static inline const Steps steps{
        .flag = S::kImportObjFlag,
        .flagMask = 0xFF,
        .load = {&colour, Flags{flags}},
        .store = {Flags{flags, storeOrder}, &colour},
        .vectorization = "Obj",
        .plainFlag = true,
    };
};

KvLmUIStlImportParameters::KvLmUIStlImportParameters(KvLmStlImportParams& params,
                                                     bool modelHubOptions, bool hideExtraRows,
                                                     QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_rows(new QVBoxLayout()) {
    using D = KvLmUIStlImportParameters;
    // Has to come first: the rows below place the check boxes named in this list.
    Table::start(*this, params, modelHubOptions, Rows::steps,
                 {&D::m_fixNormals, &D::m_unifyVertices, &D::m_normalsAtVertices});
    m_rows->addWidget(m_fixNormals);
    m_rows->addWidget(m_unifyVertices);
    m_rows->addWidget(m_normalsAtVertices);
    // Code 1 gives a page with the selectability row alone, without a scene graph box. With
    // hideExtraRows both that page and the "Don't show" box are left out. The call also hands
    // m_rows, created without a parent, to the form's outer layout.
    endWithPageAndRows(m_rows, 1, hideExtraRows);
    setWindowTitle(QStringLiteral("Stl import parameters"));
    Table::finish(*this);
}

// Built in the same sequence as the STL form: start, rows, page and common rows, finish. Its
// options stand under two headings, each closed by a separator line.
KvLmUIObjImportParameters::KvLmUIObjImportParameters(KvLmObjImportParams& params,
                                                     bool modelHubOptions, bool hideExtraRows,
                                                     QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_rows(new QVBoxLayout()) {
    using D = KvLmUIObjImportParameters;
    Table::start(*this, params, modelHubOptions, Rows::steps,
                 {&D::m_flipUv, &D::m_brepAsBrep, &D::m_normals});
    m_rows->addWidget(new QLabel(QStringLiteral("Normals:"), this));
    m_rows->addWidget(m_normals);
    m_rows->addWidget(line(this));
    m_rows->addWidget(new QLabel(QStringLiteral("BRep:"), this));
    m_rows->addWidget(m_flipUv);
    m_rows->addWidget(m_brepAsBrep);
    m_rows->addWidget(line(this));
    // Code 2 lays the page out as code 1 does, with the selectability label on the left and its
    // list on the right.
    endWithPageAndRows(m_rows, 2, hideExtraRows);
    setWindowTitle(QStringLiteral("Obj import parameters"));
    Table::finish(*this);
}

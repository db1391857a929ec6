// The material, material-map and mapper rows.
#include <ViewerPropertyEditors/KvLmUIMaterialControls.h>

#include <ViewerPropertyEditors/KvLmUINonCOMGeometryControls.h>
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorWidgets.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmEntity.h>

#include <QHBoxLayout>
#include <QLineEdit>

namespace W = KvLmUIPropertyEditorWidgets;

namespace {

// Adds one text sub row with `row` as its parent control. Sub rows are appended in the order of
// the calls, so moving a call in a caller moves its row. `type` is read as Latin-1.
void addText(KvLmUINonCOMPropertyControl* row, const char16_t* name, const char* type,
             const QString& text) {
    row->appendSubControl(new KvLmUINonCOMPropertyLineEditControl(text, KvString(name),
                                                                  QString::fromLatin1(type), row));
}

// `index` is a position in `items`, not an enum value. A caller whose enum does not count 0, 1, 2
// in list order has to translate it first, as the mapper rows do for the auto transform.
void addChoice(KvLmUINonCOMPropertyControl* row, const KvString& name, const char* type,
               const QStringList& items, int index) {
    auto* c = new KvLmUINonCOMPropertyEnumControl(name, QString::fromLatin1(type), row);
    c->initEnumCombo(index, items, true);
    row->appendSubControl(c);
}

// The control's constructor takes no matrix, so initMatrixEditor has to bring it; that call builds
// the cell and its button before the row is appended.
void addMatrix(KvLmUINonCOMPropertyControl* row, const KvString& name, const KvGeMatrix3d& matrix) {
    auto* c = new KvLmUINonCOMPropertyGeMatrix3dControl(name, QStringLiteral("KvGeMatrix3d"), row);
    c->initMatrixEditor(matrix);
    row->appendSubControl(c);
}

/// A map row, or none when it has nothing to show.
KvLmUINonCOMPropertyControl* mapRow(KvLmUINonCOMPropertyControl* row, const KvLmMaterialMap& map,
                                    const char16_t* name) {
    // Whether a map has anything to show is decided in the control's constructor, so the row is
    // built first and counted afterwards. A map with no source, a blend factor of 1.0 and a
    // default mapper ends without sub rows; it is deleted here and the caller gets null, which it
    // must not append.
    auto* c = new KvLmUIPropertyMaterialMapControl(map, KvString(name), row);
    if (c->subControls().empty()) {
        delete c;
        return nullptr;
    }
    return c;
}

bool notOne(double v) {
    return !(v == 1.0); // a NaN counts as different
}

} // namespace

// ---- material ----------------------------------------------------------------------------------

KvLmUIPropertyMaterialControl::KvLmUIPropertyMaterialControl(
    const KvLmMaterialDef& material, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(KvLmEntityId(), KvString(u"Material"),
                                  QStringLiteral("KvLmMaterialDef"), parentControl) {
    fillMaterialRows(this, material);
}

KvLmUIPropertyMaterialControl::KvLmUIPropertyMaterialControl(
    const KvLmEntityId& entity, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, KvString(u"Material"), QStringLiteral("KvLmMaterialDef"),
                                  parentControl) {
    // The opened entity is held by a temporary that lives until the whole call ends, so its
    // material can be read while the rows are built.
    fillMaterialRows(this, entity.openObject(0).checked()->getMaterial());
}

// Works in two modes. A default or inherited material becomes a single text in the row's own cell
// and has no sub rows; any other type gets an ordinary row whose sub rows come from the opened
// material object.
void KvLmUIPropertyMaterialControl::fillMaterialRows(KvLmUIPropertyMaterialControl* row,
                                                     const KvLmMaterialDef& def) {
    QString cell;
    if (def.getType() == KvLmMaterialDef::kDefault)
        cell = QStringLiteral("Default");
    else if (def.getType() == KvLmMaterialDef::kInherited)
        cell = def.getInheritedMaterial() == 0 ? QStringLiteral("By layer")
                                               : QStringLiteral("By block");
    // `cell` is still a null string unless one of the two types above set it, so null means that
    // there is a material object to look up.
    if (!cell.isNull()) {
        row->m_cell = W::createTreeLineEdit(row, cell, nullptr);
        row->installRowLayout(row->m_cell);
        return;
    }
    // The layout is installed before the early returns below, so a null id or a material that does
    // not open still leaves a usable row, just without sub rows.
    row->installRowLayout();
    const KvLmMaterialId id = def.getMaterial();
    if (id.isNull())
        return;
    KvLmMaterialPtr material = id.openObject(0);
    if (!material)
        return;
    addText(row, u"Material name", "KvString", toQString(material->getName()));
    const KvLmMaterialColor diffuse = material->getDiffuse();
    // Method 0 replaces the whole diffuse group by the word "Inherit"; factor, color and map are
    // looked at for the other methods only.
    if (diffuse.getMethod() == 0) {
        addText(row, u"Diffuse color", "KvString", QStringLiteral("Inherit"));
    } else {
        // Values that say nothing are left out: a factor of 1.0, a color of type 0 and a map
        // without sub rows add no row, so the number of diffuse rows varies from none to three.
        if (notOne(diffuse.getFactor()))
            addText(row, u"Diffuse factor", "double", W::numberText(diffuse.getFactor()));
        if (diffuse.getColor().getType() != 0)
            row->appendSubControl(new KvLmUINonCOMPropertyCmEntityColorControl(
                diffuse.getColor(), KvString(u"Diffuse color"), QStringLiteral("KvLmMaterialColor"),
                row));
        if (KvLmUINonCOMPropertyControl* map =
                mapRow(row, material->getDiffuseMap(), u"Diffuse material map"))
            row->appendSubControl(map);
    }
    // The specular color, factor and gloss get their rows whatever they hold, unlike the diffuse
    // and opacity values.
    const KvLmMaterialColor specular = material->getSpecular();
    row->appendSubControl(new KvLmUINonCOMPropertyCmEntityColorControl(
        specular.getColor(), KvString(u"Specular diffuse color"),
        QStringLiteral("KvLmMaterialColor"), row));
    addText(row, u"Specular factor", "double", W::numberText(specular.getFactor()));
    double gloss = 0.0;
    gloss = material->getSpecularGloss();
    addText(row, u"Specular gloss factor", "double", W::numberText(gloss));
    double opacity = 0.0;
    opacity = material->getOpacity();
    if (notOne(opacity))
        addText(row, u"Opacity percent", "double", W::numberText(opacity));
    if (KvLmUINonCOMPropertyControl* map = mapRow(row, material->getOpacityMap(), u"Opacity map"))
        row->appendSubControl(map);
}

// ---- material map ------------------------------------------------------------------------------

KvLmUIPropertyMaterialMapControl::KvLmUIPropertyMaterialMapControl(
    const KvLmMaterialMap& map, const KvString& displayName,
    KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(displayName, QStringLiteral("KvLmMapperDef"), parentControl) {
    installRowLayout();
    KvString source = map.getSourceFileName();
    // A map without a file name may still refer to a raster image object; the name of that object
    // then stands in as the source.
    if (source.isEmpty() && !map.getSourceRasterImage().isNull())
        source = map.getSourceRasterImage().openObject(0).checked()->getName();
    if (!source.isEmpty()) {
        // The source type doubles as the list position, 0 for "File" and 1 for "Raster". With -1
        // there is no entry to select, so the choice is left out and the file name stands alone.
        if (map.getSourceType() != -1)
            addChoice(this, KvString(u"Type"), "KvLmMaterialMap::SourceType",
                      {QStringLiteral("File"), QStringLiteral("Raster")}, map.getSourceType());
        addText(this, u"Source filename", "KvString", toQString(source));
    }
    if (notOne(map.getBlendFactor()))
        addText(this, u"Blend factor", "double", W::numberText(map.getBlendFactor()));
    // A mapper equal to a default-constructed one adds no row, which helps mapRow to recognise an
    // empty map.
    if (map.getMapper() != KvLmTextureMapper())
        appendSubControl(
            new KvLmUIPropertyMapperControl(map.getMapper(), KvString(u"Mapper"), this));
}

// ---- mappers -----------------------------------------------------------------------------------

KvLmUIPropertyMapperControl::KvLmUIPropertyMapperControl(const KvLmMapperDef& mapper,
                                                         const KvString& displayName,
                                                         KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(displayName, QStringLiteral("KvLmMapperDef"), parentControl) {
    installRowLayout();
    const int autoTransform = mapper.autoTransform();
    // The auto transform values are not list positions: 2 becomes index 1, "Object", and 4 becomes
    // index 2, "Model". Any other value selects index 0, "None".
    addChoice(this, KvString(u"Auto transform"), "KvLmMapperDef::AutoTransform",
              {QStringLiteral("None"), QStringLiteral("Object"), QStringLiteral("Model")},
              autoTransform == 2   ? 1
              : autoTransform == 4 ? 2
                                   : 0);
    // The projection is passed on as the list position without translation, so the order of these
    // texts has to follow the enum: 2 selects "Cylinder".
    addChoice(this, KvString(u"Projection"), "KvLmMapperDef::Projection",
              {QStringLiteral("Planar"), QStringLiteral("Box"), QStringLiteral("Cylinder"),
               QStringLiteral("Sphere")},
              mapper.projection());
    addMatrix(this, displayName, mapper.transform());
}

KvLmUIPropertyMapperControl::KvLmUIPropertyMapperControl(const KvLmTextureMapper& mapper,
                                                         const KvString& displayName,
                                                         KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(displayName, QStringLiteral("KvLmTextureMapper"), parentControl) {
    installRowLayout();
    // Both axes share this list and use their tiling value directly as the position, so 0 selects
    // "InheritTiling" and 3 "Clamp". Reordering the texts would mislabel both rows.
    const QStringList tilings = {QStringLiteral("InheritTiling"), QStringLiteral("Tile"),
                                 QStringLiteral("Crop"), QStringLiteral("Clamp"),
                                 QStringLiteral("Mirror")};
    addChoice(this, KvString(u"X-axis tiling"), "KvLmTextureMapper::Tiling", tilings,
              mapper.uTiling());
    addChoice(this, KvString(u"Y-axis tiling"), "KvLmTextureMapper::Tiling", tilings,
              mapper.vTiling());
    addMatrix(this, KvString(u"Transform"), mapper.transform());
}

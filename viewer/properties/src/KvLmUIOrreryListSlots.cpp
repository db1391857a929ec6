// The list dialogs, entity attribute dialogs, face fill dialogs and shell toolkit of the entity
// and geometry pages. The pages connect these slots; until the dialogs are built each one does
// nothing.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

void KvLmUIOrreryObjectProperties::showDefColors() {}
void KvLmUIOrreryObjectProperties::showDefLayers() {}
void KvLmUIOrreryObjectProperties::showDefLinetypes() {}
void KvLmUIOrreryObjectProperties::showDefVisibilities() {}
void KvLmUIOrreryObjectProperties::showFaces() {}
void KvLmUIOrreryObjectProperties::showFacesMaterials() {}
void KvLmUIOrreryObjectProperties::showFacesTransparencies() {}
void KvLmUIOrreryObjectProperties::showPoints() {}
void KvLmUIOrreryObjectProperties::showPoints2d() {}
void KvLmUIOrreryObjectProperties::showVectors() {}
void KvLmUIOrreryObjectProperties::showVertexNormals() {}
void KvLmUIOrreryObjectProperties::showVertexColors() {}
void KvLmUIOrreryObjectProperties::showMappers() {}
void KvLmUIOrreryObjectProperties::showDoubleValues() {}
void KvLmUIOrreryObjectProperties::setPoints() {}
void KvLmUIOrreryObjectProperties::setDoubleValue() {}
void KvLmUIOrreryObjectProperties::showEntityColors() {}
void KvLmUIOrreryObjectProperties::showEntityLayers() {}
void KvLmUIOrreryObjectProperties::showEntityLinetypes() {}
void KvLmUIOrreryObjectProperties::showEntityLinetypeScale() {}
void KvLmUIOrreryObjectProperties::showEntityLineweights() {}
void KvLmUIOrreryObjectProperties::showEntityTransparency() {}
void KvLmUIOrreryObjectProperties::showEntityVisibilities() {}
void KvLmUIOrreryObjectProperties::showGeomColors() {}
void KvLmUIOrreryObjectProperties::onFaceDetailsClicked() {}
void KvLmUIOrreryObjectProperties::writeAutoTrToMapper(const QString&) {}
void KvLmUIOrreryObjectProperties::writeProjToMapper(const QString&) {}
void KvLmUIOrreryObjectProperties::showShellToolkit() {}
void KvLmUIOrreryObjectProperties::showShellToolkitEntity() {}
void KvLmUIOrreryObjectProperties::triangulateFaces() {}

// The shell toolkit of the entity and geometry pages. The pages connect
// these slots; until the dialogs are built each one does nothing.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

void KvLmUIOrreryObjectProperties::showShellToolkit() {}
void KvLmUIOrreryObjectProperties::showShellToolkitEntity() {}
void KvLmUIOrreryObjectProperties::triangulateFaces() {}
void KvLmUIOrreryObjectProperties::fixFaceOrientation() {}
void KvLmUIOrreryObjectProperties::dumpToolkitData() {}
void KvLmUIOrreryObjectProperties::onPropertyTreeContextMenu(const QPoint&) {}
void KvLmUIOrreryObjectProperties::generateShellToolkitDump(QTreeWidget*, bool) {}

// The point-cloud import module object.
#include "KvLmOrreryPointCloudFilerModule.h"

#include "KvLmOrreryPointCloudFiler.h"

#include <LM_Orrery/KvLmFactory.h>

#include <BK_Root/KvError.h>

// Starts and stops the scene toolkit with the module and hands out a new import filer on each
// request, while a request for an export filer always throws.
void KvLmOrreryPointCloudFilerModule::initApp() {
    kvLmInitialize();
}

void KvLmOrreryPointCloudFilerModule::uninitApp() {
    kvLmUninitialize();
}

KvLmOrreryFilerPtr KvLmOrreryPointCloudFilerModule::createFiler() {
    return KvLmOrreryFilerPtr(new KvLmOrreryPointCloudFiler());
}

KvLmOrreryFilerPtr KvLmOrreryPointCloudFilerModule::createExportFiler() {
    throw KvError(u"Not implemented");
}

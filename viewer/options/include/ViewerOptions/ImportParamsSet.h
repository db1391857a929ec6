// The block of toolkit import parameter objects the main window keeps, one per file family.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <LM_Orrery/KvLmImportParams.h>

/// One toolkit import parameter object per file family, owned by the main window for its life;
/// every import and every options form of a family uses that family's object.
struct VIEWEROPTIONS_EXPORT ImportParamsSet {
    ImportParamsSet();
    /// The object of a family (KvLmImportFormat), or null for a format without one.
    KvLmBaseImportParams* of(int32_t format);
    KvLmBaseImportParams base;
    KvLmRcsImportParams rcs;
    KvLmPointCloudImportParams pointCloud;
    KvLmStlImportParams stl;
    KvLmObjImportParams obj;
    KvLmDwgImportParams dwg;
    KvLmDgnImportParams dgn;
    KvLmPrcImportParams prc;
    KvLmBimImportParams bim;
    KvLmNwImportParams nw;
    KvLmIfcImportParams ifc;
    KvLmDwfImportParams dwf;
    KvLmDatakitImportParams datakit;
};

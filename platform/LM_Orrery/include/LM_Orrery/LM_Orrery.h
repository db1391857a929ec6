// The whole public interface of the scene toolkit.
#pragma once

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmIterator.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmObject.h>
#include <LM_Orrery/KvLmOrreryFiler.h>
#include <LM_Orrery/KvLmPointCloudSource.h>
#include <LM_Orrery/KvLmUserData.h>
#include <LM_Orrery/KvLmValueDefs.h>

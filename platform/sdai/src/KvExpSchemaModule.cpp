// The schema module base.
#include <sdai/KvExpSchemaModule.h>

KvExpSchemaModule::~KvExpSchemaModule() = default;

// Fuzz target: the scene stream reader, from memory.
#include <LM_Orrery/LM_Orrery.h>

#include <BK_Root/KvMemoryStream.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = (kvLmInitialize(), true);
    (void)init;
    KvSmartPtr<KvFlatMemStream> in = KvFlatMemStream::createNew(data, size);
    int32_t result = 0;
    KvLmDatabaseId id = kvLmGetFactory().readStream(in.get(), true, false, &result);
    if (!id.isNull()) {
        KvLmDatabasePtr db = id.openObject();
        for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step()) {
            KvGeExtents3d ext;
            m.current().openObject()->getExtents(ext);
        }
        KvSmartPtr<KvMemoryStream> out = KvMemoryStream::createNew();
        db->writeStream(out.get());
        kvLmGetFactory().removeDatabase(id);
    }
    return 0;
}

// Fuzz target: the decoders of stored records (object records, handle maps, parent lists,
// change lists, handle map changes); the first byte picks the decoder (0xF0 and up: change
// lists, 0xE0 to 0xEF: handle map changes, so most inputs kept for the first three still reach
// theirs). Damage must be refused with KvError, never misread.
#include <LM_Vh/KvLmVhCommitInfo.h>

#include <BK_Root/KvError.h>
#include <LM_DbCore/KvLmDbDrawing.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] >= 0xF0 ? 3 : data[0] >= 0xE0 ? 4 : data[0] % 3) {
        case 0: {
            KvLmDbObjectData o = kvLmDbDecodeObject(in);
            // What decodes encodes back to the same bytes.
            if (kvLmDbEncodeObject(o) != in)
                std::abort();
            break;
        }
        case 1: {
            KvLmVhTree t = kvLmVhDecodeTree(in);
            if (kvLmVhEncodeTree(t) != in)
                std::abort();
            break;
        }
        case 2:
            kvLmVhDecodeParents(in);
            break;
        case 4: {
            KvLmVhTreeDelta d = kvLmVhDecodeTreeDelta(in);
            if (kvLmVhEncodeTreeDelta(d) != in)
                std::abort();
            // Applied to a map, it gives a map in order.
            const KvLmVhTree t = kvLmVhApplyTreeDelta({{KvDbHandle(1), KvLmVhDigest()}}, d);
            for (size_t i = 1; i < t.size(); ++i)
                if (!(t[i - 1].first < t[i].first))
                    std::abort();
            break;
        }
        default: {
            KvLmVhChangeList c = kvLmVhDecodeChanges(in);
            if (kvLmVhEncodeChanges(c) != in)
                std::abort();
            break;
        }
        }
    } catch (const KvError&) {
    }
    return 0;
}

// Fuzz target: whole revision storages given as bytes (read from memory, never written): open,
// check out "master", list references and commits, show each head and compare heads.
#include <LM_Vh/KvLmVhRepository.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvMemoryStream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto stream = KvFlatMemStream::createNew(data, size, 0);
        KvLmVhRepositoryPtr repo = KvLmVhRepository::createObject(stream.get(), nullptr);
        KvLmDbDatabasePtr db = repo->checkout(u"master", u"master", true);
        std::map<KvString, KvLmVhDigest> refs;
        repo->getReferences(refs);
        KvLmVhDigest previous;
        for (const auto& [name, digest] : refs) {
            try {
                KvLmVhCommitInfo info = repo->getCommitInfo(digest);
                for (const KvLmVhDigest& p : info.parents)
                    repo->getCommitInfo(p);
                KvLmVhRevisionControl::showRevision(db.get(), name, digest);
                if (!previous.isNull()) {
                    std::map<KvDbHandle, KvLmVhRevisionControl::ChangeType> changes;
                    KvLmVhRevisionControl::getRevisionDifference(db.get(), digest, previous,
                                                                 changes);
                }
                previous = digest;
            } catch (const KvError&) {
            }
        }
    } catch (const KvError&) {
    }
    return 0;
}

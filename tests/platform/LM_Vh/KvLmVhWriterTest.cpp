/*
 * Checks the revision writer on storages made in temporary folders: what a commit's digest depends
 * on, which calls are refused with KvError, and that a write cut off midway changes nothing
 * recorded before it. The storages are opened by path after KvLmVhWriter::init, and the drawings
 * come from the shared history helpers. The interruption test throws from a fault hook at named
 * steps, then compares the file's hash and the folder listing with their earlier state.
 */
#include <LM_Vh/KvLmVhRepository.h>

#include "PsfTestHistory.h"

#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
KvLmVhCommitAnnotation note(const char* text) {
    return KvLmVhCommitAnnotation(u"ann", KvString::fromUtf8(text),
                                  *KvTimeStamp::fromIso8601("2024-05-01T12:00:00Z"));
}
} // namespace

TEST(KvLmVhWriterTest, SameContentAndParentsGiveTheSameDigest) {
    PsfTempDir dir;
    const KvString a = KvString::fromUtf8(dir.file("a.psf"));
    const KvString b = KvString::fromUtf8(dir.file("b.psf"));
    KvLmVhWriter::init(a);
    KvLmVhWriter::init(b);
    KvLmVhWriter wa(a), wb(b);
    KvLmDbDrawing drawing = psfLineDrawing({{0x20, 1}, {0x21, 2}});
    KvLmDbDrawing shuffled = drawing;
    // Reversing puts the model layout last and the lines in falling handle order, so equal digests
    // show that object order does not count.
    std::reverse(shuffled.objects.begin(), shuffled.objects.end());
    const KvLmVhDigest da = wa.commit({}, note("x"), drawing);
    EXPECT_EQ(wb.commit({}, note("x"), shuffled), da);
    EXPECT_NE(wb.commit({}, note("y"), drawing), da);
    EXPECT_NE(wb.commit({da}, note("x"), drawing), da) << "a parent that b lacks";
}

TEST(KvLmVhWriterTest, RefusesWhatWouldBreakTheHistory) {
    PsfTempDir dir;
    const KvString path = KvString::fromUtf8(dir.file("s.psf"));
    KvLmVhWriter::init(path);
    EXPECT_THROW(KvLmVhWriter::init(path), KvError);
    KvLmVhWriter w(path);
    // A digest of arbitrary text is well formed but names no commit in this new storage. The
    // orphan drawing below still has its "Model" layout, so the unknown parent is the only thing
    // to refuse.
    KvLmVhDigest missing = kvLmVhSha1("nothing");
    EXPECT_THROW(w.commit({missing}, note("orphan"), psfLineDrawing({})), KvError);
    EXPECT_THROW(w.setReference(u"master", missing), KvError);
    KvLmDbDrawing noModel;
    EXPECT_THROW(w.commit({}, note("no model layout"), noModel), KvError);
    EXPECT_TRUE(w.references().empty());
}

TEST(KvLmVhWriterTest, AnInterruptedWriteLeavesTheHistoryAsItWas) {
    PsfTempDir dir;
    const std::string file = dir.file("s.psf");
    auto digests = writePsfHistory(
        file,
        {{"a", "master", {}, "ann", "first", "2024-01-01T00:00:00Z", psfLineDrawing({{0x10, 1}})}});
    const std::string before = psfFileHash(file);
    // "reference" has to stay last. The passes share one file, and that step leaves a finished
    // commit behind, so a later comparison with the hash in `before` would fail.
    for (const char* step : {"objects", "tree", "commit", "changes", "reference"}) {
        SCOPED_TRACE(step);
        {
            KvLmVhWriter w(KvString::fromUtf8(file));
            // The hook throws std::runtime_error rather than KvError, so the expectation below
            // cannot be met by an ordinary refusal from the writer.
            w.setFaultHook([step](const char* at) {
                if (std::string(at) == step)
                    throw std::runtime_error("killed");
            });
            EXPECT_THROW(
                {
                    KvLmVhDigest d = w.commit({digests["a"]}, note("second"),
                                              psfLineDrawing({{0x10, 2}, {0x11, 3}}));
                    w.setReference(u"master", d);
                },
                std::runtime_error);
            EXPECT_EQ(w.references().at(u"master"), digests["a"]);
        }
        // A failed commit leaves the bytes as they were; a failed reference leaves the
        // reference (the commit before it stands on its own, unreferenced).
        if (std::string(step) != "reference")
            EXPECT_EQ(psfFileHash(file), before);
        // The inner block has already destroyed the writer, so this also shows that no side file
        // remains next to the storage.
        EXPECT_EQ(psfFolderListing(dir.path()), std::vector<std::string>{"s.psf"});
    }
}

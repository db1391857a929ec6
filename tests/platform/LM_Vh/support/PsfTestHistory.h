// Builds small revision storages for tests from histories written as C++ values.
#pragma once

#include <LM_Vh/KvLmVhDigest.h>

#include <BK_Root/KvString.h>
#include <LM_DbCore/KvLmDbDrawing.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PsfTestCommit {
    std::string name;
    std::string branch;
    /// Names of earlier commits; empty: the branch's head (none for a new branch).
    std::vector<std::string> parents;
    std::string author = "ann";
    std::string message;
    /// ISO-8601.
    std::string date;
    KvLmDbDrawing drawing;
    /// A root commit even when the branch has a head.
    bool root = false;
};

/// Writes the history into a new storage at `path` (init, commit, set reference per commit)
/// and returns the digests by commit name.
std::map<std::string, KvLmVhDigest> writePsfHistory(const std::string& path,
                                                    const std::vector<PsfTestCommit>& commits);

/// A drawing with a model layout "Model" (handle 1) and one line per handle whose end point
/// carries the value (so a changed value is a modified object).
KvLmDbDrawing psfLineDrawing(const std::map<uint64_t, double>& lines);
/// Adds a paper layout with one viewport to a drawing.
void psfAddPaperLayout(KvLmDbDrawing& drawing, const std::u16string& name, uint64_t layoutHandle,
                       uint64_t viewportHandle, int32_t tab);
/// Adds `count` lines, handles from `firstHandle` on, to the layout of that name.
void psfAddLayoutLines(KvLmDbDrawing& drawing, const std::u16string& layout, uint64_t firstHandle,
                       int count);
/// Lines 0x10 and 0x11 and a paper layout "Sheet1" (handle 2, tab 1) with two viewports, 0x1F0
/// and 0x1F1.
KvLmDbDrawing psfSheetDrawing();

/// Writes a storage of two commits on "master" by "ann", "a" ("first", 2024-01-01: lines 0x10
/// and 0x11) and "b" ("second", 2024-01-02: lines 0x10 changed, 0x12 and 0x13), each drawing with
/// a paper layout "Sheet1" (handle 2, one viewport 0x1F0, tab 1); the digests by commit name.
std::map<std::string, KvLmVhDigest> writeTwoSheetRevisions(const std::string& path);

/// A history with two branches, a merge, a root commit on a branch of its own, objects added,
/// modified and removed, and a paper layout with viewports: the history of the stored storage
/// of the first format (tests/platform/LM_Vh/data/format1-history.sql was written from it).
std::vector<PsfTestCommit> psfFormatHistory();

/// Damages the record of every object the storage at `path` holds that the storage at `other`
/// does not: the revisions that show such an object can no longer be shown, the others (and the
/// listing) read as before. Throws std::runtime_error when nothing was damaged.
void psfDamageObjectsNotIn(const std::string& path, const std::string& other);

/// SHA-1 of the file's bytes as hex, and the sorted names in its folder.
std::string psfFileHash(const std::string& path);
std::vector<std::string> psfFolderListing(const std::string& folder);

/// A fresh folder under the system's temporary folder, removed with its content at the end.
class PsfTempDir {
public:
    PsfTempDir();
    ~PsfTempDir();
    PsfTempDir(const PsfTempDir&) = delete;
    PsfTempDir& operator=(const PsfTempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

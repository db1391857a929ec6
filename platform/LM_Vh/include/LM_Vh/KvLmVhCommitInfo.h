// Commit information of a revision and the stored forms of commits and handle maps.
#pragma once

#include <LM_Vh/LM_VhExport.h>

#include <LM_Vh/KvLmVhDigest.h>

#include <BK_DbRoot/KvDbHandle.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvStreamBuf.h>
#include <BK_Root/KvString.h>
#include <BK_Root/KvTimeStamp.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Who made a revision, why and when, and the revision's user data (may be null).
struct LM_VH_EXPORT KvLmVhCommitAnnotation {
    KvString author;
    KvString description;
    KvTimeStamp date;
    KvStreamBufPtr userData;

    KvLmVhCommitAnnotation() = default;
    KvLmVhCommitAnnotation(const KvString& author, const KvString& description,
                           const KvTimeStamp& date, KvStreamBuf* userData = nullptr)
        : author(author)
        , description(description)
        , date(date)
        , userData(userData) {}
};

struct LM_VH_EXPORT KvLmVhCommitInfo {
    /// The digest of the revision's handle map (its drawing).
    KvLmVhDigest tree;
    KvArray<KvLmVhDigest> parents;
    KvLmVhDigest digest;
    KvLmVhCommitAnnotation annotation;
};

/// One entry of a revision's handle map: a handle and the hash of its object record.
using KvLmVhTreeEntry = std::pair<KvDbHandle, KvLmVhDigest>;
using KvLmVhTree = std::vector<KvLmVhTreeEntry>;

/// The canonical bytes of a commit, whose SHA-1 is the revision's digest.
LM_VH_EXPORT std::string kvLmVhCommitBytes(const KvLmVhDigest& tree,
                                           const std::vector<KvLmVhDigest>& parents,
                                           const std::string& author,
                                           const std::string& description, int64_t date,
                                           std::string_view userData);
/// Parents stored as one blob of 20-byte digests; KvError when the length is not a multiple
/// of 20.
LM_VH_EXPORT std::vector<KvLmVhDigest> kvLmVhDecodeParents(std::string_view blob);
/// The stored form of a handle map (strictly ascending handles).
LM_VH_EXPORT std::string kvLmVhEncodeTree(const KvLmVhTree& tree);
/// Decodes a handle map; KvError on a bad header, length or handle order.
LM_VH_EXPORT KvLmVhTree kvLmVhDecodeTree(std::string_view blob);

/// One entry of a handle map's changes against a base map: the handle's new record hash, or
/// nothing when the handle is taken away.
using KvLmVhTreeDeltaEntry = std::pair<KvDbHandle, std::optional<KvLmVhDigest>>;
/// The changes of a handle map against its base, handles ascending.
using KvLmVhTreeDelta = std::vector<KvLmVhTreeDeltaEntry>;
/// The stored form of a handle map's changes.
LM_VH_EXPORT std::string kvLmVhEncodeTreeDelta(const KvLmVhTreeDelta& delta);
/// Decodes a handle map's changes; KvError on a bad header, length, kind or handle order.
LM_VH_EXPORT KvLmVhTreeDelta kvLmVhDecodeTreeDelta(std::string_view blob);
/// The map `base` changed by `delta` (taking away a handle the base lacks changes nothing).
LM_VH_EXPORT KvLmVhTree kvLmVhApplyTreeDelta(const KvLmVhTree& base, const KvLmVhTreeDelta& delta);

/// How one handle of a revision differs from one parent: 1 added, 2 deleted, 3 modified (the
/// values of KvLmVhRevisionControl::ChangeType).
using KvLmVhChange = std::pair<KvDbHandle, uint8_t>;
/// The changes of a revision against one parent, handles ascending.
using KvLmVhChangeList = std::vector<KvLmVhChange>;

/// The handles whose entries differ between two handle maps: in `next` only (added), in
/// `base` only (deleted), or under another record hash (modified).
LM_VH_EXPORT KvLmVhChangeList kvLmVhTreeChanges(const KvLmVhTree& next, const KvLmVhTree& base);
/// The stored form of a change list.
LM_VH_EXPORT std::string kvLmVhEncodeChanges(const KvLmVhChangeList& changes);
/// Decodes a change list; KvError on a bad header, length, kind or handle order.
LM_VH_EXPORT KvLmVhChangeList kvLmVhDecodeChanges(std::string_view blob);

// RevisionRecord: one revision of the open revision storage as the revision list shows it.
#pragma once

#include <ViewerRevisions/ViewerRevisionsExport.h>

#include <LM_Vh/KvLmVhCommitInfo.h>
#include <LM_Vh/KvLmVhRepository.h>

#include <BK_DbRoot/KvDbHandle.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvString.h>

#include <map>

struct VIEWERREVISIONS_EXPORT RevisionRecord {
    /// The digest's 20 bytes as an 8-bit text (code page 46, UTF-8); the record's identity.
    KvString id;
    KvLmVhDigest digest;
    KvLmVhCommitInfo commit;
    KvString author;
    KvString description;
    /// The time stamp as "%m/%d/%Y %X".
    KvString date;
    /// The references that reach the revision, in the order the listing reached it.
    KvArray<KvString> branches;
    /// The parents' `id` texts, in parent order.
    KvArray<KvString> parents;
    /// Set by callers that group revisions by something other than their branches.
    KvString label;
    /// The object changes against every parent, in one map.
    std::map<KvDbHandle, KvLmVhRevisionControl::ChangeType> changes;
    bool isHead = false;

    RevisionRecord();
};

/// The `id` text of a digest.
VIEWERREVISIONS_EXPORT KvString kvRevisionIdOf(const KvLmVhDigest& digest);

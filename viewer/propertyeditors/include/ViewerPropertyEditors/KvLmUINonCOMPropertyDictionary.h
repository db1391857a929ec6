// KvLmUINonCOMPropertyDictionary: the display names of the common geometry and entity members
// ("StartPoint/X" shows as "Start X"), exact and case-sensitive.
#pragma once

#include <ViewerPropertyEditors/ViewerPropertyEditorsExport.h>

#include <BK_Root/KvString.h>

#include <map>

/// One per process, made and filled on the first lookup, never destroyed before the process
/// ends. Lookups come from the GUI thread only.
class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyDictionary {
public:
    virtual ~KvLmUINonCOMPropertyDictionary();
    /// Inserts the 55 pairs.
    void fill();
    /// The display name stored for exactly that key, or the empty string.
    KvString lookup(const KvString& name) const;
    bool isEmpty() const { return m_names.empty(); }
    size_t size() const { return m_names.size(); }
    /// The process's dictionary (made and filled on the first call).
    static KvLmUINonCOMPropertyDictionary& instance();
    /// How many times a dictionary was filled since the process started.
    static int fillCount();

private:
    /// Ordered by plain UTF-16 code-unit comparison.
    struct CodeUnitLess {
        bool operator()(const KvString& a, const KvString& b) const;
    };
    std::map<KvString, KvString, CodeUnitLess> m_names;
};

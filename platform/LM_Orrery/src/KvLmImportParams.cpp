// Import parameters: options kept by name; the stop flag of the import running on a thread.
#include <LM_Orrery/KvLmImportParams.h>

#include "LmCancel.h"

#include <utility>
#include <variant>

using ParamValue =
    std::variant<std::monostate, bool, int64_t, double, KvString, KvArray<int32_t>, KvGeMatrix3d>;

// Holds one value for each name, in the order the names were first set, plus a count of how often
// each was set. Lookups are linear and compare names exactly.
class KvLmParamBag {
public:
    std::vector<std::pair<KvString, ParamValue>> items;
    std::vector<std::pair<KvString, int32_t>> setCounts;
    // The pointer leads into `items`, so it may dangle once another set() adds a name and the
    // vector grows.
    const ParamValue* find(const char16_t* name) const {
        for (const auto& [k, v] : items)
            if (k == name)
                return &v;
        return nullptr;
    }
    // A known name keeps its place and gets the new value, even one of another type. Setting "A"
    // to 1 and then to 2.5 leaves a single entry, now a double, with a set count of 2.
    void set(const char16_t* name, ParamValue v) {
        countSet(name);
        for (auto& [k, old] : items)
            if (k == name) {
                old = std::move(v);
                return;
            }
        items.emplace_back(KvString(name), std::move(v));
    }
    void countSet(const char16_t* name) {
        for (auto& [k, n] : setCounts)
            if (k == name) {
                ++n;
                return;
            }
        setCounts.emplace_back(KvString(name), 1);
    }
    // 0 means that the name was never set.
    int32_t setCount(const char16_t* name) const {
        for (const auto& [k, n] : setCounts)
            if (k == name)
                return n;
        return 0;
    }
};

KvLmBaseImportParams::KvLmBaseImportParams()
    : m_bag(new KvLmParamBag()) {}

// Copies the bag itself, since each object deletes its own; options set on the copy don't reach
// the source.
KvLmBaseImportParams::KvLmBaseImportParams(const KvLmBaseImportParams& o)
    : m_bag(new KvLmParamBag(*o.m_bag))
    , m_profiling(o.m_profiling)
    , m_choose(o.m_choose)
    , m_warning(o.m_warning)
    , m_cancel(o.m_cancel) {}

KvLmBaseImportParams& KvLmBaseImportParams::operator=(const KvLmBaseImportParams& o) {
    if (this != &o) {
        *m_bag = *o.m_bag;
        m_profiling = o.m_profiling;
        m_choose = o.m_choose;
        m_warning = o.m_warning;
        m_cancel = o.m_cancel;
    }
    return *this;
}

KvLmBaseImportParams::~KvLmBaseImportParams() {
    delete m_bag;
}

// Returns a reference into the bag, or to the shared empty string if no path is set. Copy it if
// options may be set while it is in use.
const KvString& KvLmBaseImportParams::getFilePath() const {
    if (auto v = m_bag->find(u"FilePath"))
        if (auto s = std::get_if<KvString>(v))
            return *s;
    return KvString::kEmpty;
}

void KvLmBaseImportParams::setFilePath(const KvString& path) {
    m_bag->set(u"FilePath", path);
}

// Reads the order that setDCRect writes: min x, max x, min y, max y. A list of any length but four
// leaves the default rectangle.
KvLmDCRect KvLmBaseImportParams::getDCRect() const {
    KvArray<int32_t> v = paramInts(u"DCRect");
    KvLmDCRect r;
    if (v.size() == 4)
        r.m_min_x = v[0], r.m_max_x = v[1], r.m_min_y = v[2], r.m_max_y = v[3];
    return r;
}

void KvLmBaseImportParams::setDCRect(const KvLmDCRect& r) {
    setParamInts(u"DCRect", {r.m_min_x, r.m_max_x, r.m_min_y, r.m_max_y});
}

std::vector<KvString> KvLmBaseImportParams::optionNames() const {
    std::vector<KvString> out;
    for (const auto& item : m_bag->items)
        out.push_back(item.first);
    return out;
}

int32_t KvLmBaseImportParams::setCount(const char16_t* name) const {
    return m_bag->setCount(name);
}

// Casts the variant's index, so the OptionKind constants must follow the order of ParamValue's
// alternatives: bool is 1, int64_t 2, double 3 and so on. Adding or moving an alternative means
// changing both.
KvLmBaseImportParams::OptionKind KvLmBaseImportParams::optionKind(const KvString& name) const {
    const ParamValue* v = m_bag->find(name.c_str());
    return v ? OptionKind(v->index()) : kNone;
}

// Matches the stored type exactly and never converts: after setParamInt(n, 5), paramDouble(n, 1.5)
// gives 1.5, just as if nothing were set.
template <class T, class D>
static T getAs(const KvLmParamBag* bag, const char16_t* name, const D& def) {
    if (auto v = bag->find(name))
        if (auto p = std::get_if<T>(v))
            return *p;
    return T(def);
}

bool KvLmBaseImportParams::paramBool(const char16_t* n, bool def) const {
    return getAs<bool>(m_bag, n, def);
}
void KvLmBaseImportParams::setParamBool(const char16_t* n, bool v) {
    m_bag->set(n, v);
}
int64_t KvLmBaseImportParams::paramInt(const char16_t* n, int64_t def) const {
    return getAs<int64_t>(m_bag, n, def);
}
void KvLmBaseImportParams::setParamInt(const char16_t* n, int64_t v) {
    m_bag->set(n, v);
}
double KvLmBaseImportParams::paramDouble(const char16_t* n, double def) const {
    return getAs<double>(m_bag, n, def);
}
void KvLmBaseImportParams::setParamDouble(const char16_t* n, double v) {
    m_bag->set(n, v);
}
KvString KvLmBaseImportParams::paramString(const char16_t* n, const KvString& def) const {
    return getAs<KvString>(m_bag, n, def);
}
void KvLmBaseImportParams::setParamString(const char16_t* n, const KvString& v) {
    m_bag->set(n, v);
}
// Takes no fallback: an option that is unset or of another type reads as an empty list.
KvArray<int32_t> KvLmBaseImportParams::paramInts(const char16_t* n) const {
    return getAs<KvArray<int32_t>>(m_bag, n, KvArray<int32_t>());
}
void KvLmBaseImportParams::setParamInts(const char16_t* n, const KvArray<int32_t>& v) {
    m_bag->set(n, v);
}
KvGeMatrix3d KvLmBaseImportParams::paramMatrix(const char16_t* n) const {
    return getAs<KvGeMatrix3d>(m_bag, n, KvGeMatrix3d());
}
void KvLmBaseImportParams::setParamMatrix(const char16_t* n, const KvGeMatrix3d& v) {
    m_bag->set(n, v);
}

namespace {
// Stop flag of the import on this thread, null when none is set. The flag belongs to the caller
// and must outlive the scope that installs it.
thread_local const std::atomic<bool>* t_cancel = nullptr;
} // namespace

// Keeps the flag that was active before, so a nested import puts the outer one back when it ends.
// Scopes must therefore end in reverse order on the thread that made them.
KvLmImportCancelScope::KvLmImportCancelScope(const std::atomic<bool>* flag)
    : m_previous(t_cancel) {
    t_cancel = flag;
}

KvLmImportCancelScope::~KvLmImportCancelScope() {
    t_cancel = m_previous;
}

bool kvLmImportCancelled() {
    // Relaxed order is enough because no other data is read on the strength of the flag.
    return t_cancel && t_cancel->load(std::memory_order_relaxed);
}

namespace {
thread_local LmCancel::WarningScope* t_importWarnings = nullptr;
} // namespace

// Remembers the outer scope before taking its place, so that warnings go to the innermost import.
LmCancel::WarningScope::WarningScope(const KvLmBaseImportParams& params)
    : m_callback(params.getFeedbackForWarningCallback())
    , m_previous(t_importWarnings) {
    t_importWarnings = this;
}

LmCancel::WarningScope::~WarningScope() {
    t_importWarnings = m_previous;
}

// Returns true when the callback asks to abort; stopping is up to the code that reported the
// warning. Outside an import the text is dropped and the answer is false.
bool kvLmImportWarning(const KvString& text) {
    LmCancel::WarningScope* scope = t_importWarnings;
    if (!scope)
        return false;
    // Counted before the callback is looked at, so warnings are counted even when nobody listens.
    ++scope->m_count;
    KvLmFilerFeedbackForWarning warning(text);
    if (scope->m_callback)
        scope->m_callback(warning);
    return warning.getAbort();
}

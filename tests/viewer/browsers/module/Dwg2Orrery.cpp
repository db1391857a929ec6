// A stand-in source-format module for the native properties panel's tests, loaded under the name
// "Dwg2Orrery". Its service opens any regular file and serves one native object, handle 42:
// "Handle" and "Layer" in "General", "Color" in "Appearance" (which sorts before "General"), a
// collection "Vertices" in "Geometry", "Owner" with an empty value and "Internal" without a
// category (neither makes a row). Handle 7 names an object whose second member is of the wrong
// class. Each initialisation adds one to the environment variable DWG2ORRERY_INITS, which
// outlives an unload, so the tests can tell a kept module from a reloaded one.
#include <BK_Root/KvRxAttributes.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxNativeProperties.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

class TestProperty : public KvRxProperty {};
class TestCollection : public KvRxCollectionProperty {};
class PlainMember : public KvRxMember {};

template <class P>
KvSmartPtr<KvRxMember> member(const char16_t* name, const KvRxValueType* type,
                              const char16_t* category, unsigned weight) {
    KvSmartPtr<KvRxMember> m = KvRxObjectImpl<P, KvRxMember>::newObject();
    m->init(name, type, nullptr);
    if (category)
        m->attributes().add(KvRxUiPlacementAttribute::createObject(category, weight).get());
    return m;
}

class Members : public KvRxMemberIterator {
public:
    explicit Members(std::vector<KvSmartPtr<KvRxMember>> members)
        : m_members(std::move(members)) {}
    bool done() const override { return m_at >= m_members.size(); }
    bool next() override { return ++m_at < m_members.size(); }
    KvSmartPtr<KvRxMember> current() const override {
        return done() ? KvSmartPtr<KvRxMember>() : m_members[m_at];
    }

private:
    std::vector<KvSmartPtr<KvRxMember>> m_members;
    size_t m_at = 0;
};

class Service : public KvRxNativePropertiesService {
public:
    Service() {
        const KvRxValueType* text = &KvRxValueType::Desc<KvString>::value();
        const KvRxValueType* number = &KvRxValueType::Desc<int32_t>::value();
        m_object = {member<TestProperty>(u"Color", number, u"Appearance", 1),
                    member<TestProperty>(u"Layer", text, u"General", 2),
                    member<TestProperty>(u"Handle", text, u"General", 1),
                    member<TestCollection>(u"Vertices", number, u"Geometry", 1),
                    member<TestProperty>(u"Owner", text, u"General", 3),
                    member<TestProperty>(u"Internal", text, nullptr, 0)};
        m_values = {{u"Color", KvRxValue(int32_t(7))},
                    {u"Layer", KvRxValue(KvString(u"Walls"))},
                    {u"Handle", KvRxValue(KvString(u"2A"))},
                    {u"Internal", KvRxValue(KvString(u"x"))}};
        m_broken = {m_object[2], member<PlainMember>(u"Plain", text, u"General", 4)};
    }
    ~Service() override {
        for (const KvSmartPtr<KvRxMember>& m : m_object)
            KvRxMember::deleteMember(m.get());
        KvRxMember::deleteMember(m_broken[1].get());
    }
    bool isReady() const override { return true; }
    int32_t openFile(const KvString& path, int32_t) override {
        struct stat st {};
        if (::stat(path.toUtf8().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return 3;
        m_open = path;
        return 0;
    }
    bool isFileOpen(const KvString& path) const override {
        return !m_open.isEmpty() && m_open == path;
    }
    void closeFile() override { m_open = KvString(); }
    KvRxMemberIteratorPtr newMemberIterator(uint64_t handle, int32_t* result) override {
        if (result)
            *result = 0;
        if (m_open.isEmpty() || (handle != 42 && handle != 7))
            return KvRxMemberIteratorPtr();
        // Handle 7: the second member is neither a property nor a collection.
        return KvRxObjectImpl<Members, KvRxMemberIterator>::newObject(handle == 7 ? m_broken
                                                                                  : m_object);
    }
    KvRxValue readValue(uint64_t, const KvRxProperty* property, bool* readOnly, int32_t) override {
        if (readOnly)
            *readOnly = true;
        auto it = m_values.find(property->name());
        return it == m_values.end() ? KvRxValue() : it->second;
    }
    KvResult writeValue(uint64_t, const KvRxProperty*, const KvRxValue&) override {
        return eNotApplicable;
    }

private:
    KvString m_open;
    std::vector<KvSmartPtr<KvRxMember>> m_object, m_broken;
    std::map<KvString, KvRxValue> m_values;
};

class Dwg2OrreryModule : public KvRxNativePropertiesModule {
public:
    void initApp() override {
        const char* inits = std::getenv("DWG2ORRERY_INITS");
        ::setenv("DWG2ORRERY_INITS", std::to_string((inits ? std::atoi(inits) : 0) + 1).c_str(), 1);
    }
    void uninitApp() override {}
    KvRxNativePropertiesServicePtr createNativePropertiesService() override {
        return KvRxNativePropertiesServicePtr(new Service());
    }
};

} // namespace

KV_RX_DEFINE_MODULE(Dwg2OrreryModule)

// The runtime value types of the drawing values.
#include <BK_DbRoot/KvDbValueTypes.h>

#include <BK_Root/KvRxValueTypeCache.h>

#include <string>

namespace {

KvString decimal(uint64_t v) {
    return KvString::fromUtf8(std::to_string(v));
}

bool textTo(const KvRxValueType& target, const KvString& text, KvRxValue& result) {
    if (&target == &KvRxValueType::Desc<KvString>::value()) {
        result = KvRxValue(text);
        return true;
    }
    if (&target == &KvRxValueType::Desc<KvAnsiString>::value()) {
        result = KvRxValue(KvAnsiString(text.toUtf8().c_str()));
        return true;
    }
    return false;
}

// A handle shows and converts as its unsigned 64-bit value: to text and to uint64_t.
class HandleType : public KvRxValueTypePOD<KvDbHandle> {
public:
    using KvRxValueTypePOD::KvRxValueTypePOD;

protected:
    KvString subToString(const void* instance, StringFormat) const override {
        return instance ? decimal(static_cast<const KvDbHandle*>(instance)->value()) : KvString();
    }
    bool subToValueType(const KvRxValueType& target, const KvRxValue& source,
                        KvRxValue& result) const override {
        const KvDbHandle* h = source.getPtr<KvDbHandle>();
        if (!h)
            return false;
        if (&target == &KvRxValueType::Desc<uint64_t>::value()) {
            result = KvRxValue(h->value());
            return true;
        }
        return textTo(target, decimal(h->value()), result);
    }
};

// Colours and transparencies show their word in hexadecimal and convert to nothing.
template <class T, uint32_t (T::*Word)() const>
class WordType : public KvRxValueTypePOD<T> {
public:
    using KvRxValueTypePOD<T>::KvRxValueTypePOD;

protected:
    KvString subToString(const void* instance, KvRxValueType::StringFormat) const override {
        if (!instance)
            return KvString();
        static const char digits[] = "0123456789ABCDEF";
        const uint32_t w = (static_cast<const T*>(instance)->*Word)();
        std::string text(8, '0');
        for (int i = 0; i < 8; ++i)
            text[size_t(7 - i)] = digits[(w >> (4 * i)) & 0xF];
        return KvString::fromUtf8(text);
    }
};

using ColorType = WordType<KvCmEntityColor, &KvCmEntityColor::color>;
using TransparencyType = WordType<KvCmTransparency, &KvCmTransparency::serializeOut>;

} // namespace

KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvDbHandle, HandleType, u"KvDbHandle")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvCmEntityColor, ColorType, u"KvCmEntityColor")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvCmTransparency, TransparencyType, u"KvCmTransparency")

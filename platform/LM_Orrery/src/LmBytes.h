// Little-endian byte packing for stored records and scene streams.
#pragma once

#include <BK_Root/KvString.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace LmBytes {

/// Appends values to a byte vector (the platforms we build for are little-endian).
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out)
        : m_out(out) {}
    template <class T>
    requires std::is_trivially_copyable_v<T>
    void put(const T& v) {
        const size_t at = m_out.size();
        m_out.resize(at + sizeof(T));
        std::memcpy(m_out.data() + at, &v, sizeof(T));
    }
    void putRaw(const void* p, size_t n) {
        const size_t at = m_out.size();
        m_out.resize(at + n);
        if (n)
            std::memcpy(m_out.data() + at, p, n);
    }
    void putString(const std::u16string& s) {
        put(uint32_t(s.size()));
        putRaw(s.data(), s.size() * 2);
    }
    void putString(const KvString& s) { putString(s.str()); }

private:
    std::vector<uint8_t>& m_out;
};

/// Reads values from a byte range; a read past the end sets the failure flag and yields zeros.
class Reader {
public:
    Reader(const uint8_t* data, size_t size)
        : m_p(data)
        , m_end(data + size) {}
    explicit Reader(const std::vector<uint8_t>& v)
        : Reader(v.data(), v.size()) {}
    template <class T>
    requires std::is_trivially_copyable_v<T> T get() {
        T v{};
        if (size_t(m_end - m_p) < sizeof(T)) {
            m_failed = true;
            m_p = m_end;
            return v;
        }
        std::memcpy(&v, m_p, sizeof(T));
        m_p += sizeof(T);
        return v;
    }
    bool getRaw(void* out, size_t n) {
        if (size_t(m_end - m_p) < n) {
            m_failed = true;
            m_p = m_end;
            return false;
        }
        if (n)
            std::memcpy(out, m_p, n);
        m_p += n;
        return true;
    }
    std::u16string getString() {
        const uint32_t n = get<uint32_t>();
        if (size_t(m_end - m_p) / 2 < n) {
            m_failed = true;
            m_p = m_end;
            return {};
        }
        std::u16string s(n, u'\0');
        getRaw(s.data(), size_t(n) * 2);
        return s;
    }
    /// Marks the read as failed (a record that does not fit).
    void fail() {
        m_failed = true;
        m_p = m_end;
    }
    bool failed() const { return m_failed; }
    size_t remaining() const { return size_t(m_end - m_p); }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    bool m_failed = false;
};

} // namespace LmBytes

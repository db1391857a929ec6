// A scene stream taken apart and put together again with correct checksums, for tests and the
// structure-aware fuzzer: the header, the sections and the object tree of the scene section.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace LmStreamCodec {

// Bitwise, reflected CRC-32C. The value is inverted on entry and exit, so passing an earlier
// result as crc carries on from it: the checksum of a then b is crc32c(b, nb, crc32c(a, na)). Zero
// bytes give 0.
inline uint32_t crc32c(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
    }
    return ~crc;
}

constexpr uint32_t kTree = 0x45455254; // "TREE"
constexpr uint32_t kEnd = 0x20444E45;  // "END "

// The length and checksum are not kept; encode derives both from payload, so payload can be edited
// freely.
struct Section {
    uint32_t tag = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> payload;
};

/// A stream: header fields and its sections in order.
struct Stream {
    uint32_t version = 1;
    uint32_t flags = 0;
    // Kept as read and written back unchanged, not taken from sections.size(). Code that adds or
    // removes a section must set it too if the two are to agree.
    uint32_t sectionCount = 0;
    std::vector<Section> sections;
    std::vector<uint8_t> trailing; ///< bytes after the last section
};

/// A property: key, value type and the value's bytes as written.
struct Property {
    uint16_t key = 0;
    uint8_t type = 0;
    // Includes the count or length prefix of a list or string, but not the type byte, which is
    // stored in type.
    std::vector<uint8_t> value;
};

struct UserData {
    uint64_t regApp = 0;
    uint8_t type = 0, last = 0;
    std::vector<uint8_t> bytes;
};

/// An object of the scene section with everything below it.
struct Node {
    uint8_t kind = 0;
    int32_t subKind = 0;
    uint64_t serial = 0;
    std::u16string name;
    std::vector<Property> props;
    std::vector<UserData> userData;
    std::vector<Node> children;

    // The first property with this key, or null. The pointer goes stale when props grows or is
    // reordered.
    Property* prop(uint16_t key) {
        for (Property& p : props)
            if (p.key == key)
                return &p;
        return nullptr;
    }
    /// The first node below (or this) of the kind and sub kind (-1: any), pre-order.
    Node* find(uint8_t k, int32_t sub = -1) {
        if (kind == k && (sub < 0 || subKind == sub))
            return this;
        for (Node& c : children)
            if (Node* n = c.find(k, sub))
                return n;
        return nullptr;
    }
    // Pre-order visit. f runs on a node before its children are walked, so it may change that
    // node's own children, but not the children vector of an ancestor, which is being iterated.
    template <class F>
    void forEach(F&& f) {
        f(*this);
        for (Node& c : children)
            c.forEach(f);
    }
};

// A cursor over bytes it does not own; the buffer must outlive it. Failure is sticky: once m_ok is
// false nothing sets it back, so callers can do several reads and test ok() once.
class Reader {
public:
    Reader(const uint8_t* p, size_t n)
        : m_p(p)
        , m_end(p + n) {}
    bool ok() const { return m_ok; }
    size_t left() const { return size_t(m_end - m_p); }
    bool raw(void* out, size_t n) {
        if (!m_ok || left() < n)
            return m_ok = false;
        std::memcpy(out, m_p, n);
        m_p += n;
        return true;
    }
    // Gives a zero value when the bytes run out, so zero alone does not prove a successful read.
    // Copying through memcpy allows any alignment; the byte order is the host's.
    template <class T>
    T get() {
        T v{};
        raw(&v, sizeof(T));
        return v;
    }
    std::vector<uint8_t> bytes(size_t n) {
        std::vector<uint8_t> v;
        // Tested before the copy, so a huge length from the stream fails without allocating.
        if (left() < n) {
            m_ok = false;
            return v;
        }
        v.assign(m_p, m_p + n);
        m_p += n;
        return v;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    bool m_ok = true;
};

class Writer {
public:
    std::vector<uint8_t> out;
    void raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    // The argument's type decides how many bytes are written, which is why callers cast sizes to
    // uint32_t or uint64_t.
    template <class T>
    void put(const T& v) {
        raw(&v, sizeof(T));
    }
};

/// Splits a stream into its parts; nothing when the header or a section does not fit.
inline std::optional<Stream> decode(const std::vector<uint8_t>& bytes) {
    Reader r(bytes.data(), bytes.size());
    uint8_t magic[8];
    if (!r.raw(magic, 8))
        return std::nullopt;
    Stream s;
    s.version = r.get<uint32_t>();
    s.flags = r.get<uint32_t>();
    s.sectionCount = r.get<uint32_t>();
    // The header checksum is skipped without comparison, as are those of the sections below, so a
    // stream with stale checksums still decodes.
    r.get<uint32_t>();
    // 16 bytes are a section's tag, flags and length.
    while (r.ok() && r.left() >= 16) {
        Section sec;
        sec.tag = r.get<uint32_t>();
        sec.flags = r.get<uint32_t>();
        const uint64_t length = r.get<uint64_t>();
        // The payload needs four more bytes for its checksum. Subtracting after the first test
        // avoids overflow in length + 4: with 20 bytes left, a length of 16 passes and 17 fails.
        if (length > r.left() || r.left() - length < 4)
            return std::nullopt;
        sec.payload = r.bytes(size_t(length));
        r.get<uint32_t>();
        const bool end = sec.tag == kEnd;
        s.sections.push_back(std::move(sec));
        if (end)
            break;
    }
    // Takes whatever follows the end section, or a rest under 16 bytes, so encode can reproduce
    // it. This read cannot fail; ok() is false here when the header was cut short.
    s.trailing = r.bytes(r.left());
    return r.ok() ? std::optional<Stream>(std::move(s)) : std::nullopt;
}

/// The stream's bytes with every checksum computed.
inline std::vector<uint8_t> encode(const Stream& s) {
    Writer w;
    w.raw("KLSF\r\n\x1a\n", 8);
    w.put(s.version);
    w.put(s.flags);
    w.put(s.sectionCount);
    // Covers the 20 bytes written so far: 8 of magic and three u32 fields.
    w.put(crc32c(w.out.data(), 20));
    for (const Section& sec : s.sections) {
        w.put(sec.tag);
        w.put(sec.flags);
        w.put(uint64_t(sec.payload.size()));
        w.raw(sec.payload.data(), sec.payload.size());
        // Covers the payload alone, not the tag, flags or length.
        w.put(crc32c(sec.payload.data(), sec.payload.size()));
    }
    w.raw(s.trailing.data(), s.trailing.size());
    return w.out;
}

namespace detail {

// Bytes of a value of the given type (after its type byte); false for an unknown type.
inline bool valueBytes(Reader& r, uint8_t type, std::vector<uint8_t>& out) {
    // Sizes indexed by type. The entry for 5 is a placeholder, since that type has its own case;
    // type 0 has no value bytes.
    static const size_t kFixed[] = {0, 8, 8, 24, 128, 0, 8};
    Writer w;
    // Copies head bytes, a u64 count and the items. Dividing the space left avoids overflow in n *
    // item: with 40 bytes left and 8-byte items, 5 passes and 6 fails.
    auto list = [&](size_t item, size_t head) {
        std::vector<uint8_t> h = r.bytes(head);
        w.raw(h.data(), h.size());
        const uint64_t n = r.get<uint64_t>();
        w.put(n);
        if (!r.ok() || n > r.left() / item)
            return false;
        std::vector<uint8_t> v = r.bytes(size_t(n) * item);
        w.raw(v.data(), v.size());
        return true;
    };
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6: {
        std::vector<uint8_t> v = r.bytes(kFixed[type]);
        w.raw(v.data(), v.size());
        break;
    }
    // A u32 count of two-byte units, then the units: a count of 3 makes a 10-byte value.
    case 5: {
        const uint32_t n = r.get<uint32_t>();
        w.put(n);
        if (!r.ok() || n > r.left() / 2)
            return false;
        std::vector<uint8_t> v = r.bytes(size_t(n) * 2);
        w.raw(v.data(), v.size());
        break;
    }
    case 7:
    case 8:
    case 12:
        if (!list(8, 0))
            return false;
        break;
    case 9:
        if (!list(4, 0))
            return false;
        break;
    // Has 24 bytes ahead of its count, so elements() needs head = 24 for it.
    case 10:
        if (!list(4, 24))
            return false;
        break;
    case 11:
        if (!list(1, 0))
            return false;
        break;
    default:
        return false;
    }
    out = std::move(w.out);
    // A fixed-size value that was cut short gets through the switch and is caught here.
    return r.ok();
}

inline bool readNode(Reader& r, Node& n, int depth) {
    // Bounds the recursion on nested input; the root is depth 0.
    if (depth > 200)
        return false;
    n.kind = r.get<uint8_t>();
    n.subKind = r.get<int32_t>();
    n.serial = r.get<uint64_t>();
    const uint32_t nameLength = r.get<uint32_t>();
    if (!r.ok() || nameLength > r.left() / 2)
        return false;
    n.name.resize(nameLength);
    r.raw(n.name.data(), size_t(nameLength) * 2);
    const uint32_t props = r.get<uint32_t>();
    // The count needs no check up front: a failed read ends the loop, so it cannot run far past
    // the data.
    for (uint32_t i = 0; i < props && r.ok(); ++i) {
        Property p;
        p.key = r.get<uint16_t>();
        p.type = r.get<uint8_t>();
        if (!valueBytes(r, p.type, p.value))
            return false;
        n.props.push_back(std::move(p));
    }
    const uint32_t users = r.get<uint32_t>();
    for (uint32_t i = 0; i < users && r.ok(); ++i) {
        UserData u;
        u.regApp = r.get<uint64_t>();
        u.type = r.get<uint8_t>();
        u.last = r.get<uint8_t>();
        u.bytes = r.bytes(r.get<uint32_t>());
        n.userData.push_back(std::move(u));
    }
    const uint32_t children = r.get<uint32_t>();
    // Checked before resize allocates the nodes. An empty node takes 29 bytes, so dividing by 21
    // refuses no count that could fit.
    if (!r.ok() || children > r.left() / 21)
        return false;
    n.children.resize(children);
    for (Node& c : n.children)
        if (!readNode(r, c, depth + 1))
            return false;
    return r.ok();
}

// Mirrors readNode field by field; the order must stay the same in both. Counts come from the
// containers, so edited trees stay consistent, but a property's value is written verbatim and must
// suit its type.
inline void writeNode(Writer& w, const Node& n) {
    w.put(n.kind);
    w.put(n.subKind);
    w.put(n.serial);
    w.put(uint32_t(n.name.size()));
    w.raw(n.name.data(), n.name.size() * 2);
    w.put(uint32_t(n.props.size()));
    for (const Property& p : n.props) {
        w.put(p.key);
        w.put(p.type);
        w.raw(p.value.data(), p.value.size());
    }
    w.put(uint32_t(n.userData.size()));
    for (const UserData& u : n.userData) {
        w.put(u.regApp);
        w.put(u.type);
        w.put(u.last);
        w.put(uint32_t(u.bytes.size()));
        w.raw(u.bytes.data(), u.bytes.size());
    }
    w.put(uint32_t(n.children.size()));
    for (const Node& c : n.children)
        writeNode(w, c);
}

} // namespace detail

/// The object tree of a scene section payload; nothing when it does not parse whole.
inline std::optional<Node> decodeTree(const std::vector<uint8_t>& payload) {
    Reader r(payload.data(), payload.size());
    Node root;
    // Leftover bytes count as failure, so an accepted payload is reproduced exactly by encodeTree.
    if (!detail::readNode(r, root, 0) || r.left() != 0)
        return std::nullopt;
    return root;
}

// The result serves as a section's payload. Depth is not limited here, though decodeTree refuses
// trees nested deeper than 200.
inline std::vector<uint8_t> encodeTree(const Node& root) {
    Writer w;
    detail::writeNode(w, root);
    return w.out;
}

/// A value's bytes: one scalar, or a list of them (with its u64 count first).
template <class T>
std::vector<uint8_t> scalar(const T& v) {
    std::vector<uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &v, sizeof(T));
    return out;
}
// Writes no head, and its u64 count does not suit type 5, which has a u32 one. Two uint32_t items
// give 16 bytes.
template <class T>
std::vector<uint8_t> list(const std::vector<T>& v) {
    Writer w;
    w.put(uint64_t(v.size()));
    w.raw(v.data(), v.size() * sizeof(T));
    return w.out;
}
/// The elements of a list value.
template <class T>
std::vector<T> elements(const Property& p, size_t head = 0) {
    std::vector<T> out;
    if (p.value.size() < head + 8)
        return out;
    // The number comes from the value's size, not its stored count, and a partial last element is
    // dropped. With head 24, 44 bytes and a 4-byte T: (44 - 24 - 8) / 4 = 3.
    out.resize((p.value.size() - head - 8) / sizeof(T));
    std::memcpy(out.data(), p.value.data() + head + 8, out.size() * sizeof(T));
    return out;
}

} // namespace LmStreamCodec

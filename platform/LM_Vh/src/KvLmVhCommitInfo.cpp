/*
 * Turns commits, handle maps, map changes and change lists into byte strings, and all but commits
 * back again. The three handle-keyed forms share one layout (magic, 32-bit count, fixed-size
 * entries in ascending handle order), so one encoder and one decoder serve them and each caller
 * supplies the format of its value. Comparing and applying maps walk two lists in step and rely on
 * that order. The decoders throw KvError on damaged input, while the encoders take their input as
 * given and do not check its order.
 */
#include <LM_Vh/KvLmVhCommitInfo.h>

#include <BK_Root/KvError.h>

#include <cstring>

namespace {
constexpr char kCommitMagic[4] = {'K', 'V', 'C', '1'};
constexpr char kTreeMagic[4] = {'K', 'V', 'T', '1'};
constexpr char kChangesMagic[4] = {'K', 'V', 'D', '1'};
constexpr char kTreeDeltaMagic[4] = {'K', 'V', 'M', '1'};

// Shifting instead of copying memory makes the bytes little-endian on any machine, so digests over
// them agree between platforms: 300 (0x12C) is written as 2C 01 00 00.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}

void putU64(std::string& out, uint64_t v) {
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = char(uint8_t(v >> (8 * i)));
    out.append(bytes, 8);
}

// The cast through uint8_t keeps a byte of 0x80 or more from being sign-extended, which would set
// all the higher bits of the result.
uint64_t getU64(const char* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(uint8_t(p[i])) << (8 * i);
    return v;
}

uint32_t getU32(const char* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(p[i])) << (8 * i);
    return v;
}
// The entry count of a blob that starts with its magic and a 32-bit count followed by that many
// entries of `entrySize` bytes; KvError naming `what` otherwise.
uint32_t checkedCount(std::string_view blob, const char* magic, size_t entrySize,
                      const char16_t* what) {
    // The size is tested first, so neither the magic nor the count is read past the end of a short
    // blob.
    if (blob.size() < 8 || std::memcmp(blob.data(), magic, 4) != 0)
        throw KvError(KvString(u"the ") + what + u" has no valid header");
    const uint32_t n = getU32(blob.data() + 4);
    // Dividing the size, rather than multiplying the count, cannot overflow on a huge count. With
    // 28-byte entries, 64 bytes hold (64 - 8) / 28 = 2 entries; a 65th byte leaves a remainder and
    // is refused. The accepted count is thus bounded by the blob, so a caller may reserve that
    // many entries.
    if ((blob.size() - 8) / entrySize != n || (blob.size() - 8) % entrySize != 0)
        throw KvError(KvString(u"the ") + what + u"'s length does not match its count");
    return n;
}
} // namespace

// Each variable part follows its own length or count, so moving a letter from the author to the
// description changes the bytes. The order and widths of the fields are part of each digest: with
// another layout, stored commits would no longer match theirs.
std::string kvLmVhCommitBytes(const KvLmVhDigest& tree, const std::vector<KvLmVhDigest>& parents,
                              const std::string& author, const std::string& description,
                              int64_t date, std::string_view userData) {
    std::string out(kCommitMagic, 4);
    out.append(tree.view());
    putU32(out, uint32_t(parents.size()));
    for (const auto& p : parents)
        out.append(p.view());
    putU32(out, uint32_t(author.size()));
    out.append(author);
    putU32(out, uint32_t(description.size()));
    out.append(description);
    // The unsigned cast keeps the bit pattern of dates before 1970: -1 becomes eight FF bytes.
    putU64(out, uint64_t(date));
    putU32(out, uint32_t(userData.size()));
    out.append(userData);
    return out;
}

std::vector<KvLmVhDigest> kvLmVhDecodeParents(std::string_view blob) {
    // An empty blob passes and gives no parents. Past this test each slice has exactly 20 bytes,
    // so the optional dereferenced below is never empty.
    if (blob.size() % 20 != 0)
        throw KvError(u"the parent list is not a list of digests");
    std::vector<KvLmVhDigest> parents;
    parents.reserve(blob.size() / 20);
    for (size_t i = 0; i < blob.size(); i += 20)
        parents.push_back(*KvLmVhDigest::fromBytes(blob.substr(i, 20)));
    return parents;
}

namespace {
// A list of (handle, value) pairs after its magic and count: each handle in 8 bytes, then its
// value in `valueSize` bytes written by `putValue`.
template <class List, class Put>
std::string encodeByHandle(const char* magic, const List& list, size_t valueSize, Put putValue) {
    std::string out(magic, 4);
    // `putValue` must append exactly `valueSize` bytes, since the decoder steps by 8 + valueSize
    // and checks the whole length against it.
    out.reserve(8 + list.size() * (8 + valueSize));
    putU32(out, uint32_t(list.size()));
    for (const auto& [handle, value] : list) {
        putU64(out, handle.value());
        putValue(out, value);
    }
    return out;
}

// The list encodeByHandle wrote, each value read by `getValue`; KvError naming `what` when the
// blob is damaged or its handles are not in ascending order.
template <class List, class Get>
List decodeByHandle(std::string_view blob, const char* magic, size_t valueSize,
                    const char16_t* what, Get getValue) {
    const uint32_t n = checkedCount(blob, magic, 8 + valueSize, what);
    List list;
    list.reserve(n);
    const char* p = blob.data() + 8;
    for (uint32_t i = 0; i < n; ++i, p += 8 + valueSize) {
        KvDbHandle h(getU64(p));
        const auto value = getValue(p + 8);
        // The strict comparison refuses a repeated handle as well as a descending one.
        if (!list.empty() && !(list.back().first < h))
            throw KvError(KvString(u"the ") + what + u"'s handles are not in ascending order");
        list.emplace_back(h, value);
    }
    return list;
}
} // namespace

std::string kvLmVhEncodeTree(const KvLmVhTree& tree) {
    return encodeByHandle(
        kTreeMagic, tree, 20,
        [](std::string& out, const KvLmVhDigest& hash) { out.append(hash.view()); });
}

KvLmVhTree kvLmVhDecodeTree(std::string_view blob) {
    return decodeByHandle<KvLmVhTree>(
        blob, kTreeMagic, 20, u"handle map",
        [](const char* p) { return *KvLmVhDigest::fromBytes(std::string_view(p, 20)); });
}

// Merges both maps in one pass, which leaves the result ascending. With next {1:A, 3:C} and base
// {1:B, 2:D} it gives 1 modified, 2 deleted, 3 added.
KvLmVhChangeList kvLmVhTreeChanges(const KvLmVhTree& next, const KvLmVhTree& base) {
    KvLmVhChangeList out;
    auto a = next.begin(), b = base.begin();
    while (a != next.end() || b != base.end()) {
        // The end tests come before the handle comparisons, so a finished list is not
        // dereferenced.
        if (b == base.end() || (a != next.end() && a->first < b->first)) {
            out.emplace_back(a->first, uint8_t(1));
            ++a;
        } else if (a == next.end() || b->first < a->first) {
            out.emplace_back(b->first, uint8_t(2));
            ++b;
        } else {
            if (a->second != b->second)
                out.emplace_back(a->first, uint8_t(3));
            ++a;
            ++b;
        }
    }
    return out;
}

std::string kvLmVhEncodeChanges(const KvLmVhChangeList& changes) {
    return encodeByHandle(
        kChangesMagic, changes, 1,
        [](std::string& out, uint8_t kind) { out.push_back(char(kind)); });
}

KvLmVhChangeList kvLmVhDecodeChanges(std::string_view blob) {
    return decodeByHandle<KvLmVhChangeList>(
        blob, kChangesMagic, 1, u"change list",
        [](const char* p) {
            const uint8_t kind = uint8_t(*p);
            if (kind < 1 || kind > 3)
                throw KvError(u"the change list holds an "
                              u"unknown kind of change");
            return kind;
        });
}

std::string kvLmVhEncodeTreeDelta(const KvLmVhTreeDelta& delta) {
    // Each value: 1 and the record hash (set), or 2 and twenty zero bytes (taken away).
    return encodeByHandle(kTreeDeltaMagic, delta, 21,
                          [](std::string& out, const std::optional<KvLmVhDigest>& hash) {
                              out.push_back(char(hash ? 1 : 2));
                              // The zero filler gives both kinds of entry the same 29 bytes with
                              // the handle, as the length check needs. The temporary digest lives
                              // until the append is done, so its view stays valid.
                              out.append(hash ? hash->view() : KvLmVhDigest().view());
                          });
}

KvLmVhTreeDelta kvLmVhDecodeTreeDelta(std::string_view blob) {
    return decodeByHandle<KvLmVhTreeDelta>(
        blob, kTreeDeltaMagic, 21, u"handle map change",
        [](const char* p) {
            const uint8_t kind = uint8_t(*p);
            if (kind != 1 && kind != 2)
                throw KvError(u"the handle map change holds an unknown kind of entry");
            return kind == 1 ? std::optional<KvLmVhDigest>(
                                   *KvLmVhDigest::fromBytes(std::string_view(p + 1, 20)))
                             : std::nullopt;
        });
}

// Merges the base with the changes: {1:A, 2:B, 4:D} changed by {2:none, 3:C} gives {1:A, 3:C,
// 4:D}. Both inputs must be ascending.
KvLmVhTree kvLmVhApplyTreeDelta(const KvLmVhTree& base, const KvLmVhTreeDelta& delta) {
    KvLmVhTree out;
    out.reserve(base.size() + delta.size());
    auto a = base.begin();
    for (const auto& [handle, hash] : delta) {
        while (a != base.end() && a->first < handle)
            out.push_back(*a++);
        // The base entry under a changed handle is skipped in either case; a new hash then takes
        // its place, and a removal adds nothing.
        if (a != base.end() && a->first == handle)
            ++a;
        if (hash)
            out.emplace_back(handle, *hash);
    }
    out.insert(out.end(), a, base.end());
    return out;
}

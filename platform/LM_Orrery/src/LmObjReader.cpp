// OBJ importer: vertices (with their colours), faces, lines and points, groups as entities, MTL
// diffuse colours (std::from_chars); what is malformed is left out and told.
#include "LmArena.h"
#include "LmConv.h"
#include "LmImport.h"
#include "LmImportCommon.h"
#include "LmImportThreads.h"
#include "LmScene.h"

#include <BK_Ge/KvGePoint3d.h>
#include <BK_Root/KvNumberText.h>
#include <BK_Root/KvPlainDecimal.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace LmImport {

namespace K = LmStore;

namespace {

// How often the reader looks at the cancel flag.
constexpr uint64_t kLinesPerCheck = 1 << 16;
// The bytes of one chunk of a parallel read, and of the block read first.
constexpr size_t kChunkBytes = size_t(1) << 20;
constexpr size_t kFirstBlock = size_t(64) << 10;

// A face index as std::from_chars reads an int64: an optional '-' and digits; up to 18 digits
// here, longer ones by from_chars (which knows the range).
std::from_chars_result faceIndex(const char* p, const char* end, int64_t& out) {
    const char* q = p;
    const bool negative = q < end && *q == '-';
    if (negative)
        ++q;
    const char* const digits = q;
    uint64_t v = 0;
    q = kvDigitRun(q, end, v);
    if (q == digits || q - digits > 18)
        return std::from_chars(p, end, out);
    out = negative ? -int64_t(v) : int64_t(v);
    return {q, std::errc()};
}

/// Whether the text at p is "//" and then [first, p) again, followed by a byte that is no
/// digit (so that reading it would end where [first, p) ended).
inline bool sameAfterSlashes(const char* first, const char* p, const char* end) {
    const size_t n = size_t(p - first);
    if (end - p <= ptrdiff_t(n + 2) || p[0] != '/' || p[1] != '/')
        return false;
    if (n <= 8 && end - p >= 10) {
        // Eight bytes of each at once, the n of the index compared.
        uint64_t a, b;
        std::memcpy(&a, first, 8);
        std::memcpy(&b, p + 2, 8);
        const uint64_t mask = n == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
        if ((a ^ b) & mask)
            return false;
    } else {
        for (size_t i = 0; i < n; ++i)
            if (p[2 + i] != first[i])
                return false;
    }
    return unsigned(p[2 + n] - '0') >= 10u;
}

struct Cursor {
    const char* p;
    const char* end;
    void skipSpace() {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
    }
    std::string_view word() {
        skipSpace();
        const char* s = p;
        while (p < end && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            ++p;
        return std::string_view(s, size_t(p - s));
    }
    std::string_view rest() {
        skipSpace();
        const char* s = p;
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
        const char* e = p;
        while (e > s && (e[-1] == ' ' || e[-1] == '\t'))
            --e;
        return std::string_view(s, size_t(e - s));
    }
    bool number(double& out) {
        skipSpace();
        const char* s = p;
        if (s < end && *s == '+')
            ++s;
        if (const char* q = kvPlainDecimal(s, end, false, out)) {
            p = q;
        } else {
            const auto r = kvNumberFromChars(s, end, out);
            if (r.ec != std::errc())
                return false;
            p = r.ptr;
        }
        return p == end || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
    }
    void nextLine() {
        while (p < end && *p != '\n')
            ++p;
        if (p < end)
            ++p;
    }
};

/// A statement's key in lower case: `key` itself, or (rare: keys are written in lower case)
/// its lower-case copy in `buffer`.
std::string_view lowerKey(std::string_view key, std::string& buffer) {
    if (std::none_of(key.begin(), key.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
        return key;
    buffer.assign(key);
    for (char& ch : buffer)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return buffer;
}

/// Whether a word is a number as a whole (one leading '+' allowed).
bool numberWord(std::string_view w, double& out) {
    const char* p = w.data();
    const char* const end = p + w.size();
    if (p < end && *p == '+')
        ++p;
    if (const char* q = kvPlainDecimal(p, end, false, out))
        return q == end;
    const auto r = kvNumberFromChars(p, end, out);
    return r.ec == std::errc() && r.ptr == end;
}

/// Whether an index of a face, line or point element ends at p (a blank or the line's end).
inline bool endsIndex(const char* p, const char* end) {
    return p == end || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
}

/// Whether a line ends in a backslash, which joins the next line to it.
bool hasContinuation(const char* p, const char* end) {
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\\', size_t(end - q))));
         ++q)
        if ((q + 1 < end && q[1] == '\n') || (q + 2 < end && q[1] == '\r' && q[2] == '\n'))
            return true;
    return false;
}

/// The text with every backslash that ends a line, and the line end, made one blank; `joins`
/// gets, for each, the 1-based number of the line of the joined text it falls in.
std::vector<char> joinContinuations(const char* p, const char* end, std::vector<uint64_t>& joins) {
    std::vector<char> out;
    out.reserve(size_t(end - p));
    uint64_t line = 1;
    while (p < end) {
        const char c = *p;
        if (c == '\\') {
            const size_t skip = p + 1 < end && p[1] == '\n'                   ? 2
                                : p + 2 < end && p[1] == '\r' && p[2] == '\n' ? 3
                                                                              : 0;
            if (skip) {
                out.push_back(' ');
                joins.push_back(line);
                p += skip;
                continue;
            }
        }
        if (c == '\n')
            ++line;
        out.push_back(c);
        ++p;
    }
    return out;
}

struct Material {
    bool hasColor = false;
    uint8_t r = 0, g = 0, b = 0;
};

/// Lines of one kind the importer tells of (something not kept, corrected or left out): how
/// many, and the first (its 1-based line and key).
struct ObjNote {
    uint64_t count = 0;
    uint64_t line = 0;
    uint64_t last = 0; // the line added last: a line counts once
    std::string key;
    void add(uint64_t at, std::string_view what) {
        if (count > 0 && at == last)
            return;
        last = at;
        if (count++ == 0)
            line = at, key = std::string(what.substr(0, kNoteKeyBytes));
    }
    /// Adds the lines of a later part of the file whose line numbers start after `base`.
    void merge(const ObjNote& later, uint64_t base) {
        if (later.count == 0)
            return;
        if (count == 0)
            line = base + later.line, key = later.key;
        count += later.count;
    }
    /// How much of a key a message quotes.
    static constexpr size_t kNoteKeyBytes = 40;
};

/// What the lines of a text say that is not kept as written, by kind.
struct ObjNotes {
    enum Kind {
        kGeometry,    ///< curves, surfaces and their free-form statements
        kUnknown,     ///< statements of no OBJ meaning
        kExtraValues, ///< a vertex's weight, or a normal with values after x, y and z
        kTexture,     ///< a corner whose texture index is out of range
        kNormalGone,  ///< a corner whose normal index names no normal (key: why): it has none
        kMixedForms,  ///< an element whose corners are written in different forms
        // Vertex colours (r, g, b after x, y and z).
        kColorNotNumber, ///< a value that is no finite number: the vertex has none
        kColorFew,       ///< one or two values where a colour's three are due: none
        kColorExtra,     ///< values after the colour, left out
        kColorOutside,   ///< a value below 0 or above 255: clamped
        kColorOver1,     ///< a value above 1: the file's colours are 0-255
        kColorFraction,  ///< a value that is no whole number: rounded when they are 0-255
        // Statements left out; a vertex or a normal keeps its place in the numbering.
        kBadVertex,   ///< a vertex that is not three numbers
        kVertexRange, ///< a vertex not finite or beyond the float range
        kBadNormal,   ///< a normal that is not three numbers
        kNormalRange, ///< a normal not finite or beyond the float range
        kZeroNormal,  ///< a normal of length 0
        kBadTexture,  ///< a texture coordinate that is not one to three numbers
        kBadIndex,    ///< an element (key f, l or p) with an index that is no number
        kFewCorners,  ///< a face of fewer than 3, a line of fewer than 2, points of none
        kIndexRange,  ///< an element naming a vertex that is not there (0, out of range)
        kUsesLeftOut, ///< an element using a vertex that was left out
        kLineColors,  ///< a line using vertices with colours, which lines do not keep
        kKinds
    };
    ObjNote note[kKinds];
    void merge(const ObjNotes& later, uint64_t base) {
        for (int k = 0; k < kKinds; ++k)
            note[k].merge(later.note[k], base);
    }
};

/// What the first statement left out was: its kind, line and key (line 0: none).
struct ObjLeftOut {
    ObjNotes::Kind kind = ObjNotes::kKinds;
    uint64_t line = 0;
    std::string key;
};

/// Why a corner ends its element: it is left out (ObjNotes::Kind says why).
constexpr int32_t kLeaveOut = -1;

/// Statements of geometry the importer does not build.
bool isUnkeptGeometry(std::string_view key) {
    static constexpr std::string_view kKeys[] = {"curv", "curv2", "surf", "vp",   "cstype",
                                                 "deg",  "bmat",  "step", "parm", "trim",
                                                 "hole", "scrv",  "sp",   "end",  "con"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

/// Statements that change no geometry the importer builds (smoothing and merging groups,
/// display and rendering attributes): passed over without a word, as texture coordinates are.
bool isDisplayAttribute(std::string_view key) {
    static constexpr std::string_view kKeys[] = {"s",          "mg",        "lod",    "bevel",
                                                 "c_interp",   "d_interp",  "usemap", "maplib",
                                                 "shadow_obj", "trace_obj", "ctech",  "stech"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

/// Whether the rest of a line holds nothing but blanks or a comment.
inline bool restIsEmpty(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p == end || *p == '\r' || *p == '\n' || *p == '#';
}

/// What a material library's Kd lines held that was not kept as written: colours refused (not
/// one or three numbers, or not finite) and values clamped into 0-1.
struct MtlNotes {
    ObjNote refused, clamped;
};

/// The diffuse colours of a material library. "Kd r g b" in 0-1; one value is a grey (the
/// format's rule for the two left out). Keys in any case; a byte-order mark is passed over.
std::unordered_map<std::string, Material> readMtl(const std::vector<uint8_t>& bytes,
                                                  MtlNotes& notes) {
    std::unordered_map<std::string, Material> out;
    const char* const begin = reinterpret_cast<const char*>(bytes.data());
    Cursor c{begin + utf8BomLength(begin, bytes.size()), begin + bytes.size()};
    Material* cur = nullptr;
    std::string lowered;
    for (uint64_t line = 1; c.p < c.end; ++line, c.nextLine()) {
        const std::string_view key = lowerKey(c.word(), lowered);
        if (key == "newmtl") {
            cur = &out[std::string(c.rest())];
        } else if (key == "kd" && cur) {
            double v[3];
            int n = 0;
            while (n < 3 && !restIsEmpty(c.p, c.end) && c.number(v[n]))
                ++n;
            if (n == 1)
                v[1] = v[2] = v[0];
            if ((n != 1 && n != 3) || !restIsEmpty(c.p, c.end) || !std::isfinite(v[0]) ||
                !std::isfinite(v[1]) || !std::isfinite(v[2])) {
                notes.refused.add(line, "Kd");
                continue;
            }
            bool clamped = false;
            auto to8 = [&](double x) {
                clamped = clamped || x < 0.0 || x > 1.0;
                return uint8_t(std::lround(std::clamp(x, 0.0, 1.0) * 255.0));
            };
            cur->hasColor = true, cur->r = to8(v[0]), cur->g = to8(v[1]), cur->b = to8(v[2]);
            if (clamped)
                notes.clamped.add(line, "Kd");
        }
    }
    return out;
}

// Kept as floats: a value beyond a float's range would be infinite.
inline bool finiteAsFloats(double x, double y, double z) {
    return std::isfinite(float(x)) && std::isfinite(float(y)) && std::isfinite(float(z));
}

/// x, y and z of a "v" or "vn" line: false, the statement left out (`code` the sink's answer),
/// when they are not three numbers (`bad`) or not finite within the float range (`range`).
template <class Sink>
bool readXyz(Cursor& c, Sink& sink, uint64_t line, const char* key, ObjNotes::Kind bad,
             ObjNotes::Kind range, double& x, double& y, double& z, int32_t& code) {
    if (!c.number(x) || !c.number(y) || !c.number(z)) {
        code = sink.leftOut(bad, line, key);
        return false;
    }
    if (!finiteAsFloats(x, y, z)) {
        code = sink.leftOut(range, line, key);
        return false;
    }
    return true;
}

/// A "v" line after its key: x, y, z and, after them, a weight (one value) or a colour (three).
template <class Sink>
int32_t readVertex(Cursor& c, Sink& sink, uint64_t line) {
    double x, y, z;
    int32_t code = KvLmResult::kOk;
    if (!readXyz(c, sink, line, "v", ObjNotes::kBadVertex, ObjNotes::kVertexRange, x, y, z, code))
        return code;
    if (restIsEmpty(c.p, c.end))
        return sink.vertex(x, y, z, nullptr);
    double value[3] = {0, 0, 0};
    size_t words = 0;
    bool numbers = true;
    while (!restIsEmpty(c.p, c.end)) {
        const std::string_view w = c.word();
        if (words < 3)
            numbers = numbers && numberWord(w, value[words]) && std::isfinite(value[words]);
        ++words;
    }
    if (words == 1) {
        sink.note(ObjNotes::kExtraValues, line, "v");
        return sink.vertex(x, y, z, nullptr);
    }
    if (words == 2 || !numbers) {
        sink.note(words == 2 ? ObjNotes::kColorFew : ObjNotes::kColorNotNumber, line, "v");
        return sink.vertex(x, y, z, nullptr);
    }
    if (words > 3)
        sink.note(ObjNotes::kColorExtra, line, "v");
    float rgb[3];
    for (int k = 0; k < 3; ++k) {
        const double v = value[k];
        if (v < 0.0 || v > 255.0)
            sink.note(ObjNotes::kColorOutside, line, "v");
        if (v > 1.0)
            sink.note(ObjNotes::kColorOver1, line, "v");
        if (v != std::floor(v))
            sink.note(ObjNotes::kColorFraction, line, "v");
        rgb[k] = float(std::clamp(v, 0.0, 255.0));
    }
    return sink.vertex(x, y, z, rgb);
}

/// A "vn" line after its key.
template <class Sink>
int32_t readNormal(Cursor& c, Sink& sink, uint64_t line) {
    double x, y, z;
    int32_t code = KvLmResult::kOk;
    if (!readXyz(c, sink, line, "vn", ObjNotes::kBadNormal, ObjNotes::kNormalRange, x, y, z, code))
        return code;
    if (float(x) == 0.0f && float(y) == 0.0f && float(z) == 0.0f)
        return sink.leftOut(ObjNotes::kZeroNormal, line, "vn");
    sink.normal(x, y, z);
    if (!restIsEmpty(c.p, c.end))
        sink.note(ObjNotes::kExtraValues, line, "vn");
    return KvLmResult::kOk;
}

/// A "vt" line after its key: one to three numbers.
template <class Sink>
int32_t readTextureCoordinate(Cursor& c, Sink& sink, uint64_t line) {
    int n = 0;
    double t;
    while (n < 3 && !restIsEmpty(c.p, c.end) && c.number(t))
        ++n;
    if (n == 0 || !restIsEmpty(c.p, c.end))
        return sink.leftOut(ObjNotes::kBadTexture, line, "vt");
    sink.textureCoordinate();
    return KvLmResult::kOk;
}

/// An "f", "l" or "p" line after its key: corners v, v/vt, v//vn or v/vt/vn, an empty trailing
/// slot (v/, v//, v/vt/) being no slot.
template <class Sink>
int32_t readElement(Cursor& c, Sink& sink, uint64_t line, std::string_view key) {
    const char kind = key[0];
    if (const int32_t code = sink.elementBegin(kind))
        return code;
    size_t corners = 0;
    int form = -1; // the first corner's: bit 0 a texture slot, bit 1 a normal slot
    bool mixed = false;
    auto leaveOut = [&](ObjNotes::Kind why) {
        sink.elementDrop();
        return sink.leftOut(why, line, key);
    };
    while (true) {
        c.skipSpace();
        if (c.p >= c.end || *c.p == '\r' || *c.p == '\n' || *c.p == '#')
            break;
        int64_t idx[3] = {0, 0, 0};
        bool given[3] = {false, false, false};
        const char* const first = c.p;
        for (int k = 0; k < 3; ++k) {
            if (k == 1 && sameAfterSlashes(first, c.p, c.end)) {
                // "v//v": the normal's index is the vertex's text again.
                idx[2] = idx[0], given[2] = true;
                c.p += 2 + (c.p - first);
                break;
            }
            if (k > 0) {
                if (c.p >= c.end || *c.p != '/')
                    break;
                ++c.p;
                if (k == 1 && c.p < c.end && *c.p == '/')
                    continue;
                if (endsIndex(c.p, c.end))
                    break; // an empty trailing slot
            }
            const auto r = faceIndex(c.p, c.end, idx[k]);
            if (r.ec != std::errc())
                return leaveOut(ObjNotes::kBadIndex);
            c.p = r.ptr;
            given[k] = true;
        }
        if (!endsIndex(c.p, c.end))
            return leaveOut(ObjNotes::kBadIndex);
        const int cornerForm = int(given[1]) | int(given[2]) << 1;
        if (form < 0)
            form = cornerForm;
        mixed = mixed || cornerForm != form;
        if (given[1]) {
            // Texture coordinates are not kept, so an index out of range loses nothing but is
            // told; before the chunk's own coordinates it may be one of an earlier chunk (the
            // sink decides).
            const int64_t t = idx[1];
            const uint64_t reach = t < 0 ? 0 - uint64_t(t) : uint64_t(t);
            if (t == 0 || reach > sink.textures())
                sink.texture(reach, line);
        }
        // A normal index 0 names no normal: the corner has none.
        if (given[2] && idx[2] == 0)
            sink.note(ObjNotes::kNormalGone, line, "index 0");
        ObjNotes::Kind why = ObjNotes::kKinds;
        const int32_t r = sink.corner(idx[0], given[2] ? idx[2] : 0, line, why);
        if (r == kLeaveOut)
            return leaveOut(why);
        if (r != KvLmResult::kOk)
            return r;
        ++corners;
    }
    if (corners < (kind == 'f' ? 3u : kind == 'l' ? 2u : 1u))
        return leaveOut(ObjNotes::kFewCorners);
    if (mixed)
        sink.note(ObjNotes::kMixedForms, line, key);
    sink.elementEnd();
    return KvLmResult::kOk;
}

/// Reads OBJ lines (a byte-order mark and continued lines already dealt with) and hands what
/// they say to `sink` in file order: vertex(x, y, z, rgb) (finite; rgb 0-255, or null),
/// normal(x, y, z), textureCoordinate(), an element as elementBegin(kind), corner(v, n, line,
/// why) with the raw indices as written (normal 0: none) and elementEnd() (or elementDrop()
/// when it is left out), leftOut(kind, line, key) for a statement left out, note(kind, line,
/// key), group(name, isObject), material(name), library(name). Returns 0, or the code of what
/// stopped the read with `line` (1-based) and `what` saying what it is (`what` null for a code
/// of the sink's own); `line` counts the lines read.
template <class Sink>
[[gnu::flatten]] int32_t parseObjLines(const char* p, const char* end, Sink& sink,
                                       const KvLmObjImportParams& params, uint64_t& line,
                                       const char*& what) {
    Cursor c{p, end};
    std::string lowered;
    while (c.p < c.end) {
        if (++line % kLinesPerCheck == 0 && params.isCancelled()) {
            what = "cancelled";
            return KvLmResult::kAborted;
        }
        // The usual keys ("v ", "vn ", "f ") are known from their first bytes.
        std::string_view key;
        if (c.end - c.p >= 3 && c.p[1] == ' ' && (c.p[0] == 'v' || c.p[0] == 'f'))
            key = std::string_view(c.p, 1), c.p += 1;
        else if (c.end - c.p >= 3 && c.p[0] == 'v' && c.p[1] == 'n' && c.p[2] == ' ')
            key = std::string_view(c.p, 2), c.p += 2;
        else
            key = lowerKey(c.word(), lowered);
        int32_t code = KvLmResult::kOk;
        if (key.empty() || key[0] == '#') {
        } else if (key == "v") {
            code = readVertex(c, sink, line);
        } else if (key == "vn") {
            code = readNormal(c, sink, line);
        } else if (key == "f" || key == "l" || key == "p") {
            code = readElement(c, sink, line, key);
        } else if (key == "g" || key == "o") {
            sink.group(c.rest(), key == "o");
        } else if (key == "usemtl") {
            sink.material(c.rest(), line);
        } else if (key == "mtllib") {
            code = sink.library(c.rest());
        } else if (key == "vt") {
            code = readTextureCoordinate(c, sink, line);
        } else if (isUnkeptGeometry(key)) {
            sink.note(ObjNotes::kGeometry, line, key);
        } else if (!isDisplayAttribute(key)) {
            sink.note(ObjNotes::kUnknown, line, key);
        }
        if (code != KvLmResult::kOk) {
            what = nullptr;
            return code;
        }
        c.nextLine();
    }
    return KvLmResult::kOk;
}

/// One part being built: a group (entity) with one material, its faces (a shell), lines and
/// points.
struct Part {
    std::string group;
    std::string material;
    std::vector<float> xyz;
    std::vector<int32_t> faces;
    std::vector<int32_t> normalOf;  // per local vertex: global normal index or -1
    std::vector<uint32_t> globalOf; // kNoGlobal for a vertex copied for another normal
    size_t copies = 0;
    /// Per local vertex when the file has vertex colours: r, g, b as written, r -1 for none.
    std::vector<float> rgb;
    /// The global vertices of its "p" elements, and of its "l" elements with where each ends.
    std::vector<uint32_t> points;
    std::vector<uint32_t> lines, lineEnds;
    bool empty() const { return faces.empty() && points.empty() && lineEnds.empty(); }
};

constexpr uint32_t kNoGlobal = UINT32_MAX;

/// A line of a chunk that changes what the faces after it belong to, or loads materials.
struct ObjEvent {
    enum Kind { kGroup, kObject, kMaterial, kLibrary };
    size_t face; // the faces of the chunk before it
    Kind kind;
    std::string text;
    uint64_t line = 0; // within the chunk (1-based)
};

/// What the lines of one line-aligned chunk say, kept to be replayed in file order: vertices
/// and normals as floats, faces with their raw indices and the vertices and normals of the
/// chunk before each. Lists that would repeat what is known are not kept: the normal indices
/// when they equal the vertex indices, the counts before each face when they are the same for
/// every face (as where the faces follow all vertices and normals), the corners up to each face
/// when every face has as many.
struct ObjChunk {
    const float* v = nullptr;
    size_t vertices = 0;
    const float* vn = nullptr;
    size_t normals = 0;
    /// r, g, b of each vertex (r -1: none), or null when no vertex of the chunk has a colour.
    const float* rgb = nullptr;
    const uint32_t* faceEnd = nullptr; // corners up to and with each face, or null:
    uint32_t cornersPerFace = 0;       // every face has as many
    const int32_t* cv = nullptr;
    const int32_t* cn = nullptr; // null: as cv
    const uint32_t* faceV = nullptr;
    const uint32_t* faceN = nullptr;
    bool sameV = false, sameN = false; // faceV or faceN holds one count for every face
    size_t faces = 0;
    std::vector<ObjEvent> events;
    /// The chunk's lines, texture coordinates and what its lines say that is not kept (lines
    /// counted within the chunk).
    uint64_t lines = 0;
    uint64_t textures = 0;
    ObjNotes notes;
    /// The most by which a texture index reaches past the chunk's own coordinates (0: none
    /// does): it is in range when the chunks before hold as many.
    uint64_t textureReach = 0;
    /// The corners up to and with face f.
    size_t end(size_t f) const { return faceEnd ? faceEnd[f] : (f + 1) * cornersPerFace; }
    size_t corners() const { return faces ? end(faces - 1) : 0; }
    size_t cornersBefore(size_t face) const { return face ? end(face - 1) : 0; }
    /// The raw normal index of corner i.
    int32_t normalIndex(size_t i) const { return cn ? cn[i] : cv[i]; }
    /// The vertices and normals of the chunk before face f.
    uint32_t verticesBefore(size_t f) const { return faceV[sameV ? 0 : f]; }
    uint32_t normalsBefore(size_t f) const { return faceN[sameN ? 0 : f]; }
};

/// A list that is filled only once an item differs from the first: until then it is the first
/// item and the count.
struct RunList {
    std::vector<uint32_t> items;
    uint32_t first = 0;
    size_t count = 0;
    bool same() const { return items.empty(); }
    void clear() { items.clear(), count = 0; }
    void push(uint32_t x) {
        if (count == 0)
            first = x;
        else if (items.empty() && x != first)
            items.assign(count, first);
        if (!items.empty())
            items.push_back(x);
        ++count;
    }
};

/// A worker's list of one kind for all its chunks, one after another in one reserved range,
/// each chunk's part written in place (never copied; pages become resident as they are
/// written). The list of the current chunk is what push_back, size and data see.
template <class T>
class Tail {
public:
    /// Room for `items` in all (address space only).
    void reserve(size_t items) {
        m_arena = std::make_unique<Arena>(std::max<size_t>(items, 1) * sizeof(T));
        m_base = m_arena->make<T>(std::max<size_t>(items, 1));
        m_capacity = items;
        m_used = m_from = 0;
    }
    /// A new chunk's list begins (empty) after the last one's.
    void startChunk() { m_from = m_used; }
    void push_back(T x) {
        if (m_used == m_capacity)
            throw std::bad_alloc(); // the room is an upper bound for any text
        m_base[m_used++] = x;
    }
    size_t size() const { return m_used - m_from; }
    const T* data() const { return m_base + m_from; }
    const T* begin() const { return data(); }
    const T* end() const { return m_base + m_used; }
    /// The start of the first chunk's list.
    const T* base() const { return m_base; }
    void release() {
        m_arena.reset();
        m_base = nullptr;
        m_capacity = m_used = m_from = 0;
    }

private:
    std::unique_ptr<Arena> m_arena;
    T* m_base = nullptr;
    size_t m_capacity = 0, m_used = 0, m_from = 0;
};

/// The sink parseObjLines fills for a chunk: a worker's lists, the small ones reused from chunk
/// to chunk, the vertices, normals and corner indices kept where they are written.
struct ObjRecorder {
    Tail<float> v, vn, rgb;
    RunList faceV, faceN;
    RunList faceCorners; // the corners of each face
    Tail<int32_t> cv;
    std::vector<int32_t> cn;
    bool cnAsCv = true;   // every normal index equals its vertex index so far: cn is not filled
    bool colored = false; // a vertex of the chunk has a colour: rgb holds one for every vertex
    size_t faces = 0;
    std::vector<ObjEvent> events;
    uint64_t textureCount = 0;
    uint64_t textureReach = 0;
    ObjNotes notes;
    /// Room for the lists of chunks of `bytes` in all: a vertex or normal line takes 7 bytes
    /// or more, a corner 2 ("v 0 0 0", " 1").
    void reserve(size_t bytes) {
        v.reserve(bytes / 2 + 16), vn.reserve(bytes / 2 + 16), cv.reserve(bytes / 2 + 16);
        rgb.reserve(bytes / 2 + 16);
    }
    void clear() {
        v.startChunk(), vn.startChunk(), cv.startChunk(), rgb.startChunk();
        faceV.clear(), faceN.clear(), faceCorners.clear(), cn.clear(), events.clear();
        cnAsCv = true;
        colored = false;
        faces = 0;
        textureCount = textureReach = 0;
        notes = ObjNotes();
        m_cornersBefore = 0;
    }
    /// Frees the lists that are copied when kept.
    void releaseScratch() {
        faceV = RunList(), faceN = RunList(), faceCorners = RunList();
        cn = std::vector<int32_t>(), events = std::vector<ObjEvent>();
    }
    int32_t vertex(double x, double y, double z, const float* color) {
        v.push_back(float(x)), v.push_back(float(y)), v.push_back(float(z));
        if (color && !colored) {
            // The chunk's vertices before it have none.
            colored = true;
            for (size_t i = 0; i + 1 < v.size() / 3; ++i)
                rgb.push_back(-1.0f), rgb.push_back(0.0f), rgb.push_back(0.0f);
        }
        if (color)
            rgb.push_back(color[0]), rgb.push_back(color[1]), rgb.push_back(color[2]);
        else if (colored)
            rgb.push_back(-1.0f), rgb.push_back(0.0f), rgb.push_back(0.0f);
        return KvLmResult::kOk;
    }
    void normal(double x, double y, double z) {
        vn.push_back(float(x)), vn.push_back(float(y)), vn.push_back(float(z));
    }
    /// What is left out, and lines and points, the serial reader takes (a chunk does not stand
    /// alone with them).
    int32_t leftOut(ObjNotes::Kind, uint64_t, std::string_view) {
        return KvLmResult::kInvalidInput;
    }
    int32_t elementBegin(char kind) {
        return kind == 'f' ? KvLmResult::kOk : KvLmResult::kInvalidInput;
    }
    void elementDrop() {}
    /// Indices beyond 32 bits are out of range whatever comes before them.
    int32_t corner(int64_t vi, int64_t ni, uint64_t, ObjNotes::Kind&) {
        if (vi < INT32_MIN || vi > INT32_MAX || ni < INT32_MIN || ni > INT32_MAX)
            return KvLmResult::kIndexOutOfRange;
        cv.push_back(int32_t(vi));
        if (cnAsCv && ni != vi) {
            cnAsCv = false;
            cn.assign(cv.begin(), cv.end() - 1);
        }
        if (!cnAsCv)
            cn.push_back(int32_t(ni));
        return KvLmResult::kOk;
    }
    void elementEnd() {
        faceCorners.push(uint32_t(cv.size() - m_cornersBefore));
        m_cornersBefore = cv.size();
        faceV.push(uint32_t(v.size() / 3));
        faceN.push(uint32_t(vn.size() / 3));
        ++faces;
    }
    void group(std::string_view name, bool object) {
        events.push_back({faces, object ? ObjEvent::kObject : ObjEvent::kGroup, std::string(name)});
    }
    void material(std::string_view name, uint64_t line) {
        events.push_back({faces, ObjEvent::kMaterial, std::string(name), line});
    }
    int32_t library(std::string_view name) {
        events.push_back({faces, ObjEvent::kLibrary, std::string(name)});
        return KvLmResult::kOk;
    }
    void note(ObjNotes::Kind kind, uint64_t line, std::string_view key) {
        notes.note[kind].add(line, key);
    }
    void textureCoordinate() { ++textureCount; }
    uint64_t textures() const { return textureCount; }
    /// A texture index 0 is out of range wherever it stands; one past the chunk's own
    /// coordinates is checked once the chunks before are counted.
    void texture(uint64_t reach, uint64_t line) {
        if (reach == 0)
            notes.note[ObjNotes::kTexture].add(line, "f");
        else
            textureReach = std::max(textureReach, reach - textureCount);
    }

private:
    size_t m_cornersBefore = 0;
};

/// Where the first line that starts in [from, to) begins (from > 0), or kNoChunkStart.
uint64_t lineStartIn(const InputFile& file, uint64_t from, uint64_t to) {
    char block[4096];
    for (uint64_t at = from - 1; at + 1 < to; at += sizeof block) {
        const size_t n = size_t(std::min<uint64_t>(sizeof block, to - 1 - at));
        if (!file.read(at, block, n))
            return kNoChunkStart; // the chunk's own read meets the fault
        if (const void* lf = std::memchr(block, '\n', n))
            return at + uint64_t(static_cast<const char*>(lf) - block) + 1;
    }
    return kNoChunkStart;
}

/// Copies a worker's list into its arena.
template <class T>
const T* keep(Arena& arena, const std::vector<T>& list) {
    T* out = arena.make<T>(list.size());
    if (!list.empty())
        std::memcpy(out, list.data(), list.size() * sizeof(T));
    return out;
}

/// A worker's run list in its arena; one item only when all are alike (`same` then set).
const uint32_t* keepRun(Arena& arena, const RunList& list, bool& same) {
    same = list.same();
    if (!same)
        return keep(arena, list.items);
    uint32_t* out = arena.make<uint32_t>(1);
    *out = list.first;
    return out;
}

/// What a worker's lists hold for a chunk, kept in its arena.
void keepChunk(Arena& arena, const ObjRecorder& l, ObjChunk& c) {
    c.v = l.v.data(), c.vertices = l.v.size() / 3;
    c.vn = l.vn.data(), c.normals = l.vn.size() / 3;
    c.rgb = l.colored ? l.rgb.data() : nullptr;
    c.faces = l.faces;
    if (l.faceCorners.same()) {
        c.cornersPerFace = l.faceCorners.first;
    } else {
        uint32_t* ends = arena.make<uint32_t>(l.faces);
        for (size_t f = 0, sum = 0; f < l.faces; ++f)
            ends[f] = uint32_t(sum += l.faceCorners.items[f]);
        c.faceEnd = ends;
    }
    c.cv = l.cv.data();
    c.cn = l.cnAsCv ? nullptr : keep(arena, l.cn);
    c.faceV = keepRun(arena, l.faceV, c.sameV);
    c.faceN = keepRun(arena, l.faceN, c.sameN);
    c.events = l.events;
    c.textures = l.textureCount;
    c.textureReach = l.textureReach;
    c.notes = l.notes;
}

class ObjBuilder {
public:
    ObjBuilder(const KvString& name, const KvLmObjImportParams& params)
        : m_params(params) {
        m_db = newSceneWithModel(name, m_model);
        m_defaultName = name;
    }

    /// Reads the whole text on this thread.
    int32_t run(const uint8_t* data, size_t size, const KvString& path, KvString& message) {
        m_path = path;
        const char* p = reinterpret_cast<const char*>(data);
        const char* end = p + size;
        p += utf8BomLength(p, size);
        // Continued lines are joined first (rare): the lines of the joined text are counted
        // back to the file's.
        std::vector<char> joined;
        if (hasContinuation(p, end)) {
            joined = joinContinuations(p, end, m_joins);
            p = joined.data(), end = p + joined.size();
        }
        m_v.reserve(size / 40);
        uint64_t line = 0;
        const char* what = nullptr;
        const int32_t code = parseObjLines(p, end, *this, m_params, line, what);
        if (code != KvLmResult::kOk && what)
            message = KvString::format(u"OBJ: %hs at line %llu", what,
                                       (unsigned long long)fileLine(line));
        else if (code != KvLmResult::kOk)
            message = m_message;
        return code;
    }

    /// Reads the text in line-aligned chunks on several threads; false when a chunk does not
    /// stand alone (a statement left out, a line or point element, a continued line: the
    /// caller reads serially), true with `code` otherwise.
    bool runChunks(const InputFile& file, const KvString& path, unsigned threads, int32_t& code,
                   KvString& message);
    /// Counts the faces and corners of each part the chunks' faces go to.
    void sizeParts(const std::vector<ObjChunk>& parsed);
    /// The chunks' faces added in file order into the parts, every index checked against what
    /// came before its line as the serial reader checks it; the material libraries are read
    /// after, in file order. False at the first index out of range (the caller then reads
    /// serially, which tells it: nothing was read from a library yet); true otherwise, with
    /// `code` and `message` saying when a library aborted the read or it was cancelled.
    bool replay(const std::vector<ObjChunk>& parsed, const std::vector<size_t>& vBase,
                const std::vector<size_t>& nBase, int32_t& code, KvString& message);

    // What the lines say, in file order (parseObjLines calls these).
    int32_t vertex(double x, double y, double z, const float* color) {
        m_v.push_back(float(x)), m_v.push_back(float(y)), m_v.push_back(float(z));
        if (color && !m_colored)
            startColors(m_v.size() / 3 - 1);
        if (color)
            m_rgb.insert(m_rgb.end(), color, color + 3);
        else if (m_colored)
            m_rgb.push_back(-1.0f), m_rgb.push_back(0.0f), m_rgb.push_back(0.0f);
        return KvLmResult::kOk;
    }
    void normal(double x, double y, double z) {
        m_vn.push_back(float(x)), m_vn.push_back(float(y)), m_vn.push_back(float(z));
    }
    /// A statement left out: told, the first kept as the reason should nothing be left to
    /// draw; a vertex or a normal keeps its place, so that the indices after it name what the
    /// file means, and an element that uses it is left out too (a normal: its slot).
    int32_t leftOut(ObjNotes::Kind kind, uint64_t line, std::string_view key) {
        m_notes.note[kind].add(line, key);
        if (m_firstLeftOut.line == 0)
            m_firstLeftOut = ObjLeftOut{kind, line, std::string(key)};
        if (kind == ObjNotes::kBadVertex || kind == ObjNotes::kVertexRange) {
            m_leftOutVertices.push_back(uint64_t(m_v.size() / 3));
            vertex(0, 0, 0, nullptr);
        } else if (kind == ObjNotes::kBadNormal || kind == ObjNotes::kNormalRange ||
                   kind == ObjNotes::kZeroNormal) {
            m_leftOutNormals.push_back(uint64_t(m_vn.size() / 3));
            normal(0, 0, 0);
        } else if (kind == ObjNotes::kBadTexture) {
            ++m_textures;
        }
        return KvLmResult::kOk;
    }
    int32_t elementBegin(char kind) {
        ++m_elements;
        m_element = kind;
        m_elementColored = false;
        m_corner.clear();
        m_cornerNormal.clear();
        return KvLmResult::kOk;
    }
    void elementDrop() {
        m_corner.clear();
        m_cornerNormal.clear();
    }
    /// Raw indices as written (normal 0: none), checked against what came before.
    int32_t corner(int64_t v, int64_t n, uint64_t line, ObjNotes::Kind& why) {
        return resolve(v, n, int64_t(m_v.size() / 3), int64_t(m_vn.size() / 3), line, why);
    }
    void elementEnd() {
        if (m_element == 'f')
            addFace(m_corner, m_cornerNormal);
        else
            addLineOrPoints(m_corner, m_element == 'l');
    }
    void group(std::string_view name, bool object) {
        m_group = std::string(name.empty() ? std::string_view("default") : name);
        m_isObject[m_group] = object;
        m_part = nullptr;
    }
    void material(std::string_view name, uint64_t line) {
        m_material = std::string(name);
        m_part = nullptr;
        if (!m_material.empty()) {
            MaterialUse& use = m_materialUse[m_material];
            if (use.lines++ == 0)
                use.first = line;
        }
    }
    int32_t library(std::string_view lib) { return loadMtl(m_path, lib, m_message); }
    void note(ObjNotes::Kind kind, uint64_t line, std::string_view key) {
        m_notes.note[kind].add(line, key);
    }
    void textureCoordinate() { ++m_textures; }
    uint64_t textures() const { return m_textures; }
    void texture(uint64_t, uint64_t line) { m_notes.note[ObjNotes::kTexture].add(line, "f"); }

    /// Whether what was read leaves anything to draw: a face, a line, points, or (a file
    /// without elements) a vertex.
    bool drawable() const {
        return std::any_of(
                   m_parts.begin(), m_parts.end(), [](const Part& p) { return !p.empty(); }) ||
               (m_elements == 0 && vertexCount() > m_leftOutVertices.size());
    }
    /// Why a file that leaves nothing to draw is refused: the first statement left out, or
    /// that it holds none; its code.
    int32_t refusal(KvString& message) const;

    /// Warns of what the file said that was not kept as written or left out, and of the
    /// materials used that no library defined; 0, or kAborted (with `message`) when a warning
    /// asks to abort.
    int32_t warnOfNotes(KvString& message);

    /// The scene: an entity for each group, with a shell for each of its materials' faces, a
    /// point cloud of its points and a polyline for each of its lines; a file of vertices and
    /// no elements is a point cloud of its vertices.
    LmStore::NodePtr finish(std::vector<TreeEntity>& made) {
        if (m_elements == 0)
            pointsOfAllVertices();
        std::unordered_map<std::string, K::Node*> entities;
        for (Part& part : m_parts) {
            if (part.empty())
                continue;
            K::Node*& e = entities[part.group];
            if (!e) {
                e = LmScene::appendEntity(m_model, 1,
                                          part.group.empty() ? m_defaultName
                                                             : KvString::fromUtf8(part.group));
                for (int p = 0; p < 5; ++p)
                    e->setInt(uint16_t(K::kColor + p), colorFromWord(m_params.getDefaultColor()));
                auto kind = m_isObject.find(part.group);
                made.push_back({e->serial,
                                kind != m_isObject.end() && kind->second ? u"Object" : u"Group",
                                KvString::fromUtf8(part.material)});
            }
            auto m = m_materials.find(part.material);
            const bool colored = m != m_materials.end() && m->second.hasColor;
            auto paint = [&](K::Node* g) {
                if (colored)
                    for (int p = 0; p < 5; ++p)
                        g->setInt(uint16_t(K::kColor + p),
                                  KvLmColorDef(m->second.r, m->second.g, m->second.b).packed());
            };
            if (!part.faces.empty())
                paint(addPartShell(e, part));
            if (!part.points.empty())
                paint(addPartPoints(e, part));
            for (size_t l = 0, from = 0; l < part.lineEnds.size(); from = part.lineEnds[l++])
                paint(addPartLine(e, part, from, part.lineEnds[l]));
        }
        return std::move(m_db);
    }

private:
    /// A chunked read's thread: its buffer and lists.
    struct ChunkWorker {
        ObjRecorder lists;
        std::unique_ptr<Arena> arena;
    };
    /// The vertices and normals read so far: m_v and m_vn, or the lists of a chunked read's
    /// one thread where its chunks left them in file order.
    const float* vertexAt(size_t i) const { return (m_vKept ? m_vKept : m_v.data()) + i * 3; }
    size_t vertexCount() const { return m_vKept ? m_vKeptCount : m_v.size() / 3; }
    const float* normalAt(size_t i) const { return (m_vnKept ? m_vnKept : m_vn.data()) + i * 3; }
    /// A vertex's colour as written (r -1: none), when the file has vertex colours.
    const float* colorAt(size_t i) const { return m_rgb.data() + i * 3; }
    /// The line of the file that line `line` of the text read begins (continued lines joined).
    uint64_t fileLine(uint64_t line) const {
        return line +
               uint64_t(std::lower_bound(m_joins.begin(), m_joins.end(), line) - m_joins.begin());
    }
    static bool holds(const std::vector<uint64_t>& sorted, int64_t i) {
        return !sorted.empty() && std::binary_search(sorted.begin(), sorted.end(), uint64_t(i));
    }

    /// Turns one corner's raw indices into list positions (appended to the corner lists):
    /// kLeaveOut, with `why`, for a vertex that is not there or was left out; a normal that is
    /// not there or was left out drops the corner's normal, told.
    int32_t resolve(int64_t v, int64_t n, int64_t nv, int64_t nn, uint64_t line,
                    ObjNotes::Kind& why) {
        const int64_t vi = v < 0 ? nv + v : v - 1;
        if (v == 0 || vi < 0 || vi >= nv) {
            why = ObjNotes::kIndexRange;
            return kLeaveOut;
        }
        if (holds(m_leftOutVertices, vi)) {
            why = ObjNotes::kUsesLeftOut;
            return kLeaveOut;
        }
        int64_t ni = -1;
        if (n != 0) {
            const int64_t k = n < 0 ? nn + n : n - 1;
            if (k < 0 || k >= nn)
                note(ObjNotes::kNormalGone, line, "out of range");
            else if (holds(m_leftOutNormals, k))
                note(ObjNotes::kNormalGone, line, "left out");
            else
                ni = k;
        }
        m_corner.push_back(int32_t(vi));
        m_cornerNormal.push_back(int32_t(ni));
        if (m_colored && !m_elementColored && colorAt(size_t(vi))[0] >= 0.0f)
            m_elementColored = true, m_elementLine = line;
        return KvLmResult::kOk;
    }

    void addFace(const std::vector<int32_t>& corner, const std::vector<int32_t>& normal) {
        Part& part = currentPart();
        const int32_t partId = int32_t(&part - m_parts.data());
        part.faces.push_back(int32_t(corner.size()));
        for (size_t k = 0; k < corner.size(); ++k)
            addCorner(part, partId, uint32_t(corner[k]), normal[k]);
    }
    /// A line or a points element: its vertices, in the part the next face would go to. Lines
    /// keep no vertex colours (told).
    void addLineOrPoints(const std::vector<int32_t>& corner, bool line) {
        Part& part = currentPart();
        std::vector<uint32_t>& to = line ? part.lines : part.points;
        to.insert(to.end(), corner.begin(), corner.end());
        if (line) {
            part.lineEnds.push_back(uint32_t(part.lines.size()));
            if (m_elementColored)
                note(ObjNotes::kLineColors, m_elementLine, "l");
        }
        m_elementColored = false;
    }
    /// From the first coloured vertex on, every vertex has a colour or the mark of none (r -1),
    /// and so has every part's vertex made before it.
    void startColors(size_t before) {
        m_colored = true;
        m_rgb.reserve(m_v.capacity());
        for (size_t i = 0; i < before; ++i)
            m_rgb.push_back(-1.0f), m_rgb.push_back(0.0f), m_rgb.push_back(0.0f);
        for (Part& part : m_parts)
            for (size_t i = part.rgb.size() / 3; i < part.xyz.size() / 3; ++i)
                part.rgb.push_back(-1.0f), part.rgb.push_back(0.0f), part.rgb.push_back(0.0f);
    }
    /// A colour as written, as a byte each: 0-1 unless a value of the file went beyond 1
    /// (ObjNotes::kColorOver1: then 0-255).
    void colorBytes(const float* rgb, uint8_t out[3]) const {
        const bool bytes = m_notes.note[ObjNotes::kColorOver1].count > 0;
        for (int k = 0; k < 3; ++k)
            out[k] = uint8_t(bytes ? std::lround(std::clamp(double(rgb[k]), 0.0, 255.0))
                                   : std::lround(std::clamp(double(rgb[k]), 0.0, 1.0) * 255.0));
    }
    /// A file without elements draws its vertices (those not left out) as points.
    void pointsOfAllVertices() {
        m_group.clear();
        m_material.clear();
        m_part = nullptr;
        Part& part = currentPart();
        for (size_t i = 0, k = 0; i < vertexCount(); ++i) {
            if (k < m_leftOutVertices.size() && m_leftOutVertices[k] == i) {
                ++k;
                continue;
            }
            part.points.push_back(uint32_t(i));
        }
    }
    /// The shell of a part's faces. Without normals of the file its vertices at one position
    /// (and of one colour) are welded, so that shading smooths across them as across any
    /// vertex; vertices the file gives no normal in a part with normals get their faces'.
    K::Node* addPartShell(K::Node* e, Part& part) {
        std::vector<double> normals;
        const bool anyNormal = std::any_of(part.normalOf.begin(), part.normalOf.end(),
                                           [](int32_t n) { return n >= 0; });
        if (anyNormal) {
            // Into pages made resident at once, in slices on the threads; on one thread
            // each slice sized just before it is filled, so the two meet in cache.
            const size_t count = part.normalOf.size();
            constexpr size_t kSlice = size_t(1) << 14;
            const size_t slices = (count + kSlice - 1) / kSlice;
            auto fill = [&](size_t s, unsigned) {
                for (size_t i = s * kSlice; i < std::min(count, (s + 1) * kSlice); ++i) {
                    const int32_t n = part.normalOf[i];
                    for (size_t d = 0; d < 3; ++d)
                        normals[i * 3 + d] = n >= 0 ? double(normalAt(size_t(n))[d]) : 0.0;
                }
            };
            if (importThreads() > 1) {
                resizeLarge(normals, count * 3);
                runTasks(slices, importThreads(), fill);
            } else {
                normals.reserve(count * 3);
                makeResidentOnThreads(normals.data(), count * 3 * sizeof(double));
                for (size_t s = 0; s < slices; ++s) {
                    normals.resize(std::min(count, (s + 1) * kSlice) * 3);
                    fill(s, 0);
                }
            }
        }
        std::vector<uint32_t> colors;
        if (m_colored) {
            colors.resize(part.xyz.size() / 3, 0);
            for (size_t i = 0; i < colors.size(); ++i)
                if (part.rgb[3 * i] >= 0.0f) {
                    uint8_t b[3];
                    colorBytes(&part.rgb[3 * i], b);
                    colors[i] = KvLmRGBColorDef(b[0], b[1], b[2]).packed();
                }
        }
        if (!anyNormal)
            weldVertices(part.xyz, part.faces, m_colored ? &colors : nullptr);
        placeByTransform(part.xyz, anyNormal ? &normals : nullptr, m_params.getAppendTransform());
        if (anyNormal && std::any_of(part.normalOf.begin(), part.normalOf.end(),
                                     [](int32_t n) { return n < 0; })) {
            const std::vector<double> own = vertexNormals(part.xyz, part.faces);
            for (size_t i = 0; i < part.normalOf.size(); ++i)
                if (part.normalOf[i] < 0)
                    std::copy(&own[3 * i], &own[3 * i] + 3, &normals[3 * i]);
        }
        if (!anyNormal && m_params.getCalculateNormals())
            normals = vertexNormals(part.xyz, part.faces);
        K::Node* g = addShell(e, std::move(part.xyz), std::move(part.faces));
        if (!normals.empty())
            g->props.set(K::kVertexNormals, std::move(normals));
        if (std::any_of(colors.begin(), colors.end(), [](uint32_t c) { return c != 0; }))
            g->props.set(K::kVertexColors, std::vector<int32_t>(colors.begin(), colors.end()));
        return g;
    }
    /// The point cloud of a part's points, with their colours when the file has vertex
    /// colours (the default colour for a vertex without).
    K::Node* addPartPoints(K::Node* e, const Part& part) {
        K::Float3 pts;
        pts.xyz.reserve(part.points.size() * 3);
        for (uint32_t v : part.points)
            pts.xyz.insert(pts.xyz.end(), vertexAt(v), vertexAt(v) + 3);
        placeByTransform(pts.xyz, nullptr, m_params.getAppendTransform());
        std::vector<int32_t> colors;
        if (m_colored) {
            const int32_t none = int32_t(m_params.getDefaultColor() & 0xFFFFFF);
            colors.reserve(part.points.size());
            for (uint32_t v : part.points) {
                uint8_t b[3];
                colorBytes(colorAt(v), b);
                colors.push_back(colorAt(v)[0] < 0.0f ? none : b[0] | b[1] << 8 | b[2] << 16);
            }
        }
        K::Node* g =
            LmScene::append(e, K::Kind::kGeometry, KvLmGeometryType::kPointCloud, KvString());
        setPointCloud(*g, std::move(pts), std::move(colors));
        return g;
    }
    /// The polyline of a part's line [from, to).
    K::Node* addPartLine(K::Node* e, const Part& part, size_t from, size_t to) {
        std::vector<KvGePoint3d> pts;
        pts.reserve(to - from);
        for (size_t i = from; i < to; ++i) {
            const float* p = vertexAt(part.lines[i]);
            pts.emplace_back(p[0], p[1], p[2]);
            pts.back().transformBy(m_params.getAppendTransform());
        }
        K::Node* g =
            LmScene::append(e, K::Kind::kGeometry, KvLmGeometryType::kPolyline, KvString());
        LmConv::setPoints(*g, K::kPoints, pts.data(), pts.size());
        return g;
    }
    /// The key of a part in m_partIndex and m_partSizes. The group's length first: no other
    /// group and material give the same key.
    static std::string partKey(const std::string& group, const std::string& material) {
        std::string key = std::to_string(group.size());
        key += ':';
        key += group;
        key += material;
        return key;
    }
    /// The part the next face goes to (made when new).
    Part& currentPart() {
        if (!m_part) {
            const auto [it, made] =
                m_partIndex.try_emplace(partKey(m_group, m_material), m_parts.size());
            if (made) {
                m_parts.emplace_back();
                m_parts.back().group = m_group;
                m_parts.back().material = m_material;
                reservePart(m_parts.back());
            }
            m_part = &m_parts[it->second];
        }
        return *m_part;
    }
    /// Adds a corner of a face of `part` (number `partId`): vertex gv, normal (or -1).
    [[gnu::always_inline]] void addCorner(Part& part, int32_t partId, uint32_t gv, int32_t normal) {
        if (gv >= m_stamp.size())
            m_stamp.resize(vertexCount() + 1, Stamp{-1, -1});
        Stamp& stamp = m_stamp[gv];
        int32_t local;
        if (stamp.part == partId) {
            local = stamp.local;
        } else {
            // A vertex no part has used yet is new here too; the look-up is for vertices of
            // parts that alternate.
            local = stamp.part < 0 && (m_localMaps.empty() || !m_localMaps.count(partId))
                        ? -1
                        : lookupLocal(part, gv);
            if (local < 0) {
                local = int32_t(part.xyz.size() / 3);
                const float* p = vertexAt(gv);
                part.xyz.push_back(p[0]), part.xyz.push_back(p[1]), part.xyz.push_back(p[2]);
                if (m_colored)
                    part.rgb.insert(part.rgb.end(), colorAt(gv), colorAt(gv) + 3);
                part.normalOf.push_back(-1);
                // (Only look-ups need it: none when the file has one part.)
                if (m_manyParts)
                    part.globalOf.push_back(gv);
            }
            stamp = Stamp{partId, local};
        }
        if (normal >= 0) {
            int32_t& own = part.normalOf[size_t(local)];
            if (own >= 0 && own != normal)
                local = splitCorner(part, partId, gv, local, normal);
            else
                own = normal;
        }
        part.faces.push_back(local);
    }
    /// A vertex used with another normal than before (a face's own normal at a corner it
    /// shares) gets a vertex of its own for that normal, so that each corner keeps the normal
    /// the file gives it.
    int32_t splitCorner(Part& part, int32_t partId, uint32_t gv, int32_t local, int32_t normal) {
        const uint64_t key = uint64_t(gv) << 32 | uint32_t(normal);
        auto [it, added] = m_splitVertices[partId].try_emplace(key, 0);
        if (!added)
            return it->second;
        const int32_t copy = int32_t(part.xyz.size() / 3);
        for (size_t k = 0; k < 3; ++k)
            part.xyz.push_back(part.xyz[3 * size_t(local) + k]);
        if (m_colored)
            for (size_t k = 0; k < 3; ++k)
                part.rgb.push_back(part.rgb[3 * size_t(local) + k]);
        part.normalOf.push_back(normal);
        if (m_manyParts)
            part.globalOf.push_back(kNoGlobal);
        ++part.copies;
        it->second = copy;
        return copy;
    }
    /// With the sizes a chunked read counted, a part's lists get their room at once.
    void reservePart(Part& part) {
        auto it = m_partSizes.find(partKey(part.group, part.material));
        if (it == m_partSizes.end())
            return;
        const size_t vertices = std::min<size_t>(it->second.corners, vertexCount());
        // The face list's size is known exactly: its pages are made resident on the threads
        // rather than one fault at a time on the thread that replays the faces.
        reserveLarge(part.faces, it->second.faces + it->second.corners);
        part.xyz.reserve(vertices * 3);
        part.normalOf.reserve(vertices);
        if (m_colored)
            part.rgb.reserve(vertices * 3);
        if (m_manyParts)
            part.globalOf.reserve(vertices);
    }
    /// A vertex a part already holds although the stamp belongs to another part (rare: parts
    /// that alternate).
    int32_t lookupLocal(Part& part, uint32_t gv) {
        auto& map = m_localMaps[int32_t(&part - m_parts.data())];
        if (map.size() + part.copies != part.globalOf.size()) {
            map.clear();
            for (size_t i = 0; i < part.globalOf.size(); ++i)
                if (part.globalOf[i] != kNoGlobal)
                    map[part.globalOf[i]] = int32_t(i);
        }
        auto it = map.find(gv);
        const int32_t local = it == map.end() ? -1 : it->second;
        if (local < 0)
            map[gv] = int32_t(part.globalOf.size());
        return local;
    }
    int32_t loadMtl(const KvString& objPath, std::string_view lib, KvString& message) {
        KvString dir = objPath;
        const int32_t slash = std::max(dir.reverseFind(u'/'), dir.reverseFind(u'\\'));
        dir = slash >= 0 ? dir.left(slash + 1) : KvString();
        std::vector<uint8_t> bytes;
        const KvString file = KvString::fromUtf8(lib);
        KvString why;
        // A library that cannot be read (missing, a folder, a FIFO, ...) only loses colours.
        if (!readWholeFile(dir + file, bytes, &why)) {
            if (kvLmImportWarning(
                    why == kNoSuchFile
                        ? KvString::format(u"Material library \"%s\" not found", file)
                        : KvString::format(u"Material library \"%s\" can't be read: %s", file,
                                           why))) {
                message = u"OBJ: import aborted";
                return KvLmResult::kAborted;
            }
            return KvLmResult::kOk;
        }
        MtlNotes notes;
        for (auto& [k, v] : readMtl(bytes, notes))
            m_materials[k] = v;
        auto told = [&](const ObjNote& n, const char16_t* one, const char16_t* many) {
            using ull = unsigned long long;
            return n.count > 0 &&
                   kvLmImportWarning(n.count == 1
                                         ? KvString::format(one, file, ull(n.line))
                                         : KvString::format(many, file, ull(n.count), ull(n.line)));
        };
        if (told(notes.refused,
                 u"Material library \"%s\": line %llu: the colour Kd is not one or three finite "
                 u"numbers and was not kept",
                 u"Material library \"%s\": %llu Kd lines are not one or three finite numbers "
                 u"and were not kept, the first line %llu") ||
            told(notes.clamped,
                 u"Material library \"%s\": line %llu: a Kd value outside 0-1 was clamped",
                 u"Material library \"%s\": %llu Kd lines have values outside 0-1, which were "
                 u"clamped, the first line %llu")) {
            message = u"OBJ: import aborted";
            return KvLmResult::kAborted;
        }
        return KvLmResult::kOk;
    }

    const KvLmObjImportParams& m_params;
    LmStore::NodePtr m_db;
    K::Node* m_model = nullptr;
    KvString m_defaultName;
    struct Stamp {
        int32_t part;  // the part that used the vertex last
        int32_t local; // its place there
    };
    struct PartSize {
        size_t faces = 0, corners = 0;
    };
    KvString m_path;
    KvString m_message;
    std::vector<float> m_v;
    std::vector<float> m_vn;
    std::vector<ChunkWorker> m_workers;
    const float* m_vKept = nullptr;
    size_t m_vKeptCount = 0;
    const float* m_vnKept = nullptr;
    std::vector<int32_t> m_corner;
    std::vector<int32_t> m_cornerNormal;
    /// The faces and corners a chunked read counted for each part, by partKey: hashed, as a
    /// file of many parts looks one up per group or material change.
    std::unordered_map<std::string, PartSize> m_partSizes;
    std::string m_group;
    std::unordered_map<std::string, bool> m_isObject; // group name: named by "o" (else "g")
    std::string m_material;
    std::vector<Part> m_parts;
    /// Each part's place in m_parts by its group and material.
    std::unordered_map<std::string, size_t> m_partIndex;
    Part* m_part = nullptr;
    std::vector<Stamp> m_stamp;
    bool m_manyParts = true; // false when the faces are known to go to one part
    std::unordered_map<int32_t, std::unordered_map<uint32_t, int32_t>> m_localMaps;
    /// Per part: (vertex, normal) of a corner whose vertex had another normal, to its copy.
    std::unordered_map<int32_t, std::unordered_map<uint64_t, int32_t>> m_splitVertices;
    std::unordered_map<std::string, Material> m_materials;
    /// The usemtl lines of each material: how many, and the first.
    struct MaterialUse {
        uint64_t lines = 0;
        uint64_t first = 0;
    };
    std::unordered_map<std::string, MaterialUse> m_materialUse;
    uint64_t m_textures = 0;
    ObjNotes m_notes;
    /// Vertex colours: from the first coloured vertex on, r, g, b of every vertex as written
    /// (r -1: none).
    bool m_colored = false;
    std::vector<float> m_rgb;
    /// The vertices and normals left out (their places, rising), and the first statement left
    /// out.
    std::vector<uint64_t> m_leftOutVertices, m_leftOutNormals;
    ObjLeftOut m_firstLeftOut;
    /// The element statements read ("f", "l", "p", left out or not) and the kind of the one
    /// being read; whether one of its vertices has a colour, and its line.
    uint64_t m_elements = 0;
    char m_element = 0;
    bool m_elementColored = false;
    uint64_t m_elementLine = 0;
    /// For each continued line joined, the line of the joined text it falls in (rising).
    std::vector<uint64_t> m_joins;
};

} // namespace

bool ObjBuilder::runChunks(const InputFile& file, const KvString& path, unsigned threads,
                           int32_t& code, KvString& message) {
    m_path = path;
    const uint64_t size = file.size();
    const std::vector<uint64_t> start =
        chunkStarts(size, kChunkBytes, threads,
                    [&](uint64_t from, uint64_t to) { return lineStartIn(file, from, to); });
    const size_t chunks = start.size() - 1;

    m_workers.resize(threads);
    // Room for a worker that gets every chunk of the densest text ("f 1 2 3" lines).
    for (ChunkWorker& w : m_workers) {
        w.arena = std::make_unique<Arena>(size * 5 + (size_t(1) << 20));
        w.lists.reserve(size_t(size));
    }
    std::vector<ObjChunk> parsed(chunks);
    const ChunkRun run =
        parseChunks(file, start, threads, m_params,
                    [&](size_t k, unsigned worker, const std::vector<char>& bytes) {
                        ChunkWorker& w = m_workers[worker];
                        w.lists.clear();
                        const char* from = bytes.data();
                        const char* const to = from + bytes.size();
                        // (The serial reader joins continued lines.)
                        if (hasContinuation(from, to))
                            return KvLmResult::kInvalidInput;
                        if (k == 0)
                            from += utf8BomLength(from, bytes.size());
                        uint64_t line = 0;
                        const char* what = nullptr;
                        const int32_t r = parseObjLines(from, to, w.lists, m_params, line, what);
                        if (r == KvLmResult::kOk) {
                            keepChunk(*w.arena, w.lists, parsed[k]);
                            parsed[k].lines = line;
                        }
                        return r;
                    });
    if (run.stop != KvLmResult::kOk) {
        code = run.stop;
        message = code == KvLmResult::kAborted ? KvString(u"OBJ: cancelled")
                                               : KvString(u"OBJ: the file could not be read");
        return true;
    }
    if (!run.alone)
        return false;
    for (ChunkWorker& w : m_workers)
        w.lists.releaseScratch();

    // Every chunk's vertices and normals in one list each.
    std::vector<size_t> vBase(chunks + 1, 0), nBase(chunks + 1, 0);
    for (size_t k = 0; k < chunks; ++k) {
        vBase[k + 1] = vBase[k] + parsed[k].vertices;
        nBase[k + 1] = nBase[k] + parsed[k].normals;
    }
    if (vBase[chunks] >= size_t(INT32_MAX) || nBase[chunks] >= size_t(INT32_MAX))
        return false;
    for (const ObjChunk& c : parsed)
        m_elements += c.faces;
    // What the chunks' lines say that is not kept, in file order. A texture index past the
    // coordinates before its line sends the file to the serial reader, which names it.
    uint64_t lineBase = 0, textures = 0;
    for (const ObjChunk& c : parsed) {
        if (c.textureReach > textures)
            return false;
        m_notes.merge(c.notes, lineBase);
        lineBase += c.lines;
        textures += c.textures;
    }
    // Where one thread read the chunks in order, its lists are the file's; otherwise the
    // chunks' lists are copied into one.
    const ObjRecorder& first = m_workers[0].lists;
    bool inOrder = true;
    for (size_t k = 0; k < chunks && inOrder; ++k)
        inOrder = parsed[k].v == first.v.base() + vBase[k] * 3 &&
                  parsed[k].vn == first.vn.base() + nBase[k] * 3;
    if (inOrder) {
        m_vKept = first.v.base(), m_vKeptCount = vBase[chunks];
        m_vnKept = first.vn.base();
    } else {
        resizeLarge(m_v, vBase[chunks] * 3);
        resizeLarge(m_vn, nBase[chunks] * 3);
        runTasks(chunks, threads, [&](size_t k, unsigned) {
            const ObjChunk& c = parsed[k];
            std::copy(c.v, c.v + c.vertices * 3, m_v.begin() + ptrdiff_t(vBase[k] * 3));
            std::copy(c.vn, c.vn + c.normals * 3, m_vn.begin() + ptrdiff_t(nBase[k] * 3));
        });
        for (ChunkWorker& w : m_workers)
            w.lists.v.release(), w.lists.vn.release();
    }
    // Vertex colours in one list, when a chunk has them (the mark of none for the others').
    if (std::any_of(parsed.begin(), parsed.end(), [](const ObjChunk& c) { return c.rgb; })) {
        m_colored = true;
        resizeLarge(m_rgb, vBase[chunks] * 3);
        runTasks(chunks, threads, [&](size_t k, unsigned) {
            const ObjChunk& c = parsed[k];
            float* to = m_rgb.data() + vBase[k] * 3;
            if (c.rgb)
                std::copy(c.rgb, c.rgb + c.vertices * 3, to);
            else
                for (size_t i = 0; i < c.vertices; ++i)
                    to[3 * i] = -1.0f, to[3 * i + 1] = to[3 * i + 2] = 0.0f;
        });
        for (ChunkWorker& w : m_workers)
            w.lists.rgb.release();
    }
    sizeParts(parsed);
    const bool read = replay(parsed, vBase, nBase, code, message);
    // What only the faces needed.
    for (ChunkWorker& w : m_workers)
        w.lists.cv.release(), w.arena.reset();
    return read;
}

// Which part each face goes to follows from the lines before it: the parts' faces and corners
// are counted first, so that their lists are made once.
void ObjBuilder::sizeParts(const std::vector<ObjChunk>& parsed) {
    std::string group, material;
    auto count = [&](const ObjChunk& c, size_t from, size_t to) {
        if (to <= from)
            return;
        PartSize& p = m_partSizes[partKey(group, material)];
        p.faces += to - from;
        p.corners += c.cornersBefore(to) - c.cornersBefore(from);
    };
    for (const ObjChunk& c : parsed) {
        size_t f = 0;
        for (const ObjEvent& e : c.events) {
            count(c, f, e.face);
            f = e.face;
            if (e.kind == ObjEvent::kGroup || e.kind == ObjEvent::kObject)
                group = e.text.empty() ? std::string("default") : e.text;
            else if (e.kind == ObjEvent::kMaterial)
                material = e.text;
        }
        count(c, f, c.faces);
    }
}

// One pass over the chunks' faces in file order, as addFace takes them from the serial reader:
// the parts' lists were sized by sizeParts, and the events of each chunk are applied before the
// faces that follow them.
bool ObjBuilder::replay(const std::vector<ObjChunk>& parsed, const std::vector<size_t>& vBase,
                        const std::vector<size_t>& nBase, int32_t& code, KvString& message) {
    reserveLarge(m_stamp, vBase.back() + 1);
    m_stamp.assign(vBase.back() + 1, Stamp{-1, -1});
    m_manyParts = m_partSizes.size() > 1;
    std::vector<const std::string*> libraries;
    uint64_t lineBase = 0;
    for (size_t k = 0; k < parsed.size(); lineBase += parsed[k++].lines) {
        const ObjChunk& c = parsed[k];
        size_t e = 0, i = 0;
        for (size_t f = 0; f <= c.faces; ++f) {
            for (; e < c.events.size() && c.events[e].face <= f; ++e) {
                const ObjEvent& ev = c.events[e];
                if (ev.kind == ObjEvent::kLibrary)
                    libraries.push_back(&ev.text);
                else if (ev.kind == ObjEvent::kMaterial)
                    material(ev.text, lineBase + ev.line);
                else
                    group(ev.text, ev.kind == ObjEvent::kObject);
            }
            if (f == c.faces)
                break;
            const int64_t nv = int64_t(vBase[k] + c.verticesBefore(f));
            const int64_t nn = int64_t(nBase[k] + c.normalsBefore(f));
            const size_t end = c.end(f);
            Part& part = currentPart();
            const int32_t partId = int32_t(&part - m_parts.data());
            part.faces.push_back(int32_t(end - i));
            for (; i < end; ++i) {
                const int64_t v = c.cv[i], n = c.normalIndex(i);
                const int64_t vi = v < 0 ? nv + v : v - 1;
                const int64_t ni = n < 0 ? nn + n : n - 1;
                if (v == 0 || vi < 0 || vi >= nv || (n != 0 && (ni < 0 || ni >= nn)))
                    return false;
                addCorner(part, partId, uint32_t(vi), n == 0 ? -1 : int32_t(ni));
            }
        }
        if (m_params.isCancelled()) {
            code = KvLmResult::kAborted;
            message = u"OBJ: cancelled";
            return true;
        }
    }
    code = KvLmResult::kOk;
    for (const std::string* lib : libraries)
        if (const int32_t r = library(*lib)) {
            code = r;
            message = m_message;
            break;
        }
    return true;
}

namespace {

/// The warnings of the notes that read the same in every file, in the order they are told: what
/// was left out first, then what was not kept as written (one line; many lines).
struct ObjTold {
    ObjNotes::Kind kind;
    const char16_t* one;
    const char16_t* many;
};
const ObjTold kObjTold[] = {
    {ObjNotes::kBadVertex, u"OBJ: line %llu: the vertex is not three numbers and was left out",
     u"OBJ: %llu vertices are not three numbers and were left out, the first line %llu"},
    {ObjNotes::kVertexRange,
     u"OBJ: line %llu: a vertex coordinate is not finite or lies outside the float range: "
     u"the vertex was left out",
     u"OBJ: %llu vertices have coordinates that are not finite or lie outside the float "
     u"range and were left out, the first line %llu"},
    {ObjNotes::kBadNormal, u"OBJ: line %llu: the normal is not three numbers and was left out",
     u"OBJ: %llu normals are not three numbers and were left out, the first line %llu"},
    {ObjNotes::kNormalRange,
     u"OBJ: line %llu: the normal is not finite or lies outside the float range and was left "
     u"out",
     u"OBJ: %llu normals are not finite or lie outside the float range and were left out, "
     u"the first line %llu"},
    {ObjNotes::kZeroNormal, u"OBJ: line %llu: the normal has length 0 and was left out",
     u"OBJ: %llu normals have length 0 and were left out, the first line %llu"},
    {ObjNotes::kBadTexture,
     u"OBJ: line %llu: the texture coordinate is not one to three numbers and was left out",
     u"OBJ: %llu texture coordinates are not one to three numbers and were left out, the "
     u"first line %llu"},
    {ObjNotes::kBadIndex,
     u"OBJ: line %llu: the \"%s\" element has an index that is not a number and was left "
     u"out",
     u"OBJ: %llu elements have indices that are not numbers and were left out, the first "
     u"line %llu (\"%s\")"},
    {ObjNotes::kFewCorners,
     u"OBJ: line %llu: the \"%s\" element has too few vertices (a face needs 3, a line 2, "
     u"points 1) and was left out",
     u"OBJ: %llu elements have too few vertices (a face needs 3, a line 2, points 1) and "
     u"were left out, the first line %llu (\"%s\")"},
    {ObjNotes::kIndexRange,
     u"OBJ: line %llu: the \"%s\" element names a vertex that is not there (index 0 or out "
     u"of range) and was left out",
     u"OBJ: %llu elements name vertices that are not there (index 0 or out of range) and "
     u"were left out, the first line %llu (\"%s\")"},
    {ObjNotes::kUsesLeftOut,
     u"OBJ: line %llu: the \"%s\" element uses a vertex that was left out, and was left out "
     u"too",
     u"OBJ: %llu elements use vertices that were left out, and were left out too, the first "
     u"line %llu (\"%s\")"},
    {ObjNotes::kNormalGone,
     u"OBJ: line %llu: a normal index names no normal (%s): its corner has none",
     u"OBJ: %llu lines have normal indices that name no normal: their corners have none, the "
     u"first line %llu (%s)"},
    {ObjNotes::kMixedForms,
     u"OBJ: line %llu: the corners of the \"%s\" element are written in different forms "
     u"(v, v/vt, v//vn, v/vt/vn)",
     u"OBJ: %llu elements have corners written in different forms (v, v/vt, v//vn, "
     u"v/vt/vn), the first line %llu (\"%s\")"},
    {ObjNotes::kGeometry,
     u"OBJ: line %llu holds a \"%s\" statement: curves and surfaces are not kept",
     u"OBJ: %llu lines hold curves or surfaces, which are not kept, the first line %llu "
     u"(\"%s\")"},
    {ObjNotes::kUnknown,
     u"OBJ: line %llu holds the unknown statement \"%s\", which was passed over",
     u"OBJ: %llu lines hold unknown statements, which were passed over, the first line %llu "
     u"(\"%s\")"},
    {ObjNotes::kExtraValues,
     u"OBJ: line %llu has values after x, y and z, which are not kept (\"%s\")",
     u"OBJ: %llu lines have values after x, y and z, which are not kept, the first line %llu "
     u"(\"%s\")"},
    {ObjNotes::kTexture,
     u"OBJ: line %llu has a texture index out of range (texture coordinates are not kept; "
     u"\"%s\")",
     u"OBJ: %llu faces have texture indices out of range (texture coordinates are not "
     u"kept), the first line %llu (\"%s\")"},
};

/// What a refusal says of the first statement left out.
const char* leftOutReason(const ObjLeftOut& l) {
    const char kind = l.key.empty() ? 'f' : l.key[0];
    switch (l.kind) {
    case ObjNotes::kBadVertex:
        return "bad vertex";
    case ObjNotes::kVertexRange:
        return "vertex coordinate is not finite or lies outside the float range";
    case ObjNotes::kBadNormal:
        return "bad normal";
    case ObjNotes::kNormalRange:
        return "normal is not finite or lies outside the float range";
    case ObjNotes::kZeroNormal:
        return "normal of length 0";
    case ObjNotes::kBadTexture:
        return "bad texture coordinate";
    case ObjNotes::kBadIndex:
        return kind == 'f' ? "bad face index" : kind == 'l' ? "bad line index" : "bad point index";
    case ObjNotes::kFewCorners:
        return kind == 'f'   ? "face with fewer than 3 vertices"
               : kind == 'l' ? "line with fewer than 2 vertices"
                             : "points element without a vertex";
    case ObjNotes::kIndexRange:
        return kind == 'f'   ? "face index out of range"
               : kind == 'l' ? "line index out of range"
                             : "point index out of range";
    default:
        return kind == 'f'   ? "face uses a vertex that was left out"
               : kind == 'l' ? "line uses a vertex that was left out"
                             : "points element uses a vertex that was left out";
    }
}

} // namespace

int32_t ObjBuilder::refusal(KvString& message) const {
    if (m_firstLeftOut.line == 0) {
        message = u"OBJ: the file holds no faces, lines or points: nothing to draw";
        return KvLmResult::kBadGeometry;
    }
    message =
        KvString::format(u"OBJ: nothing to draw: %hs at line %llu", leftOutReason(m_firstLeftOut),
                         (unsigned long long)fileLine(m_firstLeftOut.line));
    return m_firstLeftOut.kind == ObjNotes::kIndexRange ? KvLmResult::kIndexOutOfRange
                                                        : KvLmResult::kBadGeometry;
}

int32_t ObjBuilder::warnOfNotes(KvString& message) {
    using ull = unsigned long long;
    std::vector<KvString> warnings;
    auto tell = [&](const ObjNote& n, const char16_t* one, const char16_t* many) {
        if (n.count == 1)
            warnings.push_back(
                KvString::format(one, ull(fileLine(n.line)), KvString::fromUtf8(n.key)));
        else if (n.count > 1)
            warnings.push_back(KvString::format(many, ull(n.count), ull(fileLine(n.line)),
                                                KvString::fromUtf8(n.key)));
    };
    const ObjNote* notes = m_notes.note;
    for (const ObjTold& t : kObjTold)
        tell(notes[t.kind], t.one, t.many);
    // Vertex colours: as 0-255 once a value goes beyond 1 (told once), else 0-1.
    const bool bytes = notes[ObjNotes::kColorOver1].count > 0;
    if (bytes)
        warnings.push_back(KvString::format(u"OBJ: vertex colour values go beyond 1, the first "
                                            u"at line %llu: the colours were read as 0-255",
                                            ull(fileLine(notes[ObjNotes::kColorOver1].line))));
    tell(notes[ObjNotes::kColorNotNumber],
         u"OBJ: line %llu: a vertex colour value is not a finite number: the vertex has the "
         u"default colour",
         u"OBJ: %llu lines have vertex colour values that are not finite numbers: their vertices "
         u"have the default colour, the first line %llu");
    tell(notes[ObjNotes::kColorFew],
         u"OBJ: line %llu has too few values for a vertex colour (red, green and blue after x, y "
         u"and z): the vertex has the default colour",
         u"OBJ: %llu lines have too few values for a vertex colour (red, green and blue after x, "
         u"y and z): their vertices have the default colour, the first line %llu");
    tell(notes[ObjNotes::kColorExtra],
         u"OBJ: line %llu has more values than x, y, z and a colour: the others were left out",
         u"OBJ: %llu lines have more values than x, y, z and a colour: the others were left out, "
         u"the first line %llu");
    if (bytes) {
        tell(notes[ObjNotes::kColorOutside],
             u"OBJ: line %llu: a vertex colour value lies outside 0-255 and was clamped",
             u"OBJ: %llu lines have vertex colour values outside 0-255, which were clamped, the "
             u"first line %llu");
        tell(notes[ObjNotes::kColorFraction],
             u"OBJ: line %llu: a vertex colour value is not a whole number and was rounded",
             u"OBJ: %llu lines have vertex colour values that are not whole numbers, which were "
             u"rounded, the first line %llu");
    } else {
        tell(notes[ObjNotes::kColorOutside],
             u"OBJ: line %llu: a vertex colour value lies outside 0-1 and was clamped",
             u"OBJ: %llu lines have vertex colour values outside 0-1, which were clamped, the "
             u"first line %llu");
    }
    tell(notes[ObjNotes::kLineColors],
         u"OBJ: line %llu: a line uses vertices with colours, which lines do not keep",
         u"OBJ: %llu lines (\"l\") use vertices with colours, which lines do not keep, the first "
         u"line %llu");
    // Materials that no library defined, the first by its line.
    ObjNote undefined;
    for (const auto& [name, use] : m_materialUse)
        if (!m_materials.count(name)) {
            if (undefined.count == 0 || use.first < undefined.line)
                undefined.line = use.first, undefined.key = name.substr(0, ObjNote::kNoteKeyBytes);
            undefined.count += use.lines;
        }
    tell(undefined,
         u"OBJ: line %llu uses the material \"%s\", which no material library defines: its faces "
         u"keep the default colour",
         u"OBJ: %llu usemtl lines use materials that no material library defines, the first line "
         u"%llu (\"%s\"): their faces keep the default colour");
    for (const KvString& w : warnings)
        if (kvLmImportWarning(w)) {
            message = u"OBJ: import aborted";
            return KvLmResult::kAborted;
        }
    return KvLmResult::kOk;
}

Result readObj(const InputFile& file, const KvString& name, const KvString& path,
               const KvLmObjImportParams& params) {
    Result out;
    if (file.size() == 0) {
        out.code = KvLmResult::kTruncated;
        out.message = u"OBJ: the file is empty";
        return out;
    }
    // Text holds no zero byte: a binary file, or a sparse one, is refused after its first block.
    std::vector<char> first(size_t(std::min<uint64_t>(file.size(), kFirstBlock)));
    if (!file.read(0, first.data(), first.size())) {
        out.code = KvLmResult::kTruncated;
        out.message = u"OBJ: the file could not be read";
        return out;
    }
    if (const void* zero = std::memchr(first.data(), 0, first.size())) {
        out.code = KvLmResult::kBadGeometry;
        out.message =
            KvString::format(u"OBJ: byte %llu is a zero byte: the file is not text",
                             (unsigned long long)(static_cast<const char*>(zero) - first.data()));
        return out;
    }
    auto b = std::make_unique<ObjBuilder>(name, params);
    bool read = false;
    if (!serialImportReaders() && file.size() >= 4 * kChunkBytes) {
        read = b->runChunks(file, path, importThreads(), out.code, out.message);
        if (!read)
            b = std::make_unique<ObjBuilder>(name, params);
    }
    if (!read) {
        std::vector<uint8_t> bytes;
        if (!file.readAll(bytes)) {
            out.code = KvLmResult::kTruncated;
            out.message = u"OBJ: the file could not be read";
            return out;
        }
        out.code = b->run(bytes.data(), bytes.size(), path, out.message);
    }
    // Refused only when nothing is left to draw, with the first statement left out.
    if (out.code == KvLmResult::kOk && !b->drawable())
        out.code = b->refusal(out.message);
    if (out.code == KvLmResult::kOk)
        out.code = b->warnOfNotes(out.message);
    if (out.code != KvLmResult::kOk)
        return out;
    out.database = b->finish(out.entities);
    return out;
}

} // namespace LmImport

// OBJ importer: vertices, faces, groups as entities, MTL diffuse colours (std::from_chars).
#include "LmImport.h"
#include "LmImportCommon.h"
#include "LmScene.h"

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

namespace LmImport {

namespace K = LmStore;

namespace {

// How often the reader looks at the cancel flag.
constexpr uint64_t kLinesPerCheck = 1 << 16;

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
        const auto r = std::from_chars(s, end, out);
        if (r.ec != std::errc())
            return false;
        p = r.ptr;
        return p == end || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
    }
    void nextLine() {
        while (p < end && *p != '\n')
            ++p;
        if (p < end)
            ++p;
    }
};

struct Material {
    bool hasColor = false;
    uint8_t r = 0, g = 0, b = 0;
};

std::unordered_map<std::string, Material> readMtl(const std::vector<uint8_t>& bytes) {
    std::unordered_map<std::string, Material> out;
    Cursor c{reinterpret_cast<const char*>(bytes.data()),
             reinterpret_cast<const char*>(bytes.data()) + bytes.size()};
    Material* cur = nullptr;
    while (c.p < c.end) {
        const std::string_view key = c.word();
        if (key == "newmtl") {
            cur = &out[std::string(c.rest())];
        } else if (key == "Kd" && cur) {
            double v[3];
            if (c.number(v[0]) && c.number(v[1]) && c.number(v[2])) {
                auto to8 = [](double x) {
                    return uint8_t(
                        std::lround(std::clamp(std::isfinite(x) ? x : 0.0, 0.0, 1.0) * 255.0));
                };
                cur->hasColor = true, cur->r = to8(v[0]), cur->g = to8(v[1]), cur->b = to8(v[2]);
            }
        }
        c.nextLine();
    }
    return out;
}

/// One shell being built: a group (entity) with one material.
struct Part {
    std::string group;
    std::string material;
    std::vector<float> xyz;
    std::vector<int32_t> faces;
    std::vector<int32_t> normalOf; // per local vertex: global normal index or -1
    std::vector<uint32_t> globalOf;
};

class ObjBuilder {
public:
    ObjBuilder(const KvString& name, const KvLmObjImportParams& params)
        : m_params(params) {
        m_db = newSceneWithModel(name, m_model);
        m_defaultName = name;
    }

    int32_t run(const uint8_t* data, size_t size, const KvString& path, KvString& message) {
        Cursor c{reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size};
        m_v.reserve(size / 40);
        uint64_t line = 0;
        auto bad = [&](int32_t code, const char* what) {
            message = KvString::format(u"OBJ: %hs at line %llu", what, (unsigned long long)line);
            return code;
        };
        std::vector<int32_t> corner;
        std::vector<int32_t> cornerNormal;
        while (c.p < c.end) {
            if (++line % kLinesPerCheck == 0 && m_params.isCancelled())
                return bad(KvLmResult::kAborted, "cancelled");
            const std::string_view key = c.word();
            if (key.empty() || key[0] == '#') {
            } else if (key == "v") {
                double x, y, z;
                if (!c.number(x) || !c.number(y) || !c.number(z))
                    return bad(KvLmResult::kBadGeometry, "bad vertex");
                if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                    return bad(KvLmResult::kBadGeometry, "vertex coordinate is not finite");
                m_v.push_back(x), m_v.push_back(y), m_v.push_back(z);
            } else if (key == "vn") {
                double x, y, z;
                if (!c.number(x) || !c.number(y) || !c.number(z))
                    return bad(KvLmResult::kBadGeometry, "bad normal");
                m_vn.push_back(float(x)), m_vn.push_back(float(y)), m_vn.push_back(float(z));
            } else if (key == "f") {
                corner.clear();
                cornerNormal.clear();
                while (true) {
                    c.skipSpace();
                    if (c.p >= c.end || *c.p == '\r' || *c.p == '\n' || *c.p == '#')
                        break;
                    int64_t idx[3] = {0, 0, 0};
                    for (int k = 0; k < 3; ++k) {
                        if (k > 0) {
                            if (c.p >= c.end || *c.p != '/')
                                break;
                            ++c.p;
                            if (c.p < c.end && *c.p == '/')
                                continue;
                        }
                        const auto r = std::from_chars(c.p, c.end, idx[k]);
                        if (r.ec != std::errc())
                            return bad(KvLmResult::kBadGeometry, "bad face index");
                        c.p = r.ptr;
                    }
                    if (c.p < c.end && *c.p != ' ' && *c.p != '\t' && *c.p != '\r' && *c.p != '\n')
                        return bad(KvLmResult::kBadGeometry, "bad face index");
                    const int64_t nv = int64_t(m_v.size() / 3);
                    int64_t vi = idx[0] < 0 ? nv + idx[0] : idx[0] - 1;
                    if (idx[0] == 0 || vi < 0 || vi >= nv)
                        return bad(KvLmResult::kIndexOutOfRange, "face index out of range");
                    int64_t ni = -1;
                    if (idx[2] != 0) {
                        const int64_t nn = int64_t(m_vn.size() / 3);
                        ni = idx[2] < 0 ? nn + idx[2] : idx[2] - 1;
                        if (ni < 0 || ni >= nn)
                            return bad(KvLmResult::kIndexOutOfRange, "normal index out of range");
                    }
                    corner.push_back(int32_t(vi));
                    cornerNormal.push_back(int32_t(ni));
                }
                if (corner.size() < 3)
                    return bad(KvLmResult::kBadGeometry, "face with fewer than 3 vertices");
                addFace(corner, cornerNormal);
            } else if (key == "g" || key == "o") {
                const std::string_view n = c.rest();
                m_group = std::string(n.empty() ? std::string_view("default") : n);
                m_isObject[m_group] = key == "o";
                m_part = nullptr;
            } else if (key == "usemtl") {
                m_material = std::string(c.rest());
                m_part = nullptr;
            } else if (key == "mtllib") {
                const std::string_view lib = c.rest();
                if (int32_t r = loadMtl(path, lib, message))
                    return r;
            }
            c.nextLine();
        }
        return KvLmResult::kOk;
    }

    LmStore::NodePtr finish(std::vector<TreeEntity>& made) {
        std::unordered_map<std::string, K::Node*> entities;
        for (Part& part : m_parts) {
            if (part.faces.empty())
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
            std::vector<double> normals;
            bool anyNormal = false;
            for (int32_t n : part.normalOf)
                anyNormal = anyNormal || n >= 0;
            if (anyNormal) {
                normals.assign(part.normalOf.size() * 3, 0.0);
                for (size_t i = 0; i < part.normalOf.size(); ++i)
                    if (part.normalOf[i] >= 0)
                        for (int d = 0; d < 3; ++d)
                            normals[i * 3 + d] = m_vn[size_t(part.normalOf[i]) * 3 + d];
            }
            placeByTransform(part.xyz, anyNormal ? &normals : nullptr,
                             m_params.getAppendTransform());
            if (!anyNormal && m_params.getCalculateNormals())
                normals = vertexNormals(part.xyz, part.faces);
            K::Node* g = addShell(e, std::move(part.xyz), std::move(part.faces));
            if (!normals.empty())
                g->props.set(K::kVertexNormals, std::move(normals));
            auto m = m_materials.find(part.material);
            if (m != m_materials.end() && m->second.hasColor)
                for (int p = 0; p < 5; ++p)
                    g->setInt(uint16_t(K::kColor + p),
                              KvLmColorDef(m->second.r, m->second.g, m->second.b).packed());
        }
        return std::move(m_db);
    }

private:
    void addFace(const std::vector<int32_t>& corner, const std::vector<int32_t>& normal) {
        if (!m_part) {
            for (Part& p : m_parts)
                if (p.group == m_group && p.material == m_material)
                    m_part = &p;
            if (!m_part) {
                m_parts.push_back(Part{m_group, m_material, {}, {}, {}, {}});
                m_part = &m_parts.back();
            }
        }
        m_part->faces.push_back(int32_t(corner.size()));
        const int32_t partId = int32_t(m_part - m_parts.data());
        for (size_t k = 0; k < corner.size(); ++k) {
            const uint32_t gv = uint32_t(corner[k]);
            if (gv >= m_stamp.size()) {
                m_stamp.resize(m_v.size() / 3 + 1, -1);
                m_partOfStamp.resize(m_stamp.size(), -1);
            }
            int32_t local;
            if (m_partOfStamp[gv] == partId) {
                local = m_stamp[gv];
            } else {
                local = lookupLocal(*m_part, gv);
                if (local < 0) {
                    local = int32_t(m_part->xyz.size() / 3);
                    const double* p = &m_v[size_t(gv) * 3];
                    m_part->xyz.push_back(float(p[0]));
                    m_part->xyz.push_back(float(p[1]));
                    m_part->xyz.push_back(float(p[2]));
                    m_part->normalOf.push_back(-1);
                    m_part->globalOf.push_back(gv);
                }
                m_stamp[gv] = local;
                m_partOfStamp[gv] = partId;
            }
            if (normal[k] >= 0)
                m_part->normalOf[size_t(local)] = normal[k];
            m_part->faces.push_back(local);
        }
    }
    /// A vertex a part already holds although the stamp belongs to another part (rare: parts
    /// that alternate).
    int32_t lookupLocal(Part& part, uint32_t gv) {
        auto& map = m_localMaps[&part - m_parts.data()];
        if (map.size() != part.globalOf.size()) {
            map.clear();
            for (size_t i = 0; i < part.globalOf.size(); ++i)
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
            KvLmFilerFeedbackForWarning warning(
                why == kNoSuchFile
                    ? KvString::format(u"Material library \"%s\" not found", file)
                    : KvString::format(u"Material library \"%s\" can't be read: %s", file, why));
            if (KvLmFeedbackForWarningCallback cb = m_params.getFeedbackForWarningCallback())
                cb(warning);
            if (warning.getAbort()) {
                message = u"OBJ: import aborted";
                return KvLmResult::kAborted;
            }
            m_warnings = true;
            return KvLmResult::kOk;
        }
        for (auto& [k, v] : readMtl(bytes))
            m_materials[k] = v;
        return KvLmResult::kOk;
    }

public:
    bool m_warnings = false;

private:
    const KvLmObjImportParams& m_params;
    LmStore::NodePtr m_db;
    K::Node* m_model = nullptr;
    KvString m_defaultName;
    std::vector<double> m_v;
    std::vector<float> m_vn;
    std::string m_group;
    std::unordered_map<std::string, bool> m_isObject; // group name: named by "o" (else "g")
    std::string m_material;
    std::vector<Part> m_parts;
    Part* m_part = nullptr;
    std::vector<int32_t> m_stamp;
    std::vector<int32_t> m_partOfStamp;
    std::unordered_map<ptrdiff_t, std::unordered_map<uint32_t, int32_t>> m_localMaps;
    std::unordered_map<std::string, Material> m_materials;
};

} // namespace

Result readObj(const InputFile& file, const KvString& name, const KvString& path,
               const KvLmObjImportParams& params) {
    std::vector<uint8_t> bytes;
    Result out;
    if (!file.readAll(bytes)) {
        out.code = KvLmResult::kTruncated;
        out.message = u"OBJ: the file could not be read";
        return out;
    }
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    if (size == 0) {
        out.code = KvLmResult::kTruncated;
        out.message = u"OBJ: the file is empty";
        return out;
    }
    ObjBuilder b(name, params);
    out.code = b.run(data, size, path, out.message);
    if (out.code != KvLmResult::kOk)
        return out;
    out.database = b.finish(out.entities);
    bool anyGeometry = false;
    for (const K::NodePtr& m : out.database->children)
        if (m->kind == K::Kind::kModel && !m->children.empty())
            anyGeometry = true;
    if (!anyGeometry) {
        out.database.reset();
        out.code = KvLmResult::kBadGeometry;
        out.message = u"OBJ: the file holds no faces";
        return out;
    }
    if (b.m_warnings)
        out.code = KvLmResult::kSuccessWithWarnings;
    return out;
}

} // namespace LmImport

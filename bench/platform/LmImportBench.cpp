// Import and scene stream speed and memory of the scene toolkit: binary STL, OBJ text, .lsf
// read and write, and a point cloud. Files are generated once into the temporary folder and read
// from the page cache.
#include "../BenchTempDir.h"
#include "LmImportThreads.h"
#include "LmStore.h"
#include "LmStreamCodec.h"

#include <BK_Root/KvMemoryStream.h>
#include <LM_Orrery/LM_Orrery.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The directory comes from LM_BENCH_DIR when that is set, otherwise from benchTempDir(). The
// prefix belongs to the file name, so temp("grid.stl") with LM_BENCH_DIR=/data gives
// /data/lmbench-grid.stl.
std::string temp(const char* name) {
    const char* dir = std::getenv("LM_BENCH_DIR");
    return (dir ? std::string(dir) : benchTempDir()) + "/lmbench-" + name;
}

// Adds the bytes handed out from malloc's arenas and those in blocks it mapped separately. Big
// arrays usually land in the second group, so the first alone would miss most of an import. The
// figure covers the whole process, so callers use only the difference of two readings.
size_t heapInUse() {
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

/// A wavy grid surface of n x n cells, two triangles per cell, as binary STL.
const std::string& stlFile(int n) {
    // Written once per process and cached without regard to n: the first call fixes the size.
    // Every caller here passes 1000; a second size would need a path of its own.
    static std::string path;
    if (!path.empty())
        return path;
    path = temp("grid.stl");
    FILE* f = std::fopen(path.c_str(), "wb");
    char header[80] = "lmbench grid";
    std::fwrite(header, 1, 80, f);
    // Two triangles per cell: n = 1000 gives 2,000,000. The product is computed in 32 bits, the
    // width of the STL count field, which holds up to n = 46340.
    const uint32_t count = uint32_t(n) * uint32_t(n) * 2;
    std::fwrite(&count, 4, 1, f);
    auto z = [](int i, int j) { return float(std::sin(i * 0.01) * std::cos(j * 0.013)); };
    // One row of cells, written with a single call: two 50-byte triangle records per cell make 100
    // bytes, so 100,000 bytes for n = 1000.
    std::vector<uint8_t> row(size_t(n) * 100);
    for (int i = 0; i < n; ++i) {
        uint8_t* p = row.data();
        for (int j = 0; j < n; ++j) {
            const float a[3] = {float(i), float(j), z(i, j)};
            const float b[3] = {float(i + 1), float(j), z(i + 1, j)};
            const float c[3] = {float(i + 1), float(j + 1), z(i + 1, j + 1)};
            const float d[3] = {float(i), float(j + 1), z(i, j + 1)};
            const float normal[3] = {0, 0, 1};
            // Both triangles share the diagonal a-c and run counter-clockwise seen from above, in
            // agreement with the +z normal. Corners shared by neighbouring cells come from the
            // same expressions and are bit-identical, so welding can join them.
            const float* tris[2][3] = {{a, b, c}, {a, c, d}};
            for (auto& t : tris) {
                // Record layout: the normal at byte 0, corners at 12, 24 and 36, and a two-byte
                // attribute field at 48, which makes 50 in all.
                std::memcpy(p, normal, 12);
                for (int k = 0; k < 3; ++k)
                    std::memcpy(p + 12 + 12 * k, t[k], 12);
                p[48] = p[49] = 0;
                p += 50;
            }
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
    return path;
}

/// A grid of n x n cells in four groups: quads without normals, or (`normals`) triangles in one
/// group whose corners name a normal of the same index ("f 1//1 2//2 3//3").
const std::string& objFile(int n, bool normals = false) {
    // One cached path per variant, again without the size: the plain file is made for n = 1000 and
    // the one with normals for n = 700, as registered below.
    static std::string paths[2];
    std::string& path = paths[normals];
    if (!path.empty())
        return path;
    path = temp(normals ? "grid-normals.obj" : "grid.obj");
    FILE* f = std::fopen(path.c_str(), "wb");
    // Writes (n + 1) x (n + 1) vertices with j running fastest. The index formula for the faces
    // depends on this order.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            std::fprintf(f, "v %.6f %.6f %.6f\n", i * 0.5, j * 0.5, std::sin(i * 0.01) * 3.0);
    // One normal per vertex in the same order as the vertices, which is what lets a face corner
    // use one number for both.
    if (normals)
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                std::fprintf(f, "vn %.6f 0 1\n", std::cos(i * 0.01) * 0.03);
    for (int g = 0; g < (normals ? 1 : 4); ++g) {
        std::fprintf(f, "g part%d\n", g);
        // Multiplying before dividing makes the groups meet without gap or overlap when n is not a
        // multiple of four: n = 10 gives rows 0-1, 2-4, 5-6 and 7-9.
        for (int i = g * n / 4; i < (normals ? n : (g + 1) * n / 4); ++i)
            for (int j = 0; j < n; ++j) {
                // OBJ indices start at 1. With n = 1000 the cell (0, 0) has a = 1 and b = 1002,
                // the vertex one step on in i, so its quad is 1 1002 1003 2.
                const int a = i * (n + 1) + j + 1, b = a + n + 1;
                if (normals)
                    std::fprintf(f, "f %d//%d %d//%d %d//%d\nf %d//%d %d//%d %d//%d\n", a, a, b, b,
                                 b + 1, b + 1, a, a, b + 1, b + 1, a + 1, a + 1);
                else
                    std::fprintf(f, "f %d %d %d %d\n", a, b, b + 1, a + 1);
            }
    }
    std::fclose(f);
    return path;
}

// The file must already exist, which is why the write benchmark asks for the size only after its
// loop.
long fileSize(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long s = std::ftell(f);
    std::fclose(f);
    return s;
}

// Hands the new database to the caller, who has to remove it with removeDatabase; otherwise
// databases would pile up from one iteration to the next.
KvLmDatabaseId importPath(const std::string& path, KvLmBaseImportParams& params) {
    params.setFilePath(KvString::fromUtf8(path));
    return kvLmGetFactory().importFile(params).id;
}

void BM_BinaryStl(benchmark::State& state) {
    kvLmInitialize();
    const int n = int(state.range(0));
    const std::string& path = stlFile(n);
    const double triangles = 2.0 * n * n;
    KvLmStlImportParams params;
    params.setUnifyDuplicatedVertices(state.range(1) != 0);
    // A negative thread argument selects the serial reader and is clamped to a limit of 0 on the
    // next line. So -1 gives serial with limit 0, 1 gives one thread, and 0 leaves the number of
    // threads open.
    LmImport::setSerialImportReaders(state.range(2) < 0);
    LmImport::setImportThreadLimit(unsigned(std::max<int64_t>(state.range(2), 0)));
    double ratio = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        KvLmDatabaseId db = importPath(path, params);
        // Read before any model or shell is opened, so that whatever opening allocates stays out
        // of the import's figure.
        const size_t after = heapInUse();
        state.PauseTiming();
        KvLmModelPtr model = db.openObject()->getModelsIterator().current().openObject();
        KvLmShellDataPtr shell =
            model->getFirstEntity().openObject()->getGeometriesIterator().current().openAsShell();
        // Raw data: float vertices and three int32 indices per triangle.
        const double raw = shell->numVertices() * 12.0 + triangles * 12.0;
        // For n = 1000 a fully welded shell has 1001 x 1001 vertices, about 12 MB, plus 24 MB of
        // indices; with three vertices per triangle it is 72 MB plus 24 MB. The reported ratio is
        // the last iteration's.
        ratio = double(after - before) / raw;
        kvLmGetFactory().removeDatabase(db);
        state.ResumeTiming();
    }
    state.counters["triangles/s"] =
        benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["memory/raw"] = ratio;
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
    // These settings outlive the benchmark, so they go back to their defaults here. BM_ObjText
    // sets the thread limit but not the serial switch.
    LmImport::setSerialImportReaders(false);
    LmImport::setImportThreadLimit(0);
    kvLmUninitialize();
}
// Grid size, welding, threads (0: the CPUs the process may run on; -1: the serial reader).
BENCHMARK(BM_BinaryStl)
    ->Args({1000, 1, -1})
    ->Args({1000, 1, 1})
    ->Args({1000, 1, 0})
    ->Args({1000, 0, -1})
    ->Args({1000, 0, 1})
    ->Args({1000, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ObjText(benchmark::State& state) {
    kvLmInitialize();
    const std::string& path = objFile(int(state.range(0)), state.range(1) != 0);
    KvLmObjImportParams params;
    // Unlike the STL case there is no serial setting here: the argument is the limit itself, 0 or
    // 1.
    LmImport::setImportThreadLimit(unsigned(state.range(2)));
    for (auto _ : state) {
        KvLmDatabaseId db = importPath(path, params);
        state.PauseTiming();
        kvLmGetFactory().removeDatabase(db);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
    LmImport::setImportThreadLimit(0);
    kvLmUninitialize();
}
// Grid size, normals, threads (0: the CPUs the process may run on).
BENCHMARK(BM_ObjText)
    ->Args({1000, 0, 0})
    ->Args({700, 1, 1})
    ->Args({700, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// One triangle's corners, then `parts` times a line of `key` ("g" or "usemtl") with its own
/// name and one face: as many parts as faces, the case where finding a part was quadratic.
std::string objPartsFile(int parts, bool materials) {
    // Kind and count are part of the name, for example parts-g33000.obj, so each registered case
    // has its own file.
    const std::string path = temp(
        ("parts-" + std::string(materials ? "m" : "g") + std::to_string(parts) + ".obj").c_str());
    // An existing file is used as it is, even one from an earlier run if the folder persists.
    // After a change to the content written below, old files must be deleted or the name changed.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return path;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("v 0 0 0\nv 1 0 0\nv 0 1 0\n", f);
    // Every face uses the same three vertices, so only the number of parts grows from case to
    // case.
    for (int i = 0; i < parts; ++i)
        std::fprintf(f, "%s p%d\nf 1 2 3\n", materials ? "usemtl" : "g", i);
    std::fclose(f);
    return path;
}

// Imports the OBJ once an iteration (its database removed untimed), range(0) items each; ends
// the toolkit the caller started.
void timedObjImports(benchmark::State& state, const std::string& path) {
    KvLmObjImportParams params;
    for (auto _ : state) {
        KvLmDatabaseId db = importPath(path, params);
        state.PauseTiming();
        kvLmGetFactory().removeDatabase(db);
        state.ResumeTiming();
    }
    // Counting parts or materials as items gives a rate that stays level between sizes as long as
    // the time grows linearly.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    kvLmUninitialize();
}

void BM_ObjParts(benchmark::State& state) {
    kvLmInitialize();
    const std::string path = objPartsFile(int(state.range(0)), state.range(1) != 0);
    timedObjImports(state, path);
}
// Parts, materials (0: groups): each count doubled, the time should double with it.
BENCHMARK(BM_ObjParts)
    ->Args({33000, 0})
    ->Args({66000, 0})
    ->Args({132000, 0})
    ->Args({33000, 1})
    ->Args({66000, 1})
    ->Args({132000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// One triangle's corners and a material library of `materials` materials, each with its own
/// colour, then each material used by a usemtl line before one face.
std::string objMaterialsFile(int materials) {
    const std::string name = "materials-" + std::to_string(materials);
    const std::string path = temp((name + ".obj").c_str());
    // Only the .obj is looked for. It is written after the .mtl has been closed, so keep that
    // order.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return path;
    }
    FILE* mtl = std::fopen(temp((name + ".mtl").c_str()).c_str(), "wb");
    // Names are unique, but the blue value repeats every 100 materials: m0 and m100 both get 0.00.
    for (int i = 0; i < materials; ++i)
        std::fprintf(mtl, "newmtl m%d\nKd 0.5 0.25 %.2f\n", i, double(i % 100) / 100.0);
    std::fclose(mtl);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fprintf(f, "mtllib %s.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n", name.c_str());
    for (int i = 0; i < materials; ++i)
        std::fprintf(f, "usemtl m%d\nf 1 2 3\n", i);
    std::fclose(f);
    return path;
}

void BM_ObjMaterials(benchmark::State& state) {
    kvLmInitialize();
    const std::string path = objMaterialsFile(int(state.range(0)));
    timedObjImports(state, path);
}
// Materials defined by the library and used once each: each count doubled, the time should
// double with it (the larger files take the chunked read).
BENCHMARK(BM_ObjMaterials)
    ->Arg(33000)
    ->Arg(66000)
    ->Arg(132000)
    ->Arg(264000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LsfWrite(benchmark::State& state) {
    kvLmInitialize();
    KvLmStlImportParams params;
    // Imported once outside the loop, so only writing is timed. Each iteration writes to the same
    // path.
    KvLmDatabaseId db = importPath(stlFile(1000), params);
    const std::string out = temp("grid.lsf");
    for (auto _ : state)
        db.openObject()->writeFile(KvString::fromUtf8(out));
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(out));
    kvLmGetFactory().removeDatabase(db);
    kvLmUninitialize();
}
BENCHMARK(BM_LsfWrite)->Unit(benchmark::kMillisecond);

void BM_LsfRead(benchmark::State& state) {
    kvLmInitialize();
    KvLmStlImportParams params;
    KvLmDatabaseId src = importPath(stlFile(1000), params);
    // Has its own file instead of using the write benchmark's, so that it also works when run
    // alone through a filter.
    const std::string out = temp("grid-read.lsf");
    src.openObject()->writeFile(KvString::fromUtf8(out));
    kvLmGetFactory().removeDatabase(src);
    for (auto _ : state) {
        int32_t result = 0;
        KvLmDatabaseId db =
            kvLmGetFactory().readFile(KvString::fromUtf8(out), true, false, &result);
        state.PauseTiming();
        kvLmGetFactory().removeDatabase(db);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(out));
    kvLmUninitialize();
}
BENCHMARK(BM_LsfRead)->Unit(benchmark::kMillisecond);

// A view whose model list has `entries` entries (the one model, over and over): the read stays
// linear in the list.
void BM_LsfReadViewModelList(benchmark::State& state) {
    kvLmInitialize();
    const KvLmDatabaseId src = kvLmGetFactory().createDatabase();
    {
        // The inner block releases these open pointers before the database is written out.
        KvLmDatabasePtr db = src.openObject(1);
        KvLmModelId model = db->createModel(u"Model", 0, true);
        KvLmGsDevicePtr dev = db->createDevice(u"Device").openObject(1);
        KvLmGsViewId view = dev->createView(u"View", true);
        dev->addView(view);
        view.openObject(1)->addModel(model);
    }
    KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
    src.openObject()->writeStream(mem.get());
    kvLmGetFactory().removeDatabase(src);
    namespace C = LmStreamCodec;
    // The long list is made by editing the saved stream: decode it, replace one property, encode
    // it again. The model is thus added through the toolkit just once.
    std::optional<C::Stream> stream = C::decode(mem->bytes());
    for (C::Section& sec : stream->sections) {
        if (sec.tag != C::kTree)
            continue;
        std::optional<C::Node> root = C::decodeTree(sec.payload);
        C::Node* view = root->find(uint8_t(LmStore::Kind::kView));
        C::Property* models = view->prop(LmStore::kModels);
        // The serial of the one model added above; at(0) throws if the list is empty. It is then
        // repeated range(0) times.
        const uint64_t serial = C::elements<uint64_t>(*models).at(0);
        models->value = C::list(std::vector<uint64_t>(size_t(state.range(0)), serial));
        // The edit was made on the decoded tree and reaches the stream only by being encoded back
        // into the section.
        sec.payload = C::encodeTree(*root);
    }
    const std::vector<uint8_t> bytes = C::encode(*stream);
    for (auto _ : state) {
        // A new stream per iteration, so each read starts at the first byte. The buffer under it
        // outlives the loop.
        KvSmartPtr<KvFlatMemStream> in = KvFlatMemStream::createNew(bytes.data(), bytes.size());
        int32_t result = 0;
        KvLmDatabaseId db = kvLmGetFactory().readStream(in.get(), true, false, &result);
        // Without this check a quick refusal would be reported as a fast read.
        if (db.isNull())
            state.SkipWithError("the stream was refused");
        state.PauseTiming();
        kvLmGetFactory().removeDatabase(db);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    kvLmUninitialize();
}
BENCHMARK(BM_LsfReadViewModelList)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

class GridSource : public KvPointCloudDataSource {
public:
    // Points are computed on demand and never stored, so the source adds next to nothing to the
    // heap measured around the append.
    explicit GridSource(uint64_t n)
        : m_n(n) {}
    uint64_t pointCount() const override { return m_n; }
    int32_t constructionValue() const override { return 2; }
    KvSourcePointIteratorPtr createPointIterator() override {
        struct It : KvSourcePointIterator {
            uint64_t n = 0, i = 0;
            void rewindPoints() override { i = 0; }
            bool isExhausted() const override { return i >= n; }
            bool readNextPoint(KvSourcePoint& p) override {
                // Rows of 4096 points, 0.01 apart. Ten million points fill 2442 rows, with y
                // reaching 4000024.41. A float near 4,000,000 moves in steps of 0.25, so this
                // spacing needs the doubles.
                p.x = 500000.0 + double(i % 4096) * 0.01;
                p.y = 4000000.0 + double(i / 4096) * 0.01;
                p.z = 100.0 + double(i % 7);
                // The point's index becomes its colour under an opaque top byte. Ten million is
                // 0x989680, which fits the lower 24 bits, so no colour repeats.
                p.color = 0xFF000000u | uint32_t(i);
                ++i;
                return true;
            }
        };
        auto* it = new It();
        it->n = m_n;
        return KvSourcePointIteratorPtr(it);
    }

private:
    uint64_t m_n;
};

void BM_PointCloud(benchmark::State& state) {
    kvLmInitialize();
    const uint64_t n = uint64_t(state.range(0));
    double ratio = 0;
    for (auto _ : state) {
        KvLmDatabaseId db = kvLmGetFactory().createDatabase();
        KvLmEntityPtr e =
            db.openObject(1)->createModel(u"scan").openObject(1)->appendEntity(u"").openObject(1);
        // Taken once the entity exists, so the database and model are not counted as cloud memory,
        // though creating them is within the timed part.
        const size_t before = heapInUse();
        int32_t result = 0;
        e->appendPointCloud(KvPointCloudDataSourcePtr(new GridSource(n)), &result);
        const size_t after = heapInUse();
        // Ten million points at 16 bytes make 160 MB, so a ratio of 1 means no overhead over plain
        // arrays.
        ratio = double(after - before) / (double(n) * 16.0); // xyz floats + RGBA
        state.PauseTiming();
        kvLmGetFactory().removeDatabase(db);
        state.ResumeTiming();
    }
    state.counters["points/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["memory/raw"] = ratio;
    kvLmUninitialize();
}
BENCHMARK(BM_PointCloud)->Arg(10000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

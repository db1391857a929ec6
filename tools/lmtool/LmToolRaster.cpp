// lmtool raster: a scene stream with one raster image of a declared size, format and storage
// type and exactly the bytes asked for, to make bad raster input from the command line.
#include "LmToolCommands.h"

#include <LM_Orrery/LM_Orrery.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace LmTool {

namespace {

// Accepts a whole decimal number from lo to hi, both included, and writes out only on success.
// errno is cleared first because strtoll sets it on overflow but does not reset it, so an older
// error would refuse a good number.
bool number(const std::string& text, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// The fixed pattern: byte i is (i * 37 + 11) mod 256.
std::vector<uint8_t> pattern(size_t n) {
    // The conversion to uint8_t does the modulo: byte 0 is 11, byte 6 is 233, and byte 7 is 270 -
    // 256 = 14. A count of 0 gives an empty vector.
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = uint8_t(i * 37 + 11);
    return out;
}

} // namespace

int rasterCommand(const std::vector<std::string>& args, std::FILE* err) {
    if (args.size() < 2)
        return 2;
    int w = -1, h = -1;
    long long format = 0, storage = 0, bytes = 0, palette = 0;
    bool haveSize = false, haveFormat = false, haveStorage = false, haveBytes = false;
    for (size_t i = 2; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        const std::string& opt = args[i];
        // Options come in pairs here, so the missing value is reported before the option's name is
        // looked at, even for an unknown one.
        if (!hasValue) {
            std::fprintf(err, "lmtool: %s needs a value\n", opt.c_str());
            return 2;
        }
        const std::string& v = args[++i];
        bool ok = true;
        if (opt == "--size") {
            char rest = 0;
            // Zero is a legal width or height, unlike in render. The size is not compared with the
            // byte count: 4x4 with --bytes 5 is accepted, as the declared size and the data may
            // disagree.
            ok = haveSize =
                std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &rest) == 2 && w >= 0 && h >= 0;
        } else if (opt == "--format") {
            ok = haveFormat = number(v, INT32_MIN, INT32_MAX, format);
        } else if (opt == "--storage") {
            ok = haveStorage = number(v, INT32_MIN, INT32_MAX, storage);
        } else if (opt == "--bytes") {
            // The upper bound is 1073741824 bytes, which the palette shares. The palette is the
            // one optional value and stays at 0 bytes when not given.
            ok = haveBytes = number(v, 0, 1ll << 30, bytes);
        } else if (opt == "--palette") {
            ok = number(v, 0, 1ll << 30, palette);
        } else {
            std::fprintf(err, "lmtool: unknown option %s\n", opt.c_str());
            return 2;
        }
        if (!ok) {
            std::fprintf(err, "lmtool: bad value %s for %s\n", v.c_str(), opt.c_str());
            return 2;
        }
    }
    if (!haveSize || !haveFormat || !haveStorage || !haveBytes) {
        std::fprintf(err, "lmtool: raster needs --size, --format, --storage and --bytes\n");
        return 2;
    }
    KvLmFactoryId f = kvLmGetFactory();
    KvLmDatabaseId id = f.createDatabase();
    // Starts as a failure, so a database that does not open is reported below by the same code as
    // a failed write.
    int32_t rc = KvLmResult::kNullInterface;
    {
        // The block ends the life of db and the other object pointers before removeDatabase is
        // called on their database.
        KvLmDatabasePtr db = id.openObject(1);
        if (db) {
            const KvLmModelId model = db->createModel(u"Model");
            const KvLmRasterImageId image = db->createRasterImage(u"Raster");
            KvLmRasterImagePtr r = image.openObject(1);
            r->setStorageType(int32_t(storage));
            r->setPixelFormat(int32_t(format));
            r->setSize(KvGeVector2d(w, h));
            // Pixel bytes go where the storage type keeps them: index data for a palette image.
            if (storage == KvLmRasterStorage::kPaletteBased)
                r->setIndexData(pattern(size_t(bytes)));
            else
                r->setPixelData(pattern(size_t(bytes)));
            r->setPaletteData(pattern(size_t(palette)));
            KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Image").openObject(1);
            e->appendRasterImage(image, KvGePoint3d(0, 0, 0), KvGeVector3d(1, 0, 0),
                                 KvGeVector3d(0, 1, 0));
            KvLmGsDevicePtr dev = db->createDevice(u"Window_1").openObject(1);
            const KvLmGsViewId view = dev->createView(u"View_1");
            dev->addView(view);
            dev->setActive();
            view.openObject(1)->addModel(model);
            rc = db->writeFile(KvString::fromUtf8(args[1]));
        }
    }
    // Reached whether or not the write succeeded, so the database is removed in both cases before
    // rc is reported.
    f.removeDatabase(id);
    if (rc != 0) {
        std::fprintf(err, "lmtool: %s: %s (result %d)\n", args[1].c_str(),
                     kvLmGetResultCodeDescription(rc).toUtf8().c_str(), rc);
        return 1;
    }
    return 0;
}

} // namespace LmTool

// Fuzz target: the OBJ importer with its material library: the input is a library, a line
// "---" and an OBJ text (without the line, all of it is the OBJ), read as an OBJ that begins
// by naming the library; groups and materials switch the parts its faces go to.
#include "LmFuzzImport.h"

#include <filesystem>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = "/dev/shm/lmfuzz-mtl-" + std::to_string(::getpid());
    static bool made = std::filesystem::create_directories(dir) || true;
    (void)made;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const size_t cut = in.find("\n---\n");
    const std::string_view mtl =
        cut == std::string_view::npos ? std::string_view() : in.substr(0, cut);
    const std::string_view obj = cut == std::string_view::npos ? in : in.substr(cut + 5);
    if (FILE* f = std::fopen((dir + "/m.mtl").c_str(), "wb")) {
        std::fwrite(mtl.data(), 1, mtl.size(), f);
        std::fclose(f);
    }
    const std::string text = "mtllib m.mtl\n" + std::string(obj);
    KvLmObjImportParams params;
    params.setCalculateNormals(size & 1);
    lmFuzzImportAt(dir + "/in.obj", reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                   params);
    return 0;
}

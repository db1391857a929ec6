// The module's entry points and module object, reached through dlopen as the loader does.
#include <LM_Orrery/KvLmOrreryFiler.h>

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvRxSystemServices.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using CreateFn = KvRxModule* (*)(void**);
using VersionFn = int32_t (*)(int32_t*, int32_t*, int32_t*, int32_t*);

// Takes the folder of the running test binary, so the module has to sit beside the executable and
// the working directory plays no part.
std::string modulePath() {
    char self[4096] = {};
    // readlink adds no terminator, so its return value sizes the string. On failure the -1 becomes
    // length 0 and just the bare file name is left.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return (std::filesystem::path(std::string(self, n > 0 ? size_t(n) : 0)).parent_path() /
            "PointCloud2Orrery.qpx")
        .string();
}

// The names of the functions and data a shared object defines for others: its defined global
// and weak dynamic symbols, read from the file's section table.
std::set<std::string> exportedSymbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(in), {}};
    std::set<std::string> names;
    // A file that cannot be opened reads as empty and ends here with an empty set, which no
    // expected list of names matches.
    if (file.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(file.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        // The dynamic symbol table is what the loader resolves against; names kept only in the
        // ordinary symbol table are not exports.
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        // sh_link of a symbol table is the section index of its string table, and st_name is an
        // offset into that table.
        const char* strings = file.data() + sections[sections[i].sh_link].sh_offset;
        const auto* syms = reinterpret_cast<const Elf64_Sym*>(file.data() + sections[i].sh_offset);
        for (size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k) {
            const int bind = ELF64_ST_BIND(syms[k].st_info);
            // Undefined entries are the module's imports, and local ones cannot be bound from
            // outside, so both are left out.
            if (syms[k].st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK))
                names.insert(strings + syms[k].st_name);
        }
    }
    return names;
}

class PointCloud2OrreryModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test;
        // RTLD_LOCAL keeps the module's names out of later look-ups by other libraries.
        m_lib = ::dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(m_lib) << ::dlerror();
        m_create = reinterpret_cast<CreateFn>(::dlsym(m_lib, "kvrxCreateModuleObject"));
        m_version = reinterpret_cast<VersionFn>(::dlsym(m_lib, "kvrxGetAPIVersion"));
        // A fatal failure in SetUp skips the test body but still runs TearDown, which is why that
        // one checks m_lib for null.
        ASSERT_TRUE(m_create && m_version);
    }
    void TearDown() override {
        // A test that stops at an ASSERT leaves its planned allocation failures and its
        // new-handler behind; both are undone here so that the next test starts from the normal
        // state.
        KvAllocTest::reset();
        std::set_new_handler(nullptr);
        if (m_lib)
            ::dlclose(m_lib);
    }
    void* m_lib = nullptr;
    CreateFn m_create = nullptr;
    VersionFn m_version = nullptr;
};

TEST_F(PointCloud2OrreryModuleTest, ExportsOnlyTheEntryPoints) {
    // Starting from -1 shows that each number is really written: an output left alone could not
    // pass for the expected 0.
    int32_t v[4] = {-1, -1, -1, -1};
    m_version(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[0], 22);
    EXPECT_EQ(v[1], 3);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(v[3], 0);
    // Comparing whole sets fails on an extra export as well as on a missing one.
    EXPECT_EQ(exportedSymbols(modulePath()),
              (std::set<std::string>{"kvrxCreateModuleObject", "kvrxGetAPIVersion"}));
    // Whatever "operator new" the module's look-up finds, it is not the module's own.
    Dl_info info{};
    // The mangled name of operator new(unsigned long). dlsym on a handle searches the module and
    // then its dependencies, so a result is expected, and dladdr tells which file it came from.
    void* fn = ::dlsym(m_lib, "_Znwm");
    ASSERT_TRUE(fn && ::dladdr(fn, &info));
    EXPECT_NE(std::filesystem::path(info.dli_fname).filename(), "PointCloud2Orrery.qpx");
}

TEST_F(PointCloud2OrreryModuleTest, OneModuleObjectUntilUnload) {
    // A copy, because creation nulls the variable it is given once the module object has taken the
    // handle; m_lib must survive for TearDown.
    void* handle = m_lib;
    KvRxModule* first = m_create(&handle);
    ASSERT_TRUE(first);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(first->moduleHandle(), m_lib);
    // A marker value that is never dereferenced: a call that finds the object already made must
    // return it without writing here.
    void* again = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(m_create(&again), first);
    EXPECT_EQ(again, reinterpret_cast<void*>(0x1234)); // untouched
    // References never delete the object.
    first->addRef();
    // One addRef against two releases takes away one reference more than was added, and the next
    // call must still return the same object.
    first->release();
    first->release();
    EXPECT_EQ(m_create(&again), first);
    // The module's own file, whatever the length of its path.
    EXPECT_EQ(std::filesystem::canonical(kvrxNativePath(first->moduleFileName())),
              std::filesystem::canonical(modulePath()));
    // unload() ends the single object's life, so the next call creates again and takes the handle
    // as the first one did. The two addresses are not compared, since memory may be reused.
    first->unload();
    void* fresh = m_lib;
    KvRxModule* second = m_create(&fresh);
    ASSERT_TRUE(second);
    EXPECT_EQ(fresh, nullptr);
    second->unload();
}

TEST_F(PointCloud2OrreryModuleTest, FilersAndRefusedExportFiler) {
    void* handle = m_lib;
    KvRxModule* module = m_create(&handle);
    ASSERT_TRUE(module);
    KvSmartPtr<KvLmOrreryFilerModule> filers(static_cast<const KvRxObject*>(module));
    ASSERT_TRUE(filers);
    KvLmOrreryFilerPtr a = filers->createFiler(), b = filers->createFiler();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    // The smart pointer is the sole owner: createFiler() leaves no reference of its own behind.
    EXPECT_EQ(a.numRefs(), 1);
    EXPECT_NE(a->filerProperties().get(), b->filerProperties().get());
    try {
        filers->createExportFiler();
        FAIL() << "no error";
    } catch (const KvError& e) {
        EXPECT_STREQ(e.what(), "Not implemented");
    }
    // Everything obtained from the module is released before unload(); left to the end of the
    // scope, these pointers would be released after it.
    a = nullptr;
    b = nullptr;
    filers = nullptr;
    module->unload();
}

TEST(PointCloud2OrreryModuleFileTest, NoLimitOnTheModulePath) {
    // A copy of the module in a folder whose path is far longer than 260 characters.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kestrel-pc-long-" + std::to_string(::getpid()));
    // Kept before the loop extends dir, so that the clean-up removes the whole tree and not just
    // the innermost folder.
    const std::filesystem::path root = dir;
    // Six names of 60 characters with their separators add 6 * 61 = 366 characters, so the length
    // check below holds whatever the temporary folder is.
    for (int i = 0; i < 6; ++i)
        dir /= std::string(60, char('a' + i));
    std::filesystem::create_directories(dir);
    const std::filesystem::path copy = dir / "PointCloud2Orrery.qpx";
    std::filesystem::copy_file(modulePath(), copy);
    ASSERT_GT(copy.string().size(), 360u);
    void* lib = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib) << ::dlerror();
    auto create = reinterpret_cast<CreateFn>(::dlsym(lib, "kvrxCreateModuleObject"));
    void* handle = lib;
    KvRxModule* module = create(&handle);
    ASSERT_TRUE(module);
    // Compared as plain text with the path given to dlopen, so a shortened name cannot pass.
    EXPECT_EQ(kvrxNativePath(module->moduleFileName()), copy.string());
    module->unload();
    ::dlclose(lib);
    std::filesystem::remove_all(root);
}

// A new-handler takes no arguments, so the count has to live outside the function.
int s_handlerCalls = 0;
void countingHandler() {
    ++s_handlerCalls;
}

TEST_F(PointCloud2OrreryModuleTest, AllocationFailure) {
    // Without a new-handler: null, no module state, the handle variable untouched.
    void* handle = m_lib;
    // Fails just the next allocation, which falls inside the create call.
    KvAllocTest::failNextAllocations(1);
    EXPECT_EQ(m_create(&handle), nullptr);
    // The handle still belongs to the caller after a failure, and the same variable serves the
    // second attempt below.
    EXPECT_EQ(handle, m_lib);
    // With a new-handler: the standard loop calls it and tries again.
    KvAllocTest::reset();
    s_handlerCalls = 0;
    std::set_new_handler(countingHandler);
    // The first try fails, the handler runs and returns, and the second try succeeds because one
    // failure was planned: hence exactly one call.
    KvAllocTest::failNextAllocations(1);
    KvRxModule* module = m_create(&handle);
    ASSERT_TRUE(module);
    EXPECT_EQ(s_handlerCalls, 1);
    EXPECT_EQ(handle, nullptr);
    // With the handler still set, the failure planned below would be retried successfully and
    // createFiler() would not throw.
    std::set_new_handler(nullptr);
    // A filer that cannot be made is an exception, never an empty success.
    KvSmartPtr<KvLmOrreryFilerModule> filers(static_cast<const KvRxObject*>(module));
    KvAllocTest::failNextAllocations(1);
    EXPECT_THROW(filers->createFiler(), std::bad_alloc);
    KvAllocTest::reset();
    filers = nullptr;
    module->unload();
}

} // namespace

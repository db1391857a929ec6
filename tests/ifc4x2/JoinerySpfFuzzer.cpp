// libFuzzer target of the physical-file lexer and the whole reader (both passes, field transfer
// of every entity class, inverse attributes) on arbitrary bytes; plain builds replay
// tests/data/fuzz/SpfFuzz. The first byte chooses: even, the reader into a fresh model; odd,
// the lexer alone. A report is the only outcome allowed; what reads writes and reads back the
// same.
#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/InstanceFactory.h>
#include <sdai/KvExpSchemaModule.h>
#include <sdai/KvSpfReader.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

KvRxModulePtr g_module;
KvSmartPtr<KvDAI::Schema> g_schema;
KvSmartPtr<KvDAI::InstanceFactory> g_factory;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_module = kvrxDynamicLinker()->loadModule(KvString(u"Joinery"));
    auto* module = dynamic_cast<KvExpSchemaModule*>(g_module.get());
    if (!module)
        std::abort();
    KvRxObjectPtr schema = module->getSchemaDef();
    g_schema = KvDAI::Schema::cast(schema.get());
    KvRxObjectPtr factory = module->getInstanceFactory();
    g_factory.attach(
        static_cast<KvDAI::InstanceFactory*>(factory->queryX(KvDAI::InstanceFactory::desc())));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        KvDAI::KvSpfReader::countTokens(file);
        return 0;
    }
    KvSmartPtr<KvDAI::Model> model = KvDAI::Model::createObject(g_schema, KvDAI::kSdaiReadWrite);
    KvDAI::KvSpfReadResult result;
    KvDAI::KvSpfReader(g_factory.get()).read(file, *model, result);
    if (result.errors == 0) {
        // What read without an error writes and reads back the same.
        std::string out;
        std::vector<KvDAI::KvSpfProblem> problems;
        KvDAI::KvSpfWriter().write(*model, out, problems);
        KvSmartPtr<KvDAI::Model> again =
            KvDAI::Model::createObject(g_schema, KvDAI::kSdaiReadWrite);
        KvDAI::KvSpfReadResult second;
        KvDAI::KvSpfReader(g_factory.get()).read(out, *again, second);
        std::string out2;
        KvDAI::KvSpfWriter().write(*again, out2, problems);
        if (out2 != out)
            std::abort();
    }
    return 0;
}

// ifctool valuetypes: the module's runtime value types, asked for one by one, in the order the
// module's unload removes them.
#include "IfcToolCommand.h"
#include "IfcToolSession.h"

#include <BK_Root/KvRxEnumType.h>
#include <KvIfc4x2/KvIfc4x2Module.h>
#include <KvIfc4x2/KvIfc4x2ValueTypes.h>

#include <cstdio>
#include <string>
#include <vector>

namespace IfcTool {

namespace {

/// "<name> <size> <tag count> <first tag> <last tag>", "-" for the tags of a type without any.
std::vector<std::string> valueTypeLines() {
    std::vector<std::string> lines;
    for (const KvIfc4x2::ValueTypeRow& row : KvIfc4x2::kValueTypes) {
        const KvRxValueType& type = row.value();
        const IKvRxEnumeration* tags = type.enumeration();
        const uint32_t count = tags ? tags->count() : 0;
        lines.push_back(type.name().toUtf8() + " " + std::to_string(type.size()) + " " +
                        std::to_string(count) + " " +
                        (count ? tags->getAt(0).name().toUtf8() : "-") + " " +
                        (count ? tags->getAt(count - 1).name().toUtf8() : "-"));
    }
    return lines;
}

} // namespace

int ifctoolValueTypes(const std::vector<std::string>& arguments, Session& session) {
    const bool check = arguments.size() == 1 && arguments[0] == "--check";
    if (!arguments.empty() && !check) {
        Session::error("usage: ifctool valuetypes [--check]");
        return kUsage;
    }
    auto* module = dynamic_cast<KvIfc4x2::KvIfc4x2Module*>(session.module());
    if (!module) {
        Session::error("the loaded module is not the IFC4X2 schema module");
        return kFailure;
    }
    const std::vector<std::string> lines = valueTypeLines();
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    if (!check)
        return kSuccess;
    // The module's unload removes every value type; after the next start each is built afresh.
    module->uninitApp();
    module->initApp();
    const std::vector<std::string> again = valueTypeLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i >= again.size() || again[i] != lines[i]) {
            Session::error("after unloading and loading again, line " + std::to_string(i + 1) +
                           " reads \"" + (i < again.size() ? again[i] : std::string()) +
                           "\" instead of \"" + lines[i] + "\"");
            return kFailure;
        }
    }
    return again.size() == lines.size() ? kSuccess : kFailure;
}

} // namespace IfcTool

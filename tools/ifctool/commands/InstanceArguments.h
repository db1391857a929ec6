// What the attribute subcommands share: an instance of a file by its number, attribute ids, the
// --id option and the writing of the changed model.
#pragma once

#include "IfcToolCommand.h"
#include "IfcToolSession.h"

#include <sdai/ApplicationInstance.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfFilers.h>
#include <sdai/KvSpfReader.h>
#include <sdai/Model.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace IfcTool {

// The instance numbered `text` ("42" or "#42"), or null.
inline KvDAI::ApplicationInstance* instanceNumbered(const KvDAI::Model& model, std::string text) {
    if (!text.empty() && text[0] == '#')
        text.erase(0, 1);
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return nullptr;
    for (const KvDAIObjectId& id : model.entityInstances())
        if (id.stub() && id.stub()->instanceNumber() == number)
            return id.stub()->object();
    return nullptr;
}

// Reads `file` (its problems reported) and finds the instance numbered `number`; null with a
// message when there is none.
inline KvDAI::ApplicationInstance* readInstance(Session& session, const std::string& file,
                                                const std::string& number,
                                                KvSmartPtr<KvDAI::Model>& model) {
    KvDAI::KvSpfReadResult result;
    session.readFile(file, model, result);
    for (const KvDAI::KvSpfProblem& p : result.problems)
        Session::error(Session::problemText(p));
    KvDAI::ApplicationInstance* instance = instanceNumbered(*model, number);
    if (!instance)
        Session::error("no instance " + number + " in " + file);
    return instance;
}

// Writes `model` to `out` (its problems reported): kSuccess when it was written.
inline int writeModel(const KvDAI::Model& model, const std::string& out) {
    std::vector<KvDAI::KvSpfProblem> problems;
    const bool written = KvDAI::KvSpfWriter().writeFile(model, out, problems);
    for (const KvDAI::KvSpfProblem& p : problems)
        Session::error(Session::problemText(p));
    return written ? kSuccess : kFailure;
}

inline bool parseId(const std::string& text, int32_t& id) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

struct Arguments {
    std::vector<std::string> words;
    bool byId = false;
};
inline Arguments split(const std::vector<std::string>& arguments, bool& unknownOption) {
    Arguments out;
    unknownOption = false;
    for (const std::string& a : arguments)
        if (a == "--id")
            out.byId = true;
        else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
            unknownOption = true;
        else
            out.words.push_back(a);
    return out;
}

} // namespace IfcTool

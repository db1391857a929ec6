// What the attribute subcommands share: an instance of a file by its number, attribute ids, the
// --id option, the simple parameters a value is given in and the writing of the changed model.
#pragma once

#include "IfcToolCommand.h"
#include "IfcToolSession.h"

#include <sdai/ApplicationInstance.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfFilers.h>
#include <sdai/KvSpfReader.h>
#include <sdai/Model.h>
#include <sdai/ValueTypes.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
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

// Writes `model`, read by the session's last read, to `out` (its problems reported, the last
// line saying what was lost): kSuccess, kLosses or kFailure (nothing written).
inline int writeModel(const Session& session, const KvDAI::Model& model, const std::string& out) {
    return session.writeFile(model, out);
}

inline bool parseId(const std::string& text, int32_t& id) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The parameters of the simple kinds, "$" for unset: each gives its value, or false with a
// message when the text is no parameter of that kind.

// A text 'text' decoded into its bytes ("\xFF" when unset).
inline bool parseText(const std::string& text, std::string& decoded, std::string& message) {
    decoded = "\xFF";
    if (text == "$")
        return true;
    std::string warning;
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'' ||
        !KvDAI::KvSpfText::decodeString(std::string_view(text).substr(1, text.size() - 2), decoded,
                                        message, warning)) {
        message = message.empty() ? "a text is written 'text'" : message;
        return false;
    }
    return true;
}

// A REAL (NaN when unset).
inline bool parseReal(const std::string& text, KvRxValue& value, std::string& message) {
    const bool unset = text == "$";
    double real = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), real);
    if (!unset && (ec != std::errc() || end != text.data() + text.size() || text.empty())) {
        message = "not a REAL: " + text;
        return false;
    }
    value = KvRxValue(unset ? std::nan("") : real);
    return true;
}

// An INTEGER of 64 bits (the empty value when unset, which unsets the attribute).
inline bool parseInteger(const std::string& text, KvRxValue& value, std::string& message) {
    if (text == "$") {
        value = KvRxValue();
        return true;
    }
    int64_t integer = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), integer);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        message = ec == std::errc::result_out_of_range ? "INTEGER outside 64 bits: " + text
                                                       : "not an INTEGER: " + text;
        return false;
    }
    value = KvRxValue(integer);
    return true;
}

// A LOGICAL (.F., .T. or .U.) when `logical`, else a BOOLEAN (.F. or .T.).
inline bool parseTruth(const std::string& text, bool logical, KvRxValue& value,
                       std::string& message) {
    using KvDAI::Boolean;
    using KvDAI::Logical;
    int32_t state = text == "$" ? (logical ? Logical::kUnset : Boolean::kUnset) : -1;
    if (text == ".F.")
        state = 0;
    else if (text == ".T.")
        state = 1;
    else if (text == ".U." && logical)
        state = 2;
    if (state < 0) {
        message = std::string("not a ") + (logical ? "LOGICAL: " : "BOOLEAN: ") + text;
        return false;
    }
    value = logical ? KvRxValue(Logical(state)) : KvRxValue(Boolean(state));
    return true;
}

// A reference #N to an instance of `model` (the null id when unset).
inline bool parseReference(const std::string& text, const KvDAI::Model& model, KvRxValue& value,
                           std::string& message) {
    if (text == "$") {
        value = KvRxValue(KvDAIObjectId());
        return true;
    }
    const KvDAI::ApplicationInstance* target =
        text.starts_with("#") && text.size() > 1 ? instanceNumbered(model, text) : nullptr;
    if (!target) {
        message = "no instance " + text;
        return false;
    }
    value = KvRxValue(target->ownObjectId());
    return true;
}

struct Arguments {
    std::vector<std::string> words;
    bool byId = false;
};
// A command line that takes any number of words from some count on.
inline constexpr size_t kAnyNumber = std::numeric_limits<size_t>::max();

// The words and --id option of a command line; false (the usage reported) for an unknown option
// or fewer than `fewest` or more than `most` words.
inline bool split(const std::vector<std::string>& arguments, size_t fewest, size_t most,
                  const char* usage, Arguments& out) {
    bool unknownOption = false;
    for (const std::string& a : arguments)
        if (a == "--id")
            out.byId = true;
        else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
            unknownOption = true;
        else
            out.words.push_back(a);
    if (!unknownOption && out.words.size() >= fewest && out.words.size() <= most)
        return true;
    Session::error(std::string("usage: ifctool ") + usage);
    return false;
}

} // namespace IfcTool

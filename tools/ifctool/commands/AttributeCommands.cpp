// ifctool get and put: one instance of a physical file read and written late-bound, by attribute
// name or by KvIfcAttribute id; values in the parameter form of ISO 10303-21.
#include "IfcToolCommand.h"
#include "IfcToolSession.h"
#include "commands/InstanceArguments.h"
#include "commands/ParameterText.h"

#include <Trestle/KvIfcEntity.h>
#include <sdai/Aggr.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/DaiException.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfFilers.h>
#include <sdai/KvSpfReader.h>
#include <sdai/Model.h>
#include <sdai/ValueTypes.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace IfcTool {

namespace {

using namespace KvDAI;

// Reads and changes single attributes of one instance, with the type of the stored value steering
// the work. Both commands load the file through readInstance, turn the user's word into a key with
// attributeKey and fetch the value with readAttribute. The get command prints each value as a
// parameter. The put command uses the current value only as a pattern for parseValue, stores the
// result and then writes the whole model, so a failure before that last step leaves the output
// file untouched. The type test here compares descriptor addresses, so it matches the exact type
// only.
template <class T>
bool is(const KvRxValue& v) {
    return &v.type() == &KvRxValueType::Desc<T>::value();
}

// The module's key of `word` (an attribute name in any letter case, or an id with --id) and
// whether it is BINARY; false (reported) for a name the instance's entity does not have.
bool attributeKey(const ApplicationInstance& instance, const std::string& word, bool byId,
                  std::string& key, bool& binary) {
    key = word;
    binary = false;
    // An id needs no lookup by name; the word passes through and readAttribute turns it into a
    // number.
    if (byId)
        return true;
    const Attribute* attribute = attributeNamed(instance, word, key);
    binary = isBinary(attribute);
    return attribute != nullptr;
}

KvRxValue readAttribute(ApplicationInstance& instance, const std::string& attribute, bool byId) {
    if (!byId)
        return instance.getAttr(attribute.c_str());
    int32_t id = 0;
    // The result is not looked at because both commands have already refused a word that is no id.
    parseId(attribute, id);
    auto* entity = dynamic_cast<KvIfc::KvIfcEntity*>(&instance);
    // An instance of another class gives an empty value, which get prints as "-" and put refuses.
    return entity ? entity->getAttr(KvIfc::KvIfcAttribute(id)) : KvRxValue();
}

// The members of an INTEGER list "(a,b,...)" (rows "((a,b),(c))" where `rows`), each of 64
// bits; false with a message for another text.
bool parseIntegerList(const std::string& text, bool rows, KvRxValue& value, std::string& message) {
    // One cursor runs over the text, shared by both helpers below; each step leaves it just after
    // what was accepted.
    const char* p = text.data();
    const char* const end = p + text.size();
    auto blanks = [&] {
        while (p < end && *p == ' ')
            ++p;
    };
    auto list = [&](KvArray<int64_t>& out) {
        blanks();
        if (p >= end || *p != '(')
            return false;
        ++p;
        blanks();
        // "()" is accepted as a list without members; after a comma, though, a number must follow.
        if (p < end && *p == ')') {
            ++p;
            return true;
        }
        for (;;) {
            blanks();
            int64_t member = 0;
            // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over:
            // "(+5, 7)" gives 5 and 7.
            const auto [next, ec] = std::from_chars(p + (p < end && *p == '+'), end, member);
            if (ec != std::errc()) {
                // Only the start of the message is set here; the full text is added at the end of
                // the function.
                message = ec == std::errc::result_out_of_range ? "INTEGER outside 64 bits in "
                                                               : "not a list of INTEGERs: ";
                return false;
            }
            out.append(member);
            p = next;
            blanks();
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            if (p < end && *p == ')') {
                ++p;
                return true;
            }
            return false;
        }
    };
    bool done = false;
    if (!rows) {
        KvArray<int64_t> members;
        done = list(members);
        value = KvRxValue(KvRxValueType::Desc<KvArray<int64_t>>::value(), &members);
    } else {
        KvArray<KvArray<int64_t>> all;
        blanks();
        // For "((1,2),(3))" the outer parenthesis is checked here and stepped over by the loop's
        // start; each pass then reads one row, giving {1,2} and {3}, until the closing parenthesis
        // ends the loop.
        done = p < end && *p == '(';
        for (++p; done;) {
            KvArray<int64_t> row;
            if (!(done = list(row)))
                break;
            all.append(row);
            blanks();
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            done = p < end && *p == ')';
            ++p;
            break;
        }
        value = KvRxValue(KvRxValueType::Desc<KvArray<KvArray<int64_t>>>::value(), &all);
    }
    blanks();
    // The whole text must be used up: "(1,2)x" parses as a list but stops before the x and is
    // refused.
    if (done && p == end)
        return true;
    // A more exact message from a member, such as one out of range, is kept.
    if (message.empty())
        message = "not a list of INTEGERs: ";
    message += text;
    return false;
}

// The value of `text` (a parameter of a simple kind) as a value of the type `like` has; false
// with a message when the text is no parameter of that kind.
bool parseValue(const std::string& text, const KvRxValue& like, bool binary, const Model& model,
                KvRxValue& value, std::string& message) {
    const bool unset = text == "$";
    if (is<const char*>(like) || is<KvAnsiString>(like)) {
        if (unset) {
            // The one-character string "\xFF" stands for an unset string, which keeps it apart
            // from an empty one.
            value = KvRxValue(KvAnsiString("\xFF"));
            return true;
        }
        if (binary) {
            std::string checked;
            // At least one digit is needed between the quotes, so "" alone is refused.
            const bool quoted = text.size() > 2 && text.front() == '"' && text.back() == '"';
            const std::string digits = quoted ? text.substr(1, text.size() - 2) : std::string();
            // The call serves only as a check of the digits; its output is dropped and the bare
            // digits, such as 0A1, become the value.
            if (!quoted || !appendBinary(checked, digits.c_str())) {
                message = "a BINARY is written \"0A1\": a digit 0-3, then hex digits 0-9 A-F";
                return false;
            }
            value = KvRxValue(KvAnsiString(digits.c_str()));
            return true;
        }
        std::string decoded;
        if (!parseText(text, decoded, message))
            return false;
        // The length is passed along, so the decoded text need not end at its first zero byte.
        value = KvRxValue(KvAnsiString(decoded.c_str(), decoded.size()));
        return true;
    }
    if (is<double>(like))
        return parseReal(text, value, message);
    if (is<int32_t>(like) || is<int64_t>(like))
        return parseInteger(text, value, message);
    if (is<List<int64_t>*>(like) || is<Set<int64_t>*>(like))
        return parseIntegerList(text, false, value, message);
    if (is<List2d<List<int64_t>>*>(like))
        return parseIntegerList(text, true, value, message);
    if (is<Boolean>(like) || is<Logical>(like))
        return parseTruth(text, is<Logical>(like), value, message);
    if (is<KvDAIObjectId>(like))
        return parseReference(text, model, value, message);
    if (like.type().enumeration()) {
        if (unset) {
            // Unset is the index one past the last item: 3 for an enumeration of three items,
            // numbered 0 to 2.
            value = KvRxValue(int32_t(like.type().enumeration()->count()));
            return true;
        }
        if (text.size() <= 2 || text.front() != '.' || text.back() != '.') {
            message = "an enumeration item is written .ITEM.";
            return false;
        }
        // The item goes on by name without its dots, .ITEM. as ITEM; whether the enumeration has
        // it is not checked here.
        value = KvRxValue(KvAnsiString(text.substr(1, text.size() - 2).c_str()));
        return true;
    }
    message = "values of type " + like.type().name().toUtf8() + " cannot be given here";
    return false;
}

} // namespace

int ifctoolGet(const std::vector<std::string>& arguments, Session& session) {
    Arguments a;
    if (!split(arguments, 3, kAnyNumber, "get FILE N ATTR... [--id]", a))
        return kUsage;
    KvSmartPtr<Model> model;
    ApplicationInstance* instance = readInstance(session, a.words[0], a.words[1], model);
    if (!instance)
        return kFailure;
    // Nothing below changes the instance, so the model is switched to read-only once it is loaded.
    model->setMode(kSdaiReadOnly);
    int code = kSuccess;
    // The words from the third on are attributes. One that fails is reported and skipped, and the
    // rest are still printed, but the exit code stays kFailure.
    for (size_t i = 2; i < a.words.size(); ++i) {
        const std::string& attribute = a.words[i];
        int32_t id = 0;
        if (a.byId && !parseId(attribute, id)) {
            Session::error("not an attribute id: " + attribute);
            code = kFailure;
            continue;
        }
        std::string key;
        bool binary = false;
        if (!attributeKey(*instance, attribute, a.byId, key, binary)) {
            code = kFailure;
            continue;
        }
        try {
            const KvRxValue value = readAttribute(*instance, key, a.byId);
            std::string text;
            // "-" stands for an empty value and "?" for one that has no parameter form; neither
            // changes the exit code.
            if (value.isEmpty())
                text = "-";
            else if (!appendParameter(text, value, binary))
                text = "?";
            std::printf("%s\t%s\t%s\n", attribute.c_str(), value.type().name().toUtf8().c_str(),
                        text.c_str());
        } catch (const std::bad_alloc&) {
            throw; // told by the program as a whole
        } catch (const std::exception& e) {
            Session::error(attribute + ": " + e.what());
            code = kFailure;
        }
    }
    return code;
}

int ifctoolPut(const std::vector<std::string>& arguments, Session& session) {
    Arguments a;
    if (!split(arguments, 5, 5, "put IN OUT N ATTR VALUE [--id]", a))
        return kUsage;
    const std::string &in = a.words[0], &out = a.words[1], &attribute = a.words[3];
    KvSmartPtr<Model> model;
    ApplicationInstance* instance = readInstance(session, in, a.words[2], model);
    if (!instance)
        return kFailure;
    // The id is checked before anything is read from the instance, and the number is used again
    // for the store below.
    int32_t id = 0;
    if (a.byId && !parseId(attribute, id)) {
        Session::error("not an attribute id: " + attribute);
        return kFailure;
    }
    std::string key;
    bool binary = false;
    if (!attributeKey(*instance, attribute, a.byId, key, binary))
        return kFailure;
    try {
        // The current value is needed for its type: a double makes the new text parse as a REAL, a
        // string as quoted text.
        const KvRxValue current = readAttribute(*instance, key, a.byId);
        if (current.isEmpty()) {
            Session::error(attribute + ": no attribute of that name or id on #" + a.words[2]);
            return kFailure;
        }
        KvRxValue value;
        std::string message;
        if (!parseValue(a.words[4], current, binary, *model, value, message)) {
            Session::error(attribute + ": " + message + "; " + out + " not written");
            return kFailure;
        }
        // The reference cast can't fail here: with an id, a value that is not empty came from a
        // KvIfcEntity.
        const bool stored = a.byId ? dynamic_cast<KvIfc::KvIfcEntity&>(*instance).putAttr(
                                         KvIfc::KvIfcAttribute(id), value)
                                   : instance->putAttr(key.c_str(), value);
        // Text that parses can still be turned down by the instance, and then no file is written.
        if (!stored) {
            Session::error(attribute + ": the value " + a.words[4] + " was refused; " + out +
                           " not written");
            return kFailure;
        }
    } catch (const std::bad_alloc&) {
        throw; // told by the program as a whole
    } catch (const std::exception& e) {
        Session::error(attribute + ": " + e.what() + "; " + out + " not written");
        return kFailure;
    }
    // Reached only after the new value is stored; the exit code is that of the write.
    return writeModel(session, *model, out);
}

} // namespace IfcTool

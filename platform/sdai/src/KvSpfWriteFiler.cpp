// The writing filer: one record's parameters into a byte buffer.
#include <sdai/KvSpfFilers.h>

#include <sdai/KvDbStub.h>
#include <sdai/KvSpfAggregates.h>
#include <sdai/Select.h>

#include <cmath>
#include <cstring>
#include <type_traits>

namespace KvDAI {

namespace {

// The item of a BOOLEAN, or of a LOGICAL where `logical`: ".F.", ".T.", ".U." (a LOGICAL's);
// null for unset and for any other value.
const char* truthItem(int32_t value, bool logical) {
    if (value == Logical::kFalse)
        return ".F.";
    if (value == Logical::kTrue)
        return ".T.";
    if (logical && value == Logical::kUnknown)
        return ".U.";
    return nullptr;
}

void appendNumber(std::string& out, int64_t value) {
    KvSpfText::appendInteger(out, value);
}

// A single 0xFF byte marks a string as unset. An empty string does not match, so the string
// writers treat it as a value and not as $.
bool isUnsetText(const KvAnsiString& text) {
    return text.length() == 1 && text.c_str()[0] == '\xFF';
}

bool isBinaryText(const KvAnsiString& text) {
    return KvSpfText::isBinaryText(text.view());
}

} // namespace

// Text is appended straight to the caller's buffer, which must outlive the filer. The sink may be
// null; losses then go unreported.
KvSpfWriteFiler::KvSpfWriteFiler(std::string& out, KvSpfSink* sink)
    : m_out(out)
    , m_sink(sink) {}
KvSpfWriteFiler::~KvSpfWriteFiler() = default;

// Reports a lost value under the current m_attribute, with -1 as there is no file offset when
// writing. KvSpfWriter later uses that number to name the attribute and check it against the
// schema's rules, so it must be in step with the parameters.
void KvSpfWriteFiler::warn(const std::string& message) {
    if (m_sink)
        m_sink->lost(-1, m_attribute, message);
}
void KvSpfWriteFiler::diagnostic(const char* message) {
    warn(message);
}

void KvSpfWriteFiler::wrReference(const KvDAIObjectId& id, bool notFirst) {
    separator(notFirst);
    wrPrimitive(id);
}

void KvSpfWriteFiler::wrKvAnsiString(const KvAnsiString& text, bool, bool notFirst) {
    separator(notFirst);
    wrPrimitive(text);
}

void KvSpfWriteFiler::wrBinary(const KvAnsiString& text, bool, bool notFirst) {
    separator(notFirst);
    if (isUnsetText(text)) {
        m_out += '$';
        return;
    }
    // The text is checked before the opening quote goes out, so a refused value leaves nothing to
    // take back.
    if (!isBinaryText(text)) {
        warn("binary value that is not hex text written as $");
        m_out += '$';
        return;
    }
    m_out += '"';
    m_out += text.str();
    m_out += '"';
}

void KvSpfWriteFiler::wrDouble(double value, bool, bool notFirst) {
    separator(notFirst);
    wrPrimitive(value);
}

void KvSpfWriteFiler::wrInt(int value, bool, bool notFirst) {
    separator(notFirst);
    appendNumber(m_out, value);
}

void KvSpfWriteFiler::wrInteger(const Integer& value, bool, bool notFirst) {
    separator(notFirst);
    if (value.isSet())
        appendNumber(m_out, value.value());
    else
        m_out += '$';
}

// A BOOLEAN, or a LOGICAL where `logical`: .F., .T., .U. (a LOGICAL's), $ for unset and, with a
// warning, for any other value.
void KvSpfWriteFiler::writeTruth(int32_t value, bool logical) {
    if (const char* item = truthItem(value, logical)) {
        m_out += item;
        return;
    }
    // Unset is an ordinary $, without a warning. Which constant means unset depends on the type,
    // hence the choice by `logical`.
    if (value != (logical ? Logical::kUnset : Boolean::kUnset))
        warn((logical ? "LOGICAL value " : "BOOLEAN value ") + std::to_string(value) +
             " written as $");
    m_out += '$';
}

void KvSpfWriteFiler::wrBoolean(const Boolean& value, bool, bool notFirst) {
    separator(notFirst);
    writeTruth(value.value(), false);
}

void KvSpfWriteFiler::wrLogical(Logical& value, bool, bool notFirst) {
    separator(notFirst);
    writeTruth(value.value(), true);
}

void KvSpfWriteFiler::wrSelect(const Select& value, bool, bool notFirst) {
    separator(notFirst);
    wrPrimitive(value);
}

void KvSpfWriteFiler::wrEnumerationStr(const KvAnsiString& text, bool, bool notFirst) {
    separator(notFirst);
    // An empty name stands for an unset enumeration; any other text goes between the dots as it
    // is.
    if (text.isEmpty()) {
        m_out += '$';
        return;
    }
    m_out += '.';
    m_out += text.str();
    m_out += '.';
}

void KvSpfWriteFiler::wrLimitedString(const char* buffer, int width, bool, bool notFirst) {
    separator(notFirst);
    // The buffer need not end in a null: with width 4, the bytes ABCD give n = 4 and nothing
    // beyond them is read. A null buffer is written as $, while one that starts with a null byte
    // is an empty string.
    const size_t n = buffer ? ::strnlen(buffer, size_t(width)) : 0;
    if (!buffer || (n == 1 && buffer[0] == '\xFF')) {
        m_out += '$';
        return;
    }
    KvSpfText::appendString(m_out, std::string_view(buffer, n));
}

void KvSpfWriteFiler::wrDerive(bool notFirst) {
    separator(notFirst);
    m_out += '*';
}

// Follows the nesting of what passes through here, so that only a comma between the record's own
// parameters moves m_attribute on. For "(1,2),5" the first comma is at depth 1 and is ignored; the
// second is at depth 0 and counts. Text appended directly to m_out, such as a string with commas
// or brackets in it, does not disturb the count.
void KvSpfWriteFiler::wrChar(char c) {
    m_out += c;
    if (c == '(')
        ++m_depth;
    else if (c == ')')
        --m_depth;
    else if (c == ',' && m_depth == 0)
        ++m_attribute;
}

// The members through this class's own bodies, without a virtual call each.
template <class T>
void KvSpfWriteFiler::writePlainList(const T* values, int32_t count) {
    // Brackets and commas go to m_out directly, not through wrChar. Both brackets bypass it, so
    // m_depth stays balanced and the list's commas are not taken for parameter separators.
    m_out += '(';
    spf_detail::writeFormed(this, values, count, [this](const T& value, bool first) {
        if (!first)
            m_out += ',';
        // The qualified name is what makes this a direct call; a plain wrPrimitive(value) would be
        // dispatched virtually for each member.
        KvSpfWriteFiler::wrPrimitive(value);
    });
    m_out += ')';
}

void KvSpfWriteFiler::wrPlainList(const int* values, int32_t count) {
    writePlainList(values, count);
}
void KvSpfWriteFiler::wrPlainList(const int64_t* values, int32_t count) {
    writePlainList(values, count);
}
void KvSpfWriteFiler::wrPlainList(const double* values, int32_t count) {
    writePlainList(values, count);
}
void KvSpfWriteFiler::wrPlainList(const KvDAIObjectId* values, int32_t count) {
    writePlainList(values, count);
}

void KvSpfWriteFiler::wrPrimitive(const int& value) {
    appendNumber(m_out, value);
}

void KvSpfWriteFiler::wrPrimitive(const int64_t& value) {
    appendNumber(m_out, value);
}

void KvSpfWriteFiler::wrPrimitive(const double& value) {
    if (KvSpfText::appendReal(m_out, value))
        return;
    // Only an infinite value is reported as lost; any other value that appendReal refuses becomes
    // $ silently.
    if (std::isinf(value))
        warn("infinite REAL written as $");
    m_out += '$';
}

void KvSpfWriteFiler::wrPrimitive(const KvDAIObjectId& value) {
    // Null is tested first because the branches below go through value.stub(). An erased reference
    // still has its stub, which supplies the number for the warning.
    if (value.isNull()) {
        m_out += '$';
        return;
    }
    if (value.isErased()) {
        // The instance went from the model (a record a partial read could not take): the
        // reference is lost.
        warn("reference to #" + std::to_string(value.stub()->instanceNumber()) +
             ", an instance no longer in the model, written as $");
        m_out += '$';
        return;
    }
    m_out += '#';
    appendNumber(m_out, value.stub()->instanceNumber());
}

void KvSpfWriteFiler::wrPrimitive(const KvAnsiString& value) {
    if (isUnsetText(value)) {
        m_out += '$';
        return;
    }
    KvSpfText::appendString(m_out, value.view());
}

// Writes an instance reference bare, as #12, and any other alternative as its type name around the
// value, as IFCLABEL('x'). The name and bracket go out before the value is known to have a form,
// so a failure is undone at the end by cutting the buffer back to `mark`.
void KvSpfWriteFiler::wrPrimitive(const Select& value) {
    if (!value.exists()) {
        m_out += '$';
        return;
    }
    if (value.valueKind() == kSelectHandle) {
        wrPrimitive(value.getHandle());
        return;
    }
    const KvAnsiString& type = value.underlyingTypeName();
    if (type.isEmpty()) {
        warn("select value without an alternative written as $");
        m_out += '$';
        return;
    }
    const size_t mark = m_out.size();
    // Only ASCII letters are raised, whatever the locale, and the length stays that of the type
    // name.
    for (const char c : type.view())
        m_out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    // This view points into m_out and may dangle once the buffer grows, so the comparison is made
    // before the next append.
    const std::string_view name(m_out.data() + mark, m_out.size() - mark);
    const bool binary = name == "IFCBINARY";
    m_out += '(';
    bool written = true;
    switch (value.valueKind()) {
    case kSelectInt32:
        appendNumber(m_out, value.value().i);
        break;
    case kSelectDouble:
        written = KvSpfText::appendReal(m_out, value.value().d);
        break;
    case kSelectBoolean:
    case kSelectLogical: {
        const bool logical = value.valueKind() == kSelectLogical;
        // The union member read must match the kind: `l` for a LOGICAL, `b` for a BOOLEAN. A value
        // without an item leaves `written` false.
        const char* item = truthItem(logical ? value.value().l : value.value().b, logical);
        written = item != nullptr;
        if (written)
            m_out += item;
        break;
    }
    case kSelectString: {
        KvAnsiString text;
        value.getString(text);
        // Binary values are held as strings too, so the type name alone decides between double
        // quotes around checked hex text and an ordinary string.
        if (binary) {
            written = isBinaryText(text);
            if (written) {
                m_out += '"';
                m_out += text.str();
                m_out += '"';
            }
        } else {
            KvSpfText::appendString(m_out, text.view());
        }
        break;
    }
    case kSelectAggr:
    case kSelectEnum:
        // The value writes itself back through this filer, so it may have appended some text
        // before it fails; the cut below removes that as well.
        written = value.writeTyped(this) == eOk;
        break;
    default:
        written = false;
    }
    if (!written) {
        // The name is copied out of the buffer before the resize discards it. An infinite value in
        // an IFCREAL select leaves "IFCREAL(" at this point; the buffer is cut to `mark`, the
        // warning names IFCREAL, and a lone $ takes the parameter's place.
        const std::string upper(m_out, mark, type.view().size());
        m_out.resize(mark);
        warn("select value of " + upper + " that has no form written as $");
        m_out += '$';
        return;
    }
    m_out += ')';
}

} // namespace KvDAI

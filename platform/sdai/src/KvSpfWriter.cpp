// The physical-file writer.
#include <sdai/KvSpfReader.h>

#include <sdai/ApplicationInstance.h>
#include <sdai/DaiException.h>
#include <sdai/Entity.h>
#include <sdai/KvDbStub.h>
#include <sdai/Model.h>

#include "KvSpfRules.h"
#include "KvSpfWorkers.h"

#include <BK_Root/KvRxClass.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace KvDAI {

namespace {

class WriteSink : public KvSpfSink {
public:
    explicit WriteSink(std::vector<KvSpfProblem>& problems)
        : m_problems(problems) {}
    void warn(int64_t, int32_t attribute, const std::string& message) override {
        KvSpfProblem p;
        p.record = m_record;
        p.attribute = attribute;
        p.message = message;
        if (m_entity)
            p.entity = *m_entity;
        m_problems.push_back(std::move(p));
    }
    void lost(int64_t offset, int32_t attribute, const std::string& message) override {
        warn(offset, attribute, message);
        m_problems.back().lost = true;
    }
    void error(const std::string& message) {
        KvSpfProblem p;
        p.error = true;
        p.record = m_record;
        p.message = message;
        if (m_entity)
            p.entity = *m_entity;
        m_problems.push_back(std::move(p));
    }
    std::vector<KvSpfProblem>& m_problems;
    int32_t m_record = 0;
    const std::string* m_entity = nullptr; // the record's, upper case
};

// The upper-case entity name of an instance: its definition's, else its class's without the
// namespace.
std::string upperName(const ApplicationInstance* instance) {
    std::string name;
    if (const Entity* entity = instance->getInstanceType())
        name = entity->name().str();
    else if (const KvRxClass* cls = instance->isA()) {
        const KvAnsiString full(cls->name());
        const int32_t colon =
            full.str().rfind(':') == std::string::npos ? -1 : int32_t(full.str().rfind(':'));
        name = full.str().substr(size_t(colon + 1));
    }
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name;
}

void appendQuoted(std::string& out, const std::string& text) {
    KvSpfText::appendString(out, text);
}

void appendHeader(const Model& model, const KvSpfWriter::Options& options, std::string& out) {
    out += "ISO-10303-21;\nHEADER;\n";
    if (!options.ignoreKeptHeader && !model.headerRecords().empty()) {
        for (const std::string& record : model.headerRecords()) {
            out += record;
            out += '\n';
        }
    } else {
        out += "FILE_DESCRIPTION((";
        appendQuoted(out, options.description);
        out += "),'2;1');\nFILE_NAME(";
        appendQuoted(out, options.name);
        out += ',';
        appendQuoted(out, options.timeStamp);
        out += ",(";
        appendQuoted(out, options.author);
        out += "),(";
        appendQuoted(out, options.organization);
        out += "),'Kestrel','Kestrel','');\nFILE_SCHEMA(('IFC4X2'));\n";
    }
    out += "ENDSEC;\nDATA;\n";
}

// The stubs of the live instances in ascending instance number.
std::vector<KvDbStub*> stubsByNumber(const Model& model) {
    KvArray<KvDAIObjectId> ids = model.entityInstances();
    std::vector<KvDbStub*> stubs;
    stubs.reserve(size_t(ids.size()));
    for (const KvDAIObjectId& id : ids)
        stubs.push_back(id.stub());
    const auto byNumber = [](const KvDbStub* a, const KvDbStub* b) {
        return a->instanceNumber() < b->instanceNumber();
    };
    if (!std::is_sorted(stubs.begin(), stubs.end(), byNumber)) // a read model is in file order
        std::sort(stubs.begin(), stubs.end(), byNumber);
    return stubs;
}

// The entities of a model's instances by their numbers, among a schema's rules.
class ModelEntities : public KvSpfOrdinals {
public:
    ModelEntities(const Model& model, const KvSpfRules& rules)
        : m_model(model)
        , m_rules(rules) {}
    uint16_t ordinalOf(int32_t number) const override {
        const KvDAIObjectId id = m_model.getEntityInstance(number);
        const ApplicationInstance* instance = id.stub() ? id.stub()->object() : nullptr;
        return instance ? m_rules.ordinal(instance->getInstanceType()) : KvSpfRules::kNoEntity;
    }

private:
    const Model& m_model;
    const KvSpfRules& m_rules;
};

// What a record's losses do to it beyond the values they name: the parameters that lost a
// value are checked against the schema's rules as written (a required reference written as $, an
// aggregate left under its lower bound), and each loss names its attribute.
void namedLosses(const KvSpfRules& rules, const KvSpfOrdinals& entities,
                 const ApplicationInstance& instance, const std::string& out, size_t begin,
                 size_t end, std::vector<KvSpfProblem>& problems, size_t first, WriteSink& sink) {
    const uint16_t ordinal = rules.ordinal(instance.getInstanceType());
    if (ordinal == KvSpfRules::kNoEntity)
        return;
    const std::vector<KvSpfRules::Slot>& slots = rules.slots(ordinal);
    std::vector<int32_t> attributes;
    for (size_t i = first; i < problems.size(); ++i) {
        KvSpfProblem& p = problems[i];
        if (!p.lost || p.attribute < 1 || size_t(p.attribute) > slots.size())
            continue;
        attributes.push_back(p.attribute);
        p.message += " (attribute " + slots[size_t(p.attribute) - 1].name + ")";
    }
    if (attributes.empty())
        return;
    std::sort(attributes.begin(), attributes.end());
    attributes.erase(std::unique(attributes.begin(), attributes.end()), attributes.end());
    KvSpfRuleCheck(rules, entities, out, sink, true)
        .record(int64_t(begin), int64_t(end), ordinal, &attributes);
}

// A run of instances written on its own: its text (unless it goes to the output at once), its
// problems and whether each instance wrote.
struct WriterPart {
    std::string text;
    std::vector<KvSpfProblem> problems;
    bool ok = true;
};

// Appends the records of some instances to `out`, each "#n=NAME(...);" on a line of its own; an
// instance that fails to write is left out with an error.
void writeRecords(const Model& model, KvDbStub* const* stubs, size_t count, std::string& out,
                  WriterPart& part) {
    WriteSink sink(part.problems);
    const KvSpfRules* rules = KvSpfRules::of(model.underlyingSchema().get());
    std::optional<ModelEntities> entities;
    if (rules)
        entities.emplace(model, *rules);
    std::unordered_map<const void*, std::string> names;
    const void* lastKey = nullptr;
    const std::string* lastName = nullptr;
    KvSpfWriteFiler filer(out, &sink);
    for (size_t i = 0; i < count; ++i) {
        KvDbStub* stub = stubs[i];
        ApplicationInstance* instance = stub->object();
        sink.m_record = stub->instanceNumber();
        const void* key = instance->getInstanceType();
        if (!key)
            key = instance->isA();
        if (key != lastKey) {
            auto it = names.find(key);
            if (it == names.end())
                it = names.emplace(key, upperName(instance)).first;
            lastKey = key;
            lastName = &it->second;
        }
        sink.m_entity = lastName;
        const size_t mark = out.size();
        out += '#';
        KvSpfText::appendInteger(out, stub->instanceNumber());
        out += '=';
        out += *lastName;
        out += '(';
        const size_t params = out.size();
        const size_t problems = part.problems.size();
        filer.beginRecord();
        try {
            const KvResult r = instance->outFields(&filer);
            if (r != eOk) {
                out.resize(mark);
                sink.error("the instance has no field transfer");
                part.ok = false;
                continue;
            }
        } catch (const DaiException& e) {
            out.resize(mark);
            sink.error(std::to_string(e.daiCode()) + " " + e.text().str());
            part.ok = false;
            continue;
        } catch (const std::exception& e) {
            out.resize(mark);
            sink.error(e.what());
            part.ok = false;
            continue;
        }
        if (rules && part.problems.size() > problems)
            namedLosses(*rules, *entities, *instance, out, params, out.size(), part.problems,
                        problems, sink);
        out += ");\n";
    }
}

bool finishFile(std::string& out, bool ok) {
    out += "ENDSEC;\nEND-ISO-10303-21;\n";
    return ok;
}

// Writes `parts` parts on threads of their own, at most a window of them ahead of the one handed
// on, and hands each on in order on the calling thread as soon as it is done. 1 when all were
// handed on, -1 when a hand-on failed (the rest left), 0 when no thread could be had (nothing
// done).
int writeInParts(size_t parts, unsigned threads,
                 const std::function<void(size_t, std::string&, WriterPart&)>& write,
                 const std::function<bool(WriterPart&)>& handOn) {
    const size_t window = 4 * size_t(threads);
    std::vector<WriterPart> slots(window);
    std::vector<char> ready(window, 0);
    std::mutex lock;
    std::condition_variable changed;
    size_t handed = 0;
    bool stop = false;
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    auto work = [&](size_t) {
        for (size_t index; (index = next++) < parts;) {
            {
                std::unique_lock wait(lock);
                changed.wait(wait, [&] { return stop || index < handed + window; });
                if (stop)
                    return;
            }
            WriterPart& part = slots[index % window];
            write(index, part.text, part);
            {
                const std::lock_guard guard(lock);
                ready[index % window] = 1;
            }
            changed.notify_all();
        }
    };
    auto halt = [&] {
        {
            const std::lock_guard guard(lock);
            stop = true;
        }
        changed.notify_all();
    };
    std::thread writers;
    try {
        writers = std::thread([&] {
            try {
                kvSpfRunParts(threads, threads, false, work);
            } catch (...) {
                failure = std::current_exception();
                halt();
            }
        });
    } catch (const std::system_error&) {
        return 0;
    }
    bool handedOn = true;
    while (handed < parts && handedOn) {
        WriterPart part;
        {
            std::unique_lock wait(lock);
            changed.wait(wait, [&] { return stop || ready[handed % window]; });
            if (stop)
                break;
            part = std::move(slots[handed % window]);
            slots[handed % window] = WriterPart();
            ready[handed % window] = 0;
            ++handed;
        }
        changed.notify_all();
        handedOn = handOn(part);
    }
    halt();
    writers.join();
    if (failure)
        std::rethrow_exception(failure);
    return handedOn ? 1 : -1;
}

} // namespace

KvSpfWriter::KvSpfWriter() = default;
KvSpfWriter::KvSpfWriter(Options options)
    : m_options(std::move(options)) {}

bool KvSpfWriter::write(const Model& model, std::string& out,
                        std::vector<KvSpfProblem>& problems) const {
    return writeTo(model, out, problems, nullptr);
}

bool KvSpfWriter::writeTo(const Model& model, std::string& out, std::vector<KvSpfProblem>& problems,
                          const std::function<bool(std::string&)>& drain) const {
    if (model.mode() == kSdaiAccessUndefined) {
        WriteSink(problems).error("190 SDAI-model access not defined");
        return false;
    }
    appendHeader(model, m_options, out);
    const std::vector<KvDbStub*> stubs = stubsByNumber(model);
    const size_t partSize =
        m_options.partInstances > 0 ? size_t(m_options.partInstances) : kPartInstances;
    const size_t parts = (stubs.size() + partSize - 1) / partSize;
    auto write = [&](size_t index, std::string& text, WriterPart& part) {
        const size_t begin = index * partSize;
        writeRecords(model, stubs.data() + begin, std::min(partSize, stubs.size() - begin), text,
                     part);
    };
    bool ok = true;
    // A part's problems and text go on after those of the parts before it.
    auto handOn = [&](WriterPart& part) {
        problems.insert(problems.end(), std::make_move_iterator(part.problems.begin()),
                        std::make_move_iterator(part.problems.end()));
        ok = ok && part.ok;
        if (drain && !part.text.empty()) { // handed on as it is, after what came before
            if ((!out.empty() && !drain(out)) || !drain(part.text))
                return false;
        } else {
            out += part.text;
        }
        return !drain || out.size() < kDrainSize || drain(out);
    };
    const unsigned threads = kvSpfThreads();
    if (threads > 1 && parts > 1) {
        const int written = writeInParts(parts, threads, write, handOn);
        if (written < 0)
            return false;
        if (written > 0)
            return finishFile(out, ok);
    }
    // One thread: each part straight into the output.
    for (size_t index = 0; index < parts; ++index) {
        WriterPart part;
        write(index, out, part);
        if (!handOn(part))
            return false;
    }
    return finishFile(out, ok);
}

bool KvSpfWriter::writeFile(const Model& model, const std::string& path,
                            std::vector<KvSpfProblem>& problems) const {
    auto fail = [&](const std::string& message) {
        KvSpfProblem p;
        p.error = true;
        p.message = message;
        problems.push_back(p);
        return false;
    };
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return fail("cannot write " + path + ": " + std::strerror(errno));
    temp = name.data();
    // The text goes out in pieces as it is made, so a large model needs no buffer of its size.
    std::string why;
    auto drain = [&](std::string& data) {
        size_t written = 0;
        while (written < data.size()) {
            const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                why = std::strerror(errno);
                return false;
            }
            written += size_t(n);
        }
        data.clear();
        return true;
    };
    std::string data;
    bool ok = false;
    try {
        data.reserve(kDrainSize + (1 << 16));
        ok = writeTo(model, data, problems, drain);
    } catch (...) {
        // (memory run out, say): no part of the text is left behind.
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (!why.empty() || !drain(data)) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("cannot write " + path + ": " + why);
    }
    // The new file gets the usual permissions of a created file, not mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        return fail("cannot write " + path + ": " + std::strerror(errno));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail("cannot write " + path + ": " + reason);
    }
    return ok;
}

} // namespace KvDAI

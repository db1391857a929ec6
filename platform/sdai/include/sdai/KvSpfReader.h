// KvSpfReader and KvSpfWriter: ISO 10303-21 physical files into and out of a model.
#pragma once

#include <sdai/KvSpfFilers.h>
#include <sdai/sdaiExport.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KvDAI {

class InstanceFactory;
class Model;

/// What a read found: every problem in file order and the counts.
struct SDAI_EXPORT KvSpfReadResult {
    std::vector<KvSpfProblem> problems;
    int32_t errors = 0;
    int32_t warnings = 0;
    /// Live instances in the model after the read.
    int32_t instances = 0;
    bool ok() const { return errors == 0; }
};

/// Reads a physical file into an empty read-write model in two passes: the records are scanned
/// and their instances created under their numbers (added to the model in ascending number, so
/// that ids, and with them the members of every SET, order by instance number whatever the order
/// of the records in the file), then every record's parameters go through
/// its instance's inFields; inverse attributes are linked last. A record that cannot be read as
/// its entity is an error: its instance is removed and reading goes on with the next record. A
/// value read with a change is a warning. Bad input never throws past read().
class SDAI_EXPORT KvSpfReader {
public:
    struct Options {
        /// Stop at the first error (the records read so far stay).
        bool stopAtFirstError = false;
        /// Bytes of the DATA section in each part that is scanned and read on a thread of its
        /// own (the model and the problems do not depend on it). 0: parts of at least 1 MB, eight
        /// for each CPU the process may use; a smaller section, a process on one CPU, a read
        /// that stops at its first error or a model that is not read-write is read on the
        /// calling thread alone.
        int64_t partBytes = 0;
        /// Each record is checked against the schema's rules by a walk of its text of its own
        /// (as a written record is), not from where reading it found its parameters: the
        /// reference that check is compared with (the problems do not depend on it).
        bool rulesByWalk = false;
        /// Also the values that the schema's types and UNIQUE rules constrain, as a checker
        /// does (warnings; every parameter is walked): a string outside its type's width
        /// (STRING(n), FIXED), and a value of an attribute of `unique` (entity and attribute
        /// names, any case) that an earlier record has already (both records named).
        bool checkValues = false;
        std::vector<std::pair<std::string, std::string>> unique;
    };

    explicit KvSpfReader(InstanceFactory* factory);
    KvSpfReader(InstanceFactory* factory, Options options);

    /// False when an error was reported (the result holds them all).
    bool read(std::string_view file, Model& model, KvSpfReadResult& result) const;
    /// Reads a regular file whose first bytes begin a physical file; anything else (a FIFO, a
    /// device, a folder, another kind of file) and a file that changes while it is read are one
    /// error each ("cannot read PATH: why").
    bool readFile(const std::string& path, Model& model, KvSpfReadResult& result) const;

    /// Scans only the tokens of a buffer (the lexer alone, for measurements and fuzzing);
    /// returns the number of tokens, or -1 at the first malformed one.
    static int64_t countTokens(std::string_view file);

private:
    // `dropPages`: the bytes are a read-only mapping of a file, whose pages the read gives back
    // once it is done with them.
    bool readBytes(std::string_view file, bool dropPages, Model& model,
                   KvSpfReadResult& result) const;

    InstanceFactory* m_factory;
    Options m_options;
};

/// Writes a model (access mode other than 0): the kept header (or one made from the options),
/// every instance in ascending instance number on one line "#n=NAME(...);", then the trailer.
/// The same model always gives the same bytes.
class SDAI_EXPORT KvSpfWriter {
public:
    struct Options {
        /// Used when the model keeps no header (or when ignoreKeptHeader is set).
        std::string description = "ViewDefinition [CoordinationView]";
        std::string name;
        std::string timeStamp;
        std::string author;
        std::string organization;
        bool ignoreKeptHeader = false;
        /// Instances in each part whose records are written on a thread of their own when the
        /// process may use more than one CPU (the bytes and the problems do not depend on it).
        /// 0: kPartInstances.
        int32_t partInstances = 0;
    };
    static constexpr size_t kPartInstances = 8192;

    KvSpfWriter();
    explicit KvSpfWriter(Options options);

    /// Appends the file to `out`; problems (values that have no form, instances that fail to
    /// write) are added to `problems`. False when an instance could not be written.
    bool write(const Model& model, std::string& out, std::vector<KvSpfProblem>& problems) const;
    /// Writes through a temporary file in the same folder and a rename, so a failed write leaves
    /// an existing file as it was. False (with a problem) when the file cannot be written.
    bool writeFile(const Model& model, const std::string& path,
                   std::vector<KvSpfProblem>& problems) const;

private:
    static constexpr size_t kDrainSize = size_t(1) << 20;
    /// Writes into `out`; with a drain, `out` is handed to it whenever it holds kDrainSize bytes,
    /// and so is each part written on a thread of its own (each must come back empty); false
    /// when an instance or the drain failed.
    bool writeTo(const Model& model, std::string& out, std::vector<KvSpfProblem>& problems,
                 const std::function<bool(std::string&)>& drain) const;

    Options m_options;
};

} // namespace KvDAI

// Model: an SDAI model holding entity instances, with its access mode.
#pragma once

#include <BK_Root/KvArray.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/sdaiExport.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KvDAI {

class ApplicationInstance;
class Schema;

/// Access mode of a model: 0 undefined (readers and writers fail), 2 read-write; any other value
/// (read-only) lets readers pass and stops writers.
enum SdaiAccessMode : int32_t {
    kSdaiAccessUndefined = 0,
    kSdaiReadOnly = 1,
    kSdaiReadWrite = 2,
};

/// A reference-counted set of instances. Each appended instance gets a stub and an instance
/// number; the model holds one reference to it until it is removed or the model is destroyed,
/// after which its id tests as erased.
class SDAI_EXPORT Model : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(Model)
public:
    /// A new read-write model without a schema.
    static KvSmartPtr<Model> createObject();
    /// A new model over a schema (may be empty) in the given mode.
    static KvSmartPtr<Model> createObject(const KvSmartPtr<Schema>& schema, SdaiAccessMode mode);
    Model();
    ~Model() override;

    SdaiAccessMode mode() const { return m_mode; }
    void setMode(SdaiAccessMode mode) { m_mode = mode; }
    /// The schema the model is based on (may be empty).
    const KvSmartPtr<Schema>& underlyingSchema() const;
    void setUnderlyingSchema(const KvSmartPtr<Schema>& schema);

    /// Adds the instance (the model takes the reference) under the next free instance number and
    /// returns its id. Throws KvError(eInvalidInput) for a null instance or one that already
    /// belongs to a model.
    KvDAIObjectId appendEntityInstance(KvSmartPtr<ApplicationInstance> instance);
    /// As above under a given instance number (> 0; a file's #n). Throws KvError(eDuplicateKey)
    /// when the number is taken, KvError(eInvalidInput) for a number <= 0.
    KvDAIObjectId appendEntityInstance(KvSmartPtr<ApplicationInstance> instance, int32_t number);
    /// Appends `count` instances under their numbers as appendEntityInstance does one after the
    /// other, passing over null ones, and gives each one's stub (null for a null one). When the
    /// numbers rise above every number the model gave and no instance belongs to a model (a
    /// reader's records in number order), the stubs are made at once and tied to their instances
    /// on up to `threads` threads. With `newInstances` the caller vouches that no instance
    /// belongs to a model (it made them all itself), and they are not looked at for it.
    void appendEntityInstances(KvSmartPtr<ApplicationInstance>* instances, const int32_t* numbers,
                               size_t count, KvDbStub** stubs, unsigned threads,
                               bool newInstances = false);
    /// The id of the live instance with that number, or the null id.
    KvDAIObjectId getEntityInstance(int32_t number) const;
    /// Makes room for `count` more instances (a reader that knows how many it will append).
    void reserveInstances(int32_t count);
    /// Number of live instances.
    int32_t numEntityInstances() const;
    /// The ids of the live instances in the order they were appended.
    KvArray<KvDAIObjectId> entityInstances() const;
    /// Removes the instance: its id tests as erased from now on, the model's reference is
    /// dropped. False when the id is not a live instance of this model.
    bool removeEntityInstance(const KvDAIObjectId& id);

    /// Called for an instance whose setInverseCounterParts failed; the pass goes on.
    using InverseFailure =
        std::function<void(const KvDAIObjectId& id, const std::exception& error)>;
    /// Rebuilds every inverse attribute in one pass over the model: clears the inverse attributes
    /// of every instance, then runs setInverseCounterParts on each instance in id order. Setters
    /// and putAttr maintain no inverse: call this after edits (the file reader calls it after a
    /// load). Without `failed`, the first failure ends the pass by its exception.
    void linkInverseAttributes(const InverseFailure& failed = nullptr);
    /// As linkInverseAttributes for instances that hold no inverse attribute yet (a model just
    /// read from a file): nothing is cleared first.
    void linkNewInverseAttributes(const InverseFailure& failed = nullptr);
    /// As linkNewInverseAttributes for the instances appended from the `begin`-th up to before
    /// the `end`-th (append order, removed ones counted), leaving out those `skip` tells (a
    /// reader links the instances of its records read so far while it reads the others; the
    /// instances it will remove are left out).
    void linkNewInverseAttributes(size_t begin, size_t end,
                                  const std::function<bool(const KvDbStub*)>& skip,
                                  const InverseFailure& failed);
    /// The number of instances appended so far, removed ones included.
    size_t appendCount() const;

    /// The header records of the file the model was read from, each verbatim up to and
    /// including its ";" (empty for a model not read from a file); the writer writes them back.
    const std::vector<std::string>& headerRecords() const;
    void setHeaderRecords(std::vector<std::string> records);

    struct Impl;

private:
    SdaiAccessMode m_mode = kSdaiReadWrite;
    std::unique_ptr<Impl> m_impl;
};

} // namespace KvDAI

/*
 * Reads a drawing from a stream of length-prefixed object records into a new database, and writes
 * records in the same framing. The file-name overload of readFile opens the file and hands over to
 * the stream overload, which decodes every record before it creates the database, so a bad record
 * never leaves a half-filled one. Reader and writer must agree on the framing: a four-byte
 * little-endian length, then the encoded object. The other warning overloads end in the two-string
 * one, which discards its text.
 */
#include <LM_DbCore/KvLmDbHostAppServices.h>

#include <BK_Root/KvError.h>

#include <string>

KvLmDbHostAppServices::~KvLmDbHostAppServices() = default;

KvLmDbDatabasePtr KvLmDbHostAppServices::readFile(KvStreamBuf* stream, bool, bool,
                                                  const KvString&) {
    if (!stream)
        throw KvError(u"There is no drawing stream to read.");
    // Fetched outside the try block because the handler needs it for its message.
    const KvString name = stream->fileName();
    KvLmDbDrawing drawing;
    try {
        const int64_t length = stream->totalLength();
        stream->rewind();
        int64_t pos = 0;
        while (pos < length) {
            if (length - pos < 4)
                throw KvError(u"object record length cut short");
            uint8_t len[4];
            stream->getBytes(len, 4);
            // Bytes 2C 01 00 00 give 44 + 256 = 300, whatever the byte order of the host.
            uint32_t n = uint32_t(len[0]) | uint32_t(len[1]) << 8 | uint32_t(len[2]) << 16 |
                         uint32_t(len[3]) << 24;
            pos += 4;
            // Must precede the allocation, or a corrupt length could ask for almost 4 GB. With 10
            // bytes left, a length of 10 passes and 11 throws.
            if (int64_t(n) > length - pos)
                throw KvError(u"object record runs past the end");
            std::string record(n, '\0');
            stream->getBytes(record.data(), n);
            pos += n;
            drawing.objects.push_back(kvLmDbDecodeObject(record));
        }
        KvLmDbDatabasePtr db = KvLmDbDatabase::createObject(this);
        db->showDrawing(drawing);
        return db;
    } catch (const KvError& e) {
        throw KvError(KvString(u"Drawing \"") + name + u"\" can't be read: " + e.description());
    }
}

KvLmDbDatabasePtr KvLmDbHostAppServices::readFile(const KvString& fileName, bool allowCp,
                                                  bool partial, uint32_t shareMode,
                                                  const KvString& password) {
    // This local pointer holds the stream while the other overload works on the raw pointer.
    KvStreamBufPtr stream = kvLmSystemServices()->createFile(fileName, KvFile::kFileRead, shareMode,
                                                             KvFile::kOpenExisting);
    return readFile(stream.get(), allowCp, partial, password);
}

void KvLmDbHostAppServices::warning(const KvString&, const KvString&) {}

void KvLmDbHostAppServices::warning(const KvString& group, const KvError& error) {
    warning(group, error.description());
}

void KvLmDbHostAppServices::warning(const KvError& error) {
    warning(KvString(), error.description());
}

void KvLmDbHostAppServices::warning(int32_t code, const KvLmDbObjectId& object) {
    warning(KvString(), KvString::fromUtf8("warning " + std::to_string(code) + " on object ") +
                            object.getHandle().ascii());
}

int32_t KvLmDbHostAppServices::requestModelerGeometry(KvRxObject*, int32_t) {
    return kServiceMissing;
}

KvRxSystemServices* kvLmSystemServices() {
    return kvrxSystemServices();
}

void kvLmDbWriteDrawing(const KvLmDbDrawing& drawing, KvStreamBuf* stream) {
    for (const auto& o : drawing.objects) {
        std::string record = kvLmDbEncodeObject(o);
        uint32_t n = uint32_t(record.size());
        uint8_t len[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        stream->putBytes(len, 4);
        stream->putBytes(record.data(), n);
    }
}

// KvStreamBuf: the base operations of a stream, which refuse what a subclass does not offer.
#include <BK_Root/KvStreamBuf.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>

#include <vector>

KV_RX_DEFINE_MEMBERS(KvStreamBuf, KvRxObject, u"KvStreamBuf")

KvString KvStreamBuf::fileName() {
    return KvString();
}
bool KvStreamBuf::atEndOfFile() {
    return currentPosition() >= totalLength();
}
int64_t KvStreamBuf::currentPosition() {
    return 0;
}
int64_t KvStreamBuf::totalLength() {
    return 0;
}
void KvStreamBuf::truncate() {
    throw KvError(eNotImplementedYet);
}
void KvStreamBuf::rewind() {
    moveFilePointer(0, kSeekFromStart);
}
int64_t KvStreamBuf::moveFilePointer(int64_t, KvSeekType) {
    throw KvError(eNotImplementedYet);
}
uint8_t KvStreamBuf::getByte() {
    uint8_t value = 0;
    getBytes(&value, 1);
    return value;
}
void KvStreamBuf::getBytes(void*, uint64_t) {
    throw KvError(eNotImplementedYet);
}
void KvStreamBuf::putByte(uint8_t value) {
    putBytes(&value, 1);
}
void KvStreamBuf::putBytes(const void*, uint64_t) {
    throw KvError(eNotImplementedYet);
}
void KvStreamBuf::copyDataTo(KvStreamBuf* pDestination, int64_t from, int64_t to) {
    if (!pDestination)
        throw KvError(eNullObjectPointer);
    if (from == 0 && to == 0) {
        from = currentPosition();
        to = totalLength();
    }
    if (from >= to)
        return;
    moveFilePointer(from, kSeekFromStart);
    std::vector<uint8_t> chunk(64 * 1024);
    for (int64_t left = to - from; left > 0;) {
        const uint64_t n = uint64_t(std::min<int64_t>(left, int64_t(chunk.size())));
        getBytes(chunk.data(), n);
        pDestination->putBytes(chunk.data(), n);
        left -= int64_t(n);
    }
}
uint32_t KvStreamBuf::getShareMode() {
    return 0;
}

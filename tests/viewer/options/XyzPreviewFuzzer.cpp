// The XYZ preview scan under libFuzzer: bytes in; the table, column roles, separator and
// estimate out. The first byte picks the separator, decimal character and skipped lines.
#include <ViewerOptions/KvLmUIImportForms.h>

#include <QBuffer>

#include <cstddef>
#include <cstdint>

// Each input is scanned with settings from its first byte, then the result goes through role
// assignment and the estimate, whose value is dropped. Broken limits end in a trap, which
// libFuzzer reports as a crash. Empty input returns early, as it has no control byte and size - 1
// would wrap.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const QChar separators[] = {QLatin1Char(' '), QLatin1Char(','), QLatin1Char(';')};
    // For example, 13 gives a comma (13 % 3 = 1), decimal comma on (bit 2) and one skipped line
    // (bits 3 and 4).
    const QChar separator = separators[control % 3];
    const bool decimalComma = (control >> 2) & 1;
    const int skip = (control >> 3) & 3;
    // QBuffer works on this array by pointer, so it must outlive the buffer.
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    const KvXyzPreviewScan scan = KvXyzPreviewScan::scan(buffer, separator, decimalComma, skip);
    if (scan.rows.size() > 20 || scan.width > 7 || scan.dataLines > 200)
        __builtin_trap();
    for (const QStringList& row : scan.rows)
        if (row.size() > 7)
            __builtin_trap();
    QVector<int32_t> states(scan.width);
    QVector<int32_t> roles(scan.width, KvXyzColumn::kNumber);
    for (int i = 0; i < scan.width; ++i)
        states[i] = (scan.marks.value(i) & KvXyzPreviewScan::kNumeric) ? KvXyzColumn::Numeric
                                                                       : KvXyzColumn::NotNumeric;
    QString header = scan.header;
    KvXyzColumn::assignRoles(scan, separator, header, states, roles);
    // Indexed by role, with room up to 6. Roles of 0 or below may repeat; a positive one may
    // appear once.
    int given[7] = {};
    for (int32_t r : roles)
        if (r > 0 && ++given[r] > 1)
            __builtin_trap();
    (void)scan.estimate();
    return 0;
}

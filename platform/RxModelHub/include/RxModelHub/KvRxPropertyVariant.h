// KvRxPropertyVariant: the typed value of a hierarchy-node property record.
#pragma once

#include <RxModelHub/RxModelHubExport.h>

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

/// A value with a type code: 1 wide string, 2 bool, 3-6 signed 8/16/32/64-bit integers, 7
/// double, 8 narrow string, 9 not displayed, 10 point 2d, 11 point 3d, 12 vector 2d, 13 vector
/// 3d, 14 entity colour, 15 transparency; the bit 0x80 marks an array of elements of the code
/// without it. Code 0 is the empty variant.
class RXMODELHUB_EXPORT KvRxPropertyVariant {
public:
    enum Type : int32_t {
        kEmpty = 0,
        kString = 1,
        kBool = 2,
        kInt8 = 3,
        kInt16 = 4,
        kInt32 = 5,
        kInt64 = 6,
        kDouble = 7,
        kAnsiString = 8,
        kNotDisplayed = 9,
        kPoint2d = 10,
        kPoint3d = 11,
        kVector2d = 12,
        kVector3d = 13,
        kEntityColor = 14,
        kTransparency = 15,
        kArray = 0x80
    };

    KvRxPropertyVariant() = default;
    explicit KvRxPropertyVariant(const KvString& v);
    explicit KvRxPropertyVariant(const char16_t* v);
    explicit KvRxPropertyVariant(bool v);
    explicit KvRxPropertyVariant(int8_t v);
    explicit KvRxPropertyVariant(int16_t v);
    explicit KvRxPropertyVariant(int32_t v);
    explicit KvRxPropertyVariant(int64_t v);
    explicit KvRxPropertyVariant(double v);
    /// A narrow string; its bytes are UTF-8 for getString.
    explicit KvRxPropertyVariant(const KvAnsiString& v);
    /// A value of one of the coordinate codes (10-13: 2 or 3 coordinates), an entity colour
    /// (14: the colour's bits) or a transparency (15: the alpha bits); other codes give empty.
    static KvRxPropertyVariant ofCode(int32_t code, const std::vector<double>& coordinates);
    /// An array of elements of the code (without the array bit); elements of another code are
    /// dropped.
    static KvRxPropertyVariant arrayOf(int32_t elementCode,
                                       const std::vector<KvRxPropertyVariant>& elements);

    int32_t type() const { return m_type; }
    bool isArray() const { return (m_type & kArray) != 0; }
    bool isEmpty() const { return m_type == kEmpty; }

    /// The wide string for code 1, code 8 decoded as UTF-8, the empty string for every other.
    KvString getString() const;
    bool getBool() const;
    /// Integers of codes 2-6 (bool as 0/1), the double truncated for code 7; 0 otherwise.
    int64_t getInt64() const;
    int32_t getInt32() const { return int32_t(getInt64()); }
    int16_t getInt16() const { return int16_t(getInt64()); }
    int8_t getInt8() const { return int8_t(getInt64()); }
    /// The double of code 7, integers widened; 0 otherwise.
    double getDouble() const;
    KvAnsiString getAnsiString() const;
    /// The coordinates or bits of codes 10-15 (empty otherwise).
    const std::vector<double>& getCoordinates() const { return m_coordinates; }
    /// Array elements (empty for a non-array).
    const std::vector<KvRxPropertyVariant>& getArray() const { return m_elements; }

    friend bool operator==(const KvRxPropertyVariant&, const KvRxPropertyVariant&) = default;

private:
    int32_t m_type = kEmpty;
    int64_t m_int = 0;
    double m_double = 0.0;
    std::u16string m_wide;
    std::string m_narrow;
    std::vector<double> m_coordinates;
    std::vector<KvRxPropertyVariant> m_elements;
};

/// One property of a hierarchy node: its name, display name, category (uiPlacement), weight
/// (the order within a category), value and sub-properties.
struct RXMODELHUB_EXPORT KvLmModelTreePropertyRecord {
    KvString name;
    KvString localName;
    KvString uiPlacement;
    float weight = 0.0f;
    KvRxPropertyVariant value;
    std::vector<KvLmModelTreePropertyRecord> subProperties;

    friend bool operator==(const KvLmModelTreePropertyRecord&,
                           const KvLmModelTreePropertyRecord&) = default;
};

// The columns of a point text file (.xyz) as its first lines show them: the scan the XYZ import
// form previews, the roles it proposes for the columns and the separator it picks, shared by
// the viewer's form and the command-line tools.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvString.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class LM_ORRERY_EXPORT KvLmXyzColumns {
public:
    /// What every shown value of a column is.
    enum Mark : uint8_t { kNumeric = 1, kInteger = 2, kByte = 4 };
    /// A column's state in the form.
    enum State : int32_t { kNotNumeric = 0, kNumericColumn = 1, kUnassigned = 2, kAssigned = 3 };
    /// A column's role (the index in the form's role lists).
    enum Role : int32_t { kNone = -1, kNumber = 0, kX, kY, kZ, kRed, kGreen, kBlue };

    /// Lines shown, data lines scanned and columns shown.
    static constexpr int kShownLines = 20;
    static constexpr int kScannedLines = 200;
    static constexpr int kColumns = 7;

    /// Reads up to `size` bytes into `buffer`: how many it read, 0 or less at the end.
    using ReadBytes = std::function<int64_t(char* buffer, int64_t size)>;
    /// Whether a field's text (UTF-8) is a number, and its value.
    using NumberRule = std::function<bool(std::string_view text, double& value)>;

    /// One scan of a file's first lines.
    struct Scan {
        /// The first skipped non-empty line, tidied (blanks around it and '/' before it gone).
        std::string header;
        /// Fields (at most kColumns) of the shown data lines (at most kShownLines), and which
        /// of them are no number.
        std::vector<std::vector<std::string>> rows;
        std::vector<std::vector<bool>> bad;
        /// Widest shown line, in fields, and each column's marks.
        int width = 0;
        std::vector<uint8_t> marks;
        int64_t dataLines = 0;
        int64_t characters = 0;
        int64_t fileSize = 0;
        /// The estimated number of points, or -1 without data lines.
        int64_t estimate() const;
    };

    /// Scans what `read` gives (a file of `fileSize` bytes): a byte-order mark at its start is
    /// passed over, then `skipLines` non-empty lines, then up to kScannedLines data lines (empty
    /// lines, and lines starting "//" or whose first byte other than a blank is '#', are no data
    /// lines). Each line is read to its end, at most 64 KiB of it kept, 64 MiB read in all.
    /// Values are numbers by `number`; a value holding `decimal` is no whole number.
    static Scan scan(const ReadBytes& read, int64_t fileSize, char separator, char decimal,
                     const NumberRule& number, int skipLines);
    /// A line's fields: its runs of white space made one blank, blanks at its ends gone, split at
    /// the separator, empty fields dropped.
    static std::vector<std::string> split(std::string_view line, char separator);
    /// Assigns roles to the first `width` columns (of `marks`): by the header's fields when it
    /// has enough (else the header is cleared), by position otherwise. `states` and `roles` hold
    /// each column's state and current choice.
    static void assignRoles(const std::vector<uint8_t>& marks, int width, char separator,
                            std::string& header, std::vector<int32_t>& states,
                            std::vector<int32_t>& roles);
    /// How many columns of a scan (with `separator`) the form's assignment of roles assigns.
    static int assignedColumns(const Scan& scan, char separator);
    /// The separator the form picks: ' ', ',' and ';' are tried in turn (`assigned` gives the
    /// columns a scan with one assigns); the first with 3 or more, else the first with the most,
    /// else ' '.
    static char pickSeparator(const std::function<int(char)>& assigned);
    /// The platform's number rule: a decimal number (a point for the decimal character, an
    /// optional sign or '+') with only white space around it, finite.
    static bool plainNumber(std::string_view text, double& value);
    /// The separator the form picks for a file, without skipped lines and by the platform's
    /// number rule; ' ' when it cannot be read.
    static char detectSeparator(const KvString& path);
};

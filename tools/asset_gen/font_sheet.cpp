/*
 * Reads glyph art from a text file, where each cell is a header line such as "code 41 A" followed
 * by eight rows of '#' and '.', and paints it into a 320 x 200 sheet after checking it.
 * LoadFontSheet splits the file into lines with carriage returns removed and hands them to a
 * FontParser. Parse must succeed before CheckArt and PlaceCell run on each cell. Parse stops at
 * the first format fault, while CheckArt records every art fault it finds. All faults gather in
 * the parser as "path:line: message" and become the error text, and the load succeeds only when
 * there are none.
 */
#include "tools/asset_gen/font_sheet.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assets/font_widths.h"

namespace {

// The highest code accepted, inclusive.
constexpr int kLastCode = kFontFirstCode + kFontCodeCount - 1;
constexpr int kCellSize = 8;
constexpr int kSheetWidth = 320;
constexpr int kSheetHeight = 200;
constexpr int kCellsPerSheetRow = 40;
constexpr uint8_t kGlyphPixel = 23;
// With bit 7 as column 0, 0xFE sets columns 0..6 and leaves column 7 clear.
constexpr uint8_t kBlockRow = 0xFE;  // columns 0..6
constexpr int kBlankWidth = 4;

// What a code shows decides which rows of its cell the art may use: text sits on rows 1..5,
// accents go above it in row 0, and only the cedillas hang below the line.
enum class GlyphKind { kBlank, kText, kAccented, kCedilla, kBlock };

GlyphKind KindOf(int code) {
    // Order matters: the blank test runs first, so codes AE and above never reach the accented
    // case, and cedillas 80 and 87 are caught before the wider accented range.
    if (code == 0x20 || code == 0x7E || code >= 0xAE) return GlyphKind::kBlank;
    if (code == 0x80 || code == 0x87) return GlyphKind::kCedilla;
    if ((code >= 0x9B && code <= 0x9F) || code == 0xA6 || code == 0xA7 ||
        (code >= 0xA9 && code <= 0xAC))
        return GlyphKind::kBlock;
    if (code >= 0x80) return GlyphKind::kAccented;
    return GlyphKind::kText;
}

// Bit r set: row r may hold pixels.
uint8_t AllowedRows(GlyphKind kind) {
    // 0x3E sets bits 1..5 and 0x3F sets bits 0..5. Cedilla, block and blank kinds allow every row,
    // so an out-of-row fault can only arise for text or accented glyphs.
    switch (kind) {
        case GlyphKind::kText:
            return 0x3E;
        case GlyphKind::kAccented:
            return 0x3F;
        default:
            return 0xFF;
    }
}

// Only reached for text or accented kinds, the only ones whose allowed rows can be exceeded.
const char* RowRule(GlyphKind kind) {
    return kind == GlyphKind::kText
               ? "letters, digits and punctuation use rows 1..5 only"
               : "accented letters use rows 1..5 for the letter and row 0 for the accent";
}

struct Cell {
    int code = 0;
    int line = 0;                  // of the header
    std::string label;             // free text after the code, may be empty
    uint8_t rows[kCellSize] = {};  // bit 7 is column 0
};

std::string Hex(int value) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Two uppercase hex digits of the low byte, e.g. 155 gives "9B".
    return {kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

std::string Name(const Cell& cell) {
    std::string name = "code " + Hex(cell.code);
    if (!cell.label.empty()) name += " (" + cell.label + ")";
    return name;
}

std::string Quote(char c) {
    // Printable ASCII is quoted; anything else is shown as hex, e.g. a tab gives "byte 09h".
    if (c >= 0x20 && c < 0x7F) return std::string("'") + c + "'";
    return "byte " + Hex(static_cast<uint8_t>(c)) + "h";
}

// The width the program's font builder derives from the art: left-align the glyph, then count
// the columns up to the rightmost pixel and add one of spacing.
int DerivedWidth(const uint8_t rows[kCellSize]) {
    // Worked example: rows ORed to 0x3C (columns 2..5) have two leading zeros, shift to 0xF0,
    // which has four trailing zeros, giving 9 - 4 = 5: four columns plus one of spacing. A solid
    // 0xFE row gives 9 - 1 = 8.
    uint8_t columns = 0;
    for (int r = 0; r < kCellSize; ++r) columns |= rows[r];
    if (columns == 0) return kBlankWidth;
    columns = static_cast<uint8_t>(columns << std::countl_zero(columns));
    return 9 - std::countr_zero(columns);
}

class FontParser {
  public:
    FontParser(const std::string& path, std::vector<std::string> lines)
        : path_(path), lines_(std::move(lines)) {}

    // Fills `cells` (indexed by code - 20h); false on the first fault of the format.
    bool Parse(Cell cells[kFontCodeCount]);
    void CheckArt(const Cell& cell);
    const std::vector<std::string>& faults() const { return faults_; }

  private:
    void Fault(int line, const std::string& message) {
        faults_.push_back(path_ + ":" + std::to_string(line) + ": " + message);
    }
    bool ParseHeader(size_t index, Cell* cell);
    bool ParseRows(size_t index, Cell* cell);

    std::string path_;
    std::vector<std::string> lines_;
    std::vector<std::string> faults_;
};

bool FontParser::Parse(Cell cells[kFontCodeCount]) {
    // A repeated code would also fail the order check below; this runs first so a repeat is
    // reported against its first line.
    std::map<int, int> seen;  // code -> header line
    int expected = kFontFirstCode;
    size_t index = 0;
    while (index < lines_.size()) {
        const std::string& line = lines_[index];
        // Blank lines and ';' lines are skipped only between cells. ParseRows takes the next eight
        // lines as they are, so a comment inside a cell is a row fault.
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == ';') {
            ++index;
            continue;
        }
        Cell cell;
        if (!ParseHeader(index, &cell)) return false;
        if (auto earlier = seen.find(cell.code); earlier != seen.end()) {
            Fault(cell.line, Name(cell) + " appears a second time; it is first defined at line " +
                                 std::to_string(earlier->second));
            return false;
        }
        if (cell.code != expected) {
            Fault(cell.line, "found code " + Hex(cell.code) + " where code " + Hex(expected) +
                                 " is expected: every code 20..BF appears once, in order (is " +
                                 Hex(expected) + " missing?)");
            return false;
        }
        if (!ParseRows(index + 1, &cell)) return false;
        seen[cell.code] = cell.line;
        cells[cell.code - kFontFirstCode] = cell;
        ++expected;
        // Steps over the header and its eight rows.
        index += 1 + kCellSize;
    }
    if (expected <= kLastCode) {
        int last_line = static_cast<int>(lines_.empty() ? 1 : lines_.size());
        Fault(last_line, expected == kFontFirstCode
                             ? std::string("no cells: the font lists codes 20..BF")
                             : "the file ends after code " + Hex(expected - 1) + "; codes " +
                                   Hex(expected) + "..BF are missing");
        return false;
    }
    return true;
}

bool FontParser::ParseHeader(size_t index, Cell* cell) {
    const std::string& line = lines_[index];
    cell->line = static_cast<int>(index) + 1;
    // code_start == 4 means "code" runs straight into the digits, and npos means nothing follows
    // it; both are rejected.
    size_t code_start = line.find_first_not_of(" \t", 4);
    if (line.compare(0, 4, "code") != 0 || code_start == 4 || code_start == std::string::npos) {
        Fault(cell->line, "expected a cell header such as \"code 41 A\", found \"" + line + "\"");
        return false;
    }
    size_t code_end = line.find_first_of(" \t", code_start);
    // With no space after the digits, code_end is npos and substr takes the rest of the line.
    std::string digits = line.substr(code_start, code_end - code_start);
    int code = 0;
    // More than two digits is invalid. A bad digit adds -1 to the running value, but valid is then
    // false, so that value is never used.
    bool valid = digits.size() <= 2;
    for (char c : digits) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
        valid = valid && digit >= 0;
        code = code * 16 + digit;
    }
    if (!valid || code < kFontFirstCode || code > kLastCode) {
        Fault(cell->line, "\"" + digits + "\" is not a code of the font: write it in hex, 20..BF");
        return false;
    }
    cell->code = code;
    if (code_end != std::string::npos) {
        size_t label_start = line.find_first_not_of(" \t", code_end);
        // The label keeps everything from its first non-blank character, inner spaces included.
        if (label_start != std::string::npos) cell->label = line.substr(label_start);
    }
    return true;
}

bool FontParser::ParseRows(size_t index, Cell* cell) {
    for (int r = 0; r < kCellSize; ++r, ++index) {
        if (index >= lines_.size()) {
            // Ending mid-cell is reported at the file's last line.
            Fault(static_cast<int>(lines_.size()), "the file ends inside " + Name(*cell) +
                                                       ", after " + std::to_string(r) +
                                                       " of its 8 rows");
            return false;
        }
        const std::string& row = lines_[index];
        int line = static_cast<int>(index) + 1;
        std::string where = "row " + std::to_string(r) + " of " + Name(*cell);
        // Exactly eight characters, so trailing spaces count as a fault.
        if (row.size() != kCellSize) {
            Fault(line, where + " has " + std::to_string(row.size()) +
                            " characters; every row has exactly 8 ('#' or '.')");
            return false;
        }
        for (int x = 0; x < kCellSize; ++x) {
            if (row[x] == '#') {
                // Column x sets bit 7 - x, matching the layout DerivedWidth and PlaceCell read.
                cell->rows[r] |= static_cast<uint8_t>(0x80 >> x);
            } else if (row[x] != '.') {
                Fault(line, where + " has " + Quote(row[x]) + " in column " + std::to_string(x) +
                                "; use '#' for a glyph pixel and '.' for empty");
                return false;
            }
        }
    }
    return true;
}

void FontParser::CheckArt(const Cell& cell) {
    GlyphKind kind = KindOf(cell.code);
    uint8_t used_rows = 0;
    // Bit r is set when row r has any pixel.
    for (int r = 0; r < kCellSize; ++r)
        if (cell.rows[r] != 0) used_rows |= static_cast<uint8_t>(1 << r);

    // Blank and block cells return before the width check, so their table widths are never
    // compared.
    if (kind == GlyphKind::kBlank) {
        if (used_rows != 0) Fault(cell.line, Name(cell) + " must be empty (20, 7E, AE..BF are)");
        return;
    }
    if (used_rows == 0) {
        Fault(cell.line, Name(cell) + " is empty; only 20, 7E and AE..BF are blank");
        return;
    }
    if (kind == GlyphKind::kBlock) {
        for (uint8_t row : cell.rows) {
            // Every row must equal 0xFE exactly.
            if (row != kBlockRow) {
                Fault(cell.line, Name(cell) +
                                     " must be a solid block: columns 0..6 of all 8 rows filled, "
                                     "column 7 empty");
                return;
            }
        }
        return;
    }
    // Only the lowest offending row is named, and the width check still runs afterwards.
    if (uint8_t outside = used_rows & ~AllowedRows(kind); outside != 0) {
        Fault(cell.line, Name(cell) + " has pixels in row " +
                             std::to_string(std::countr_zero(outside)) + "; " + RowRule(kind));
    }
    int derived = DerivedWidth(cell.rows);
    int wanted = kFontWidths[cell.code - kFontFirstCode];
    if (derived != wanted) {
        Fault(cell.line, Name(cell) + " has width " + std::to_string(derived) + " (" +
                             std::to_string(derived - 1) + " columns from its leftmost to its " +
                             "rightmost pixel), but the width table needs " +
                             std::to_string(wanted) + " (" + std::to_string(wanted - 1) +
                             " columns)");
    }
}

void PlaceCell(const Cell& cell, uint8_t pixels[kSheetWidth * kSheetHeight]) {
    // Cells fill the sheet 40 to a row of 8-pixel squares, e.g. index 41 lands at left 8, top 8.
    int index = cell.code - kFontFirstCode;
    int left = kCellSize * (index % kCellsPerSheetRow);
    int top = kCellSize * (index / kCellsPerSheetRow);
    for (int r = 0; r < kCellSize; ++r)
        for (int x = 0; x < kCellSize; ++x)
            if (cell.rows[r] & (0x80 >> x))
                pixels[(top + r) * kSheetWidth + left + x] = kGlyphPixel;
}

}  // namespace

bool LoadFontSheet(const std::string& path, uint8_t pixels[320 * 200], std::string* error) {
    // The sheet starts all zero, so pixels outside the glyphs stay 0.
    std::memset(pixels, 0, kSheetWidth * kSheetHeight);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Removes the CR of CRLF line endings so rows measure eight characters.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }

    FontParser parser(path, std::move(lines));
    Cell cells[kFontCodeCount];
    // Cells are checked and placed only after a full parse, so every entry has been filled. Art
    // faults do not stop placement.
    if (parser.Parse(cells)) {
        for (const Cell& cell : cells) {
            parser.CheckArt(cell);
            PlaceCell(cell, pixels);
        }
    }
    error->clear();
    for (const std::string& fault : parser.faults()) *error += fault + "\n";
    // Drops the newline after the last fault.
    if (!error->empty()) error->pop_back();
    return error->empty();
}

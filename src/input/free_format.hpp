// Record reader of the input data file and the CPT data file.
//
// A text record is one whole line. A free-format record starts on a new line and holds a fixed
// number of values separated by blanks (tabs count as blanks) or by one comma with or without
// blanks around it; a line end counts as a blank, so a record may go on over further lines until
// all its values are read, and blank lines between its values are passed over. Whatever stands on
// the line of the record's last value after that value (a trailing comma, a unit, a comment,
// further numbers) is skipped.
//
// Values: an integer is an optional sign and digits; a real is an optional sign, digits with or
// without a decimal point (at least one digit) and an optional exponent e, E, d or D with an
// optional sign and digits ("5.83e+01", "0.", ".5", "-2", "1.5D0"). A real field takes an integer
// text too. Repeat counts ("3*0"), empty values (two commas in a row, or a comma opening a record)
// and a slash ending a record early are not part of this input and are refused, and so are "nan"
// and "inf" and numbers beyond the range of a double.
//
// No line may be longer than 1 MiB and no file larger than 256 MiB (model/read_limits.hpp): a
// file without line ends, or a stream of blank lines, is refused, not read into memory.
//
// A UTF-8 byte-order mark at the start of the file and a carriage return before each line end are
// dropped, so a file written on any system reads the same.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korva {

// An error in an input file, as "file:line: what was expected, what was found".
struct InputError {
    std::string message;
};

enum class FieldKind { Integer, Real };

// The name of a record or a value in messages, kept as its pieces and put together only when a
// message needs it: a run reads thousands of numbered records and names none of them when its
// input is right. head, middle, then the number when it is not negative, then tail: "the depth"
// " of soil point " 4, or "soil point " 4 " (first record)". The pieces are views: the texts must
// outlive the name (hence no conversion from a std::string).
struct Name {
    std::string_view head;
    std::string_view middle;
    int number = -1;
    std::string_view tail;

    Name() = default;
    Name(std::string_view h) : head(h) {}
    Name(const char* h) : head(h) {}
    Name(std::string_view h, int n, std::string_view t = {}) : head(h), number(n), tail(t) {}
    Name(std::string_view h, std::string_view m, int n) : head(h), middle(m), number(n) {}

    std::string text() const;
};

// One value of a free-format record and the name it has in messages ("the tip area").
struct FieldSpec {
    FieldKind kind = FieldKind::Real;
    Name name;
};

// A value as read, with the line it stands on.
struct FieldValue {
    std::int32_t integer = 0;  // for an Integer field
    double real = 0.0;         // for a Real field
    int line = 0;
};

// A file's text read whole into memory; `read_failed` when reading stopped at an error after
// `text`, which then reads as "a read error" where it ends.
struct InputText {
    std::string_view text;
    bool read_failed = false;
};

class RecordReader {
  public:
    // `max_bytes` (kMaxInputFileSize unless a test lowers it): a stream that goes on longer is
    // refused as "a file larger than N MiB".
    RecordReader(std::istream& in, std::string_view file_name,
                 std::size_t max_bytes = std::size_t{256} << 20);
    // Reads from the text in memory, with the same lines, limits and messages as from a stream
    // of it. The text must outlive the reader.
    RecordReader(InputText input, std::string_view file_name);

    // Reads the next line as a text record (without its line end).
    std::optional<InputError> read_text(std::string_view record_name, std::string& text);

    // Reads one free-format record of `fields.size()` values into `values` (same size), then
    // skips the rest of the line of its last value.
    std::optional<InputError> read_record(const Name& record_name,
                                          std::span<const FieldSpec> fields,
                                          std::span<FieldValue> values);

    // "file:line: what".
    InputError error_at(int line, std::string_view what) const;

    // After the last record: "file:line: ..." naming the first non-blank line left unread (a
    // value too many or too few in some record shifts every later value), or nothing.
    std::optional<std::string> unread_line_note();

  private:
    bool next_line();
    bool next_line_in_memory();
    bool read_failed() const;
    std::string found_at_end() const;  // the end of the file, a read error or a line too long

    std::istream* in_ = nullptr;  // null: the lines come from input_
    InputText input_;
    std::size_t next_ = 0;  // where the next line of input_ begins
    std::string file_name_;
    std::string held_;       // the line read from the stream
    std::string_view line_;  // the current line, without its line end
    std::size_t pos_ = 0;
    int line_number_ = 0;
    bool line_open_ = false;      // a free-format record is being read from line_
    bool too_long_ = false;       // reading stopped at a line longer than kMaxLineLength
    bool too_large_ = false;      // reading stopped past kMaxInputFileSize bytes
    std::size_t bytes_read_ = 0;  // from the stream, line ends counted
    std::size_t max_bytes_ = std::size_t{256} << 20;
};

// A count read from the file (`name`: "the number of soil points") must lie in 0..maximum, so
// that no list is ever filled past its storage.
std::optional<InputError> check_count(const RecordReader& reader, const FieldValue& count,
                                      std::string_view name, int maximum);

}  // namespace korva

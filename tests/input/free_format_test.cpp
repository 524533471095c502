#include "input/free_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ios>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "model/text_field.hpp"

namespace korva {
namespace {

// Builds n integer fields named by Name from a prefix and the index; the error at the title-less
// case shows Name("r", 1) reads as "r1".
std::vector<FieldSpec> integers(int n) {
    std::vector<FieldSpec> fields;
    for (int i = 1; i <= n; ++i) fields.push_back({FieldKind::Integer, Name("i", i)});
    return fields;
}

std::vector<FieldSpec> reals(int n) {
    std::vector<FieldSpec> fields;
    for (int i = 1; i <= n; ++i) fields.push_back({FieldKind::Real, Name("r", i)});
    return fields;
}

// Reads the records in order, each into a new values vector, and returns at the first error with
// its message. On success it returns an empty string, and out holds only the records read before
// any error.
std::string read_with(RecordReader& reader, const std::vector<std::vector<FieldSpec>>& records,
                      std::vector<std::vector<FieldValue>>& out) {
    out.clear();
    for (const auto& fields : records) {
        std::vector<FieldValue> values(fields.size());
        if (auto error = reader.read_record("the record", fields, values)) return error->message;
        out.push_back(values);
    }
    return "";
}

// Reads the records of `text` one after the other; returns the first error or "" and the values
// of every record in `out`. Read from a stream and from the text in memory, which must agree.
std::string read_all(const std::string& text, const std::vector<std::vector<FieldSpec>>& records,
                     std::vector<std::vector<FieldValue>>& out) {
    // The stream reader's message is the one returned. The memory reader must give the same
    // message and the same values, and mismatches are reported as test failures without stopping
    // the caller.
    std::istringstream in(text);
    RecordReader from_stream(in, "t.inp");
    const std::string message = read_with(from_stream, records, out);
    RecordReader from_memory(InputText{text}, "t.inp");
    std::vector<std::vector<FieldValue>> memory_out;
    EXPECT_EQ(read_with(from_memory, records, memory_out), message) << text;
    EXPECT_EQ(memory_out.size(), out.size()) << text;
    // Compares only up to the shorter record list, so a differing record count is reported once
    // instead of indexing past a vector's end.
    for (std::size_t r = 0; r < std::min(out.size(), memory_out.size()); ++r) {
        for (std::size_t v = 0; v < out[r].size(); ++v) {
            EXPECT_EQ(memory_out[r][v].integer, out[r][v].integer) << text;
            EXPECT_EQ(memory_out[r][v].real, out[r][v].real) << text;
            EXPECT_EQ(memory_out[r][v].line, out[r][v].line) << text;
        }
    }
    return message;
}

// What a reader makes of a file of a title, a record of two integers, a second title and
// whatever follows: each text, each error, then the note on lines left unread.
std::string text_record_text(RecordReader& reader) {
    // Builds a trace separated by '|': each call's error or "ok", the texts, the first integer and
    // the line of the second value. It ends with the unread-line note or "all read". Two readers
    // agree when their traces match.
    std::string seen;
    std::string text;
    const std::vector<FieldSpec> fields = integers(2);
    std::vector<FieldValue> values(2);
    const auto note = [&seen](const std::optional<InputError>& error) {
        seen += error ? error->message : "ok";
        seen += '|';
    };
    note(reader.read_text("the title", text));
    seen += text + '|';
    note(reader.read_record("the record", fields, values));
    seen += std::to_string(values[0].integer) + ' ' + std::to_string(values[1].line) + '|';
    note(reader.read_text("the second title", text));
    seen += text + '|';
    return seen + reader.unread_line_note().value_or("all read");
}

// A comma with blanks around it, a trailing comma, line ends between values, blank lines before
// the record and "junk" after its last value all still give 1 2 3 4.
TEST(FreeFormatTest, SeparatorsAreBlanksTabsOrOneComma) {
    // Each text holds the four integers 1 2 3 4 of one record.
    const char* texts[] = {
        "1 2 3 4",    "1,2,3,4",          "1 ,2 ,3 ,4",        "  1 , 2 , 3 , 4  ",
        "1\t2\t3\t4", "1,\t2\t,3 \t, 4",  "1 2 3 4,",          "1,2,3,4 ,",
        "1\n2\n3\n4", "1,\n2\n,3\n\n\n4", "1 2\n  \n3 4 junk", "\n\n1 2 3 4",
    };
    for (const char* text : texts) {
        std::vector<std::vector<FieldValue>> out;
        ASSERT_EQ(read_all(text, {integers(4)}, out), "") << text;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[0][static_cast<std::size_t>(i)].integer, i + 1);
    }
}

TEST(FreeFormatTest, RestOfTheLastValuesLineIsSkipped) {
    // Two records of two reals each; the second starts on the line after the first one's last
    // value, whatever stands behind that value.
    const char* texts[] = {
        "1 2\n3 4",       "1 2 data\n3 4", "1 2     ! values\n3 4", "1 2 ft\n3 4",
        "1 2 9 9 9\n3 4", "1 2,\n3 4",     "1\n2 99\n3\n4 x",       "1,2,\n3,4,",
    };
    for (const char* text : texts) {
        std::vector<std::vector<FieldValue>> out;
        ASSERT_EQ(read_all(text, {reals(2), reals(2)}, out), "") << text;
        EXPECT_EQ(out[0][0].real, 1.0) << text;
        EXPECT_EQ(out[0][1].real, 2.0) << text;
        EXPECT_EQ(out[1][0].real, 3.0) << text;
        EXPECT_EQ(out[1][1].real, 4.0) << text;
    }
}

TEST(FreeFormatTest, ValuesCarryTheLineTheyStandOn) {
    std::vector<std::vector<FieldValue>> out;
    ASSERT_EQ(read_all("title-less\n\n1\n\n 2 3\n4", {reals(1), integers(3)}, out),
              "t.inp:1: expected a real for r1, found 'title-less'");
    ASSERT_EQ(read_all("\n\n1\n\n 2 3\n4", {reals(1), integers(3)}, out), "");
    EXPECT_EQ(out[0][0].line, 3);
    EXPECT_EQ(out[1][0].line, 5);
    EXPECT_EQ(out[1][1].line, 5);
    EXPECT_EQ(out[1][2].line, 6);
}

// The accepted forms include a Fortran D or d exponent, a leading or trailing decimal point, an
// explicit sign, and leading zeros.
TEST(FreeFormatTest, RealTexts) {
    // Expected values: the decimal value of the text, rounded to the nearest double (the C++
    // literal of the same decimal).
    const struct {
        const char* text;
        double value;
    } rows[] = {
        {"5.83e+01", 58.3},
        {"1e0", 1.0},
        {"0E+00", 0.0},
        {"9.3E+00", 9.3},
        {"3.61E1", 36.1},
        {"0.", 0.0},
        {".5", 0.5},
        {"-2", -2.0},
        {"+4.5", 4.5},
        {"1.5D0", 1.5},
        {"2d-3", 0.002},
        {"1.e2", 100.0},
        {"-.25E+1", -2.5},
        {"29000000.00", 29000000.0},
        {"1.923e1", 19.23},
        {"0.1", 0.1},
        {"1.0499E+01", 10.499},
        {"2.59954E-1", 0.259954},
        {"-0", -0.0},
        {"007", 7.0},
        {"+2.5D-1", 0.25},
        {"-1d1", -10.0},
        {"+.5e1", 5.0},
    };
    for (const auto& row : rows) {
        std::vector<std::vector<FieldValue>> out;
        ASSERT_EQ(read_all(row.text, {reals(1)}, out), "") << row.text;
        EXPECT_EQ(out[0][0].real, row.value) << row.text;
    }
}

// The whole 32-bit range is accepted. The lowest value is written as -2147483647 - 1 because the
// literal 2147483648 does not fit in an int before it is negated.
TEST(FreeFormatTest, IntegerTexts) {
    const struct {
        const char* text;
        int value;
    } rows[] = {{"0", 0},
                {"-1", -1},
                {"+7", 7},
                {"0080", 80},
                {"2147483647", 2147483647},
                {"-2147483648", -2147483647 - 1}};
    for (const auto& row : rows) {
        std::vector<std::vector<FieldValue>> out;
        ASSERT_EQ(read_all(row.text, {integers(1)}, out), "") << row.text;
        EXPECT_EQ(out[0][0].integer, row.value) << row.text;
    }
}

TEST(FreeFormatTest, UnreadableValuesNameTheValueAndTheText) {
    const struct {
        const char* text;
        FieldKind kind;
        const char* message;
    } rows[] = {
        {"1.0", FieldKind::Integer, "t.inp:1: expected an integer for v, found '1.0'"},
        {"1e3", FieldKind::Integer, "t.inp:1: expected an integer for v, found '1e3'"},
        {"abc", FieldKind::Integer, "t.inp:1: expected an integer for v, found 'abc'"},
        {"+", FieldKind::Integer, "t.inp:1: expected an integer for v, found '+'"},
        {"+-1", FieldKind::Integer, "t.inp:1: expected an integer for v, found '+-1'"},
        {"2147483648", FieldKind::Integer,
         "t.inp:1: expected an integer for v, found '2147483648'"},
        {"\n\n 7x", FieldKind::Integer, "t.inp:3: expected an integer for v, found '7x'"},
        {"abc", FieldKind::Real, "t.inp:1: expected a real for v, found 'abc'"},
        {"1.2.3", FieldKind::Real, "t.inp:1: expected a real for v, found '1.2.3'"},
        {"e5", FieldKind::Real, "t.inp:1: expected a real for v, found 'e5'"},
        {".", FieldKind::Real, "t.inp:1: expected a real for v, found '.'"},
        {"1e", FieldKind::Real, "t.inp:1: expected a real for v, found '1e'"},
        {"1e+", FieldKind::Real, "t.inp:1: expected a real for v, found '1e+'"},
        {"+1D", FieldKind::Real, "t.inp:1: expected a real for v, found '+1D'"},
        {"+-1", FieldKind::Real, "t.inp:1: expected a real for v, found '+-1'"},
        {"1d2.5", FieldKind::Real, "t.inp:1: expected a real for v, found '1d2.5'"},
        {"--1", FieldKind::Real, "t.inp:1: expected a real for v, found '--1'"},
        {"1.5+3", FieldKind::Real, "t.inp:1: expected a real for v, found '1.5+3'"},
        {"0x10", FieldKind::Real, "t.inp:1: expected a real for v, found '0x10'"},
        {"nan", FieldKind::Real, "t.inp:1: expected a real for v, found 'nan'"},
        {"NaN", FieldKind::Real, "t.inp:1: expected a real for v, found 'NaN'"},
        {"inf", FieldKind::Real, "t.inp:1: expected a real for v, found 'inf'"},
        {"-Infinity", FieldKind::Real, "t.inp:1: expected a real for v, found '-Infinity'"},
        {"1e999", FieldKind::Real, "t.inp:1: expected a real for v, found '1e999'"},
        {"3*0", FieldKind::Real, "t.inp:1: expected a real for v, found '3*0'"},
        {"/", FieldKind::Real, "t.inp:1: expected a real for v, found '/'"},
        {"1/", FieldKind::Real, "t.inp:1: expected a real for v, found '1/'"},
        {"1;2", FieldKind::Real, "t.inp:1: expected a real for v, found '1;2'"},
    };
    for (const auto& row : rows) {
        std::istringstream in(row.text);
        RecordReader reader(in, "t.inp");
        const std::vector<FieldSpec> fields = {{row.kind, "v"}};
        std::vector<FieldValue> values(1);
        const auto error = reader.read_record("the record", fields, values);
        ASSERT_TRUE(error.has_value()) << row.text;
        EXPECT_EQ(error->message, row.message);
    }
}

// Two commas with only blanks between them, or a comma before the first value, leave an empty
// value. It is reported on the line where that empty value stands, even when the comma ends the
// line before.
TEST(FreeFormatTest, EmptyValuesAreRefused) {
    const std::vector<FieldSpec> fields = {{FieldKind::Real, "the first value"},
                                           {FieldKind::Integer, "the second value"}};
    const struct {
        const char* text;
        const char* message;
    } rows[] = {
        {"1,,2", "t.inp:1: expected an integer for the second value, found an empty value"},
        {"1 , , 2", "t.inp:1: expected an integer for the second value, found an empty value"},
        {"1,\n,2", "t.inp:2: expected an integer for the second value, found an empty value"},
        {",1 2", "t.inp:1: expected a real for the first value, found an empty value"},
        {"\n  ,1 2", "t.inp:2: expected a real for the first value, found an empty value"},
    };
    for (const auto& row : rows) {
        std::istringstream in(row.text);
        RecordReader reader(in, "t.inp");
        std::vector<FieldValue> values(2);
        const auto error = reader.read_record("the record", fields, values);
        ASSERT_TRUE(error.has_value()) << row.text;
        EXPECT_EQ(error->message, row.message);
    }
}

TEST(FreeFormatTest, EndOfFileNamesTheRecordAndHowFarItGot) {
    const std::vector<FieldSpec> mixed = {
        {FieldKind::Integer, "a"}, {FieldKind::Real, "b"}, {FieldKind::Real, "c"}};
    const struct {
        const char* text;
        std::vector<std::vector<FieldSpec>> records;
        const char* message;
    } rows[] = {
        // A missing record is placed on the line after the last one.
        {"", {reals(7)}, "t.inp:1: expected 7 reals for the record, found the end of the file"},
        {"1 2\n",
         {integers(2), integers(1)},
         "t.inp:2: expected an integer for the record, found the end of the file"},
        {"1 2\n\n\n",
         {reals(2), reals(1)},
         "t.inp:4: expected a real for the record, found the end of the file"},
        // A record cut short ends on the last line.
        {"1 2 3\n4 5", {reals(7)}, "t.inp:2: expected 7 reals for the record, found 5"},
        {"1 2 3\n4 5\n\n", {integers(7)}, "t.inp:3: expected 7 integers for the record, found 5"},
        {"1 2.5", {mixed}, "t.inp:1: expected 3 values for the record, found 2"},
    };
    for (const auto& row : rows) {
        std::vector<std::vector<FieldValue>> out;
        EXPECT_EQ(read_all(row.text, row.records, out), row.message) << row.text;
    }
}

TEST(FreeFormatTest, TextRecordsAreWholeLines) {
    std::istringstream in("  Title, with commas  \n\n1 2 x\nnext line\n");
    RecordReader reader(in, "t.inp");
    std::string text;
    ASSERT_FALSE(reader.read_text("the title", text));
    EXPECT_EQ(text, "  Title, with commas  ");
    ASSERT_FALSE(reader.read_text("the title", text));
    EXPECT_EQ(text, "");
    const std::vector<FieldSpec> fields = reals(2);
    std::vector<FieldValue> values(2);
    ASSERT_FALSE(reader.read_record("the record", fields, values));
    ASSERT_FALSE(reader.read_text("the title", text));
    EXPECT_EQ(text, "next line");
    const auto error = reader.read_text("the last title", text);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, "t.inp:5: expected the last title, found the end of the file");
}

TEST(FreeFormatTest, ByteOrderMarkAndCarriageReturnsAreDropped) {
    std::istringstream in("\xEF\xBB\xBFTitle\r\n1,\r\n2 \r\n3\r\nx\xEF\xBB\xBF\r\n");
    RecordReader reader(in, "t.inp");
    std::string text;
    ASSERT_FALSE(reader.read_text("the title", text));
    EXPECT_EQ(text, "Title");
    const std::vector<FieldSpec> fields = integers(2);
    std::vector<FieldValue> values(2);
    ASSERT_FALSE(reader.read_record("the record", fields, values));
    EXPECT_EQ(values[1].integer, 2);
    EXPECT_EQ(values[1].line, 3);
    ASSERT_FALSE(reader.read_text("the title", text));
    EXPECT_EQ(text, "3");
    // Only a mark at the start of the file is dropped.
    ASSERT_FALSE(reader.read_text("the title", text));
    EXPECT_EQ(text, "x\xEF\xBB\xBF");
}

TEST(FreeFormatTest, ByteOrderMarkBeforeAValue) {
    // A blank may stand between the byte order mark and the first value.
    std::istringstream in("\xEF\xBB\xBF 12\r\n");
    RecordReader reader(in, "t.inp");
    const std::vector<FieldSpec> fields = integers(1);
    std::vector<FieldValue> values(1);
    ASSERT_FALSE(reader.read_record("the record", fields, values));
    EXPECT_EQ(values[0].integer, 12);
}

TEST(FreeFormatTest, TextInMemoryReadsAsItsStream) {
    // kMaxLineLength characters is the longest line allowed. The cases go one character over,
    // count the carriage return, and put a long line before and after the last record. Each trace,
    // errors and unread-line note included, must match between memory and stream.
    const std::string line_limit(kMaxLineLength, 'x');
    const std::string texts[] = {
        "Title\n1 2\nSecond\n",
        "Title\n1 2\nSecond",  // no line end after the last line
        "\xEF\xBB\xBFTitle\r\n1,\r\n2 \r\nSecond\r\n\r\n  \r\nleft over\r\n",
        "\xEF\xBB\xBF",
        "",
        "Title\n\n\n1\n\n2 3 4\n\nSecond\n \t \n\n",
        "Title\n1 2\n",
        "Title\n1 x\n",
        "Title\r\r\n1 2\r\n\r",
        line_limit + "\n1 2\n" + line_limit,         // lines of the longest length allowed
        line_limit + "x\n1 2\n",                     // one character more
        line_limit + "\r\n1 2\n",                    // the carriage return counted
        "Title\n1 2\nSecond\n" + line_limit + "yz",  // too long after the last record
        "Title\n1 2\n" + line_limit + "y",
    };
    for (const std::string& text : texts) {
        std::istringstream in(text);
        RecordReader from_stream(in, "t.inp");
        RecordReader from_memory(InputText{text}, "t.inp");
        EXPECT_EQ(text_record_text(from_memory), text_record_text(from_stream))
            << text.substr(0, 40);
    }
}

// A stream whose device fails after the given text, as a file on a lost network drive does.
class FailingBuffer : public std::streambuf {
  public:
    // Hands out its text once. The next underflow throws ios_base::failure, so the reader sees a
    // read error after "Title\n1 2\n3".
    explicit FailingBuffer(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

  protected:
    int_type underflow() override { throw std::ios_base::failure("device lost"); }

  private:
    std::string text_;
};

TEST(FreeFormatTest, ReadErrorsAreNotTakenForTheEndOfTheFile) {
    FailingBuffer buffer("Title\n1 2\n3");
    std::istream in(&buffer);
    RecordReader reader(in, "t.inp");
    std::string text;
    ASSERT_FALSE(reader.read_text("the title", text));
    const std::vector<FieldSpec> fields = integers(2);
    std::vector<FieldValue> values(2);
    ASSERT_FALSE(reader.read_record("the record", fields, values));
    const auto error = reader.read_record("the record", fields, values);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, "t.inp:3: expected 2 integers for the record, found a read error");
    // The same from the lines read whole before the error, in memory.
    RecordReader from_memory(InputText{"Title\n1 2\n", true}, "t.inp");
    ASSERT_FALSE(from_memory.read_text("the title", text));
    ASSERT_FALSE(from_memory.read_record("the record", fields, values));
    const auto memory_error = from_memory.read_record("the record", fields, values);
    ASSERT_TRUE(memory_error.has_value());
    EXPECT_EQ(memory_error->message, error->message);
}

// An endless stream of blank lines (a pipe or a device that never ends).
class BlankLines : public std::streambuf {
  public:
    // 65536 newlines handed out again on every underflow, so the stream never ends.
    BlankLines() : lines_(std::size_t{1} << 16, '\n') {}

  protected:
    int_type underflow() override {
        setg(lines_.data(), lines_.data(), lines_.data() + lines_.size());
        return traits_type::to_int_type('\n');
    }

  private:
    std::string lines_;
};

TEST(FreeFormatTest, AStreamStopsPastTheLargestInputFile) {
    BlankLines buffer;
    std::istream in(&buffer);
    RecordReader reader(in, "t.inp");
    std::vector<FieldValue> values(1);
    // An integer is sought past every blank line, so only the size limit ends the read.
    const auto error = reader.read_record("the record", integers(1), values);
    ASSERT_TRUE(error.has_value());
    // 2^28 blank lines of one byte each fill 256 MiB; the next one is refused.
    EXPECT_EQ(error->message,
              "t.inp:268435457: expected an integer for the record, found a file "
              "larger than 256 MiB");
}

TEST(FreeFormatTest, CountsOutsideTheirRange) {
    std::istringstream in;
    RecordReader reader(in, "t.inp");
    // The count's line, 4, is the line the error names.
    FieldValue count{.integer = 81, .real = 0.0, .line = 4};
    auto error = check_count(reader, count, "the number of soil points", 80);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, "t.inp:4: the number of soil points is 81, at most 80 are allowed");
    count.integer = -1;
    error = check_count(reader, count, "the number of soil points", 80);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, "t.inp:4: the number of soil points is -1, it must not be negative");
    // The range is 0 to the maximum, both included: 0, 1 and 80 pass, while 81 and -1 get the two
    // messages above.
    for (int n : {0, 1, 80}) {
        count.integer = n;
        EXPECT_FALSE(check_count(reader, count, "the number of soil points", 80)) << n;
    }
}

}  // namespace
}  // namespace korva

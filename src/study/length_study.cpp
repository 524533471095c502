// Capacity against pile length: one run per embedded length, each a pile of its own, on worker
// threads that take the next length from a shared counter.
#include "korva/length_study.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>

namespace korva {
namespace {

// More lengths than any study needs; a range beyond it is refused rather than allocated.
constexpr std::size_t kMaxLengths = 10000;

// Shortest text that reads back to the same double ("55", "12.5", "1e+20").
std::string number_text(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// A number of the JSON document: null where it is not finite (JSON has no NaN).
std::string json_number(double value) {
    return std::isfinite(value) ? number_text(value) : std::string("null");
}

// The length unit of the run's unit system, as a plain name.
const char* length_name(const ResultUnits& units) {
    return units.system == 1 ? "ft" : "m";
}
const char* force_name(const ResultUnits& units) {
    return units.system == 1 ? "kip" : "kN";
}

// A value of a free-format record: where its text stands in the input.
struct Token {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Walks the input the way the record reader does: three text lines, then records of values
// separated by blanks, tabs or a comma, over as many lines as they need, the rest of the line of
// a record's last value skipped.
class RecordWalk {
  public:
    explicit RecordWalk(std::string_view text) : text_(text) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    bool skip_line() {
        const std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) {
            pos_ = text_.size();
            return false;
        }
        pos_ = end + 1;
        return true;
    }

    // The next `count` values of a record into `values`; false when the text ends first.
    bool record(std::size_t count, std::vector<Token>& values) {
        values.clear();
        while (values.size() < count) {
            while (pos_ < text_.size() && is_separator(text_[pos_])) ++pos_;
            if (pos_ == text_.size()) return false;
            const std::size_t begin = pos_;
            while (pos_ < text_.size() && !is_separator(text_[pos_])) ++pos_;
            values.push_back({begin, pos_});
        }
        skip_line();
        return true;
    }

  private:
    static bool is_separator(char c) {
        return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A real as the record reader reads it (an exponent may be written with D).
std::optional<double> real_of(std::string_view text) {
    std::string value(text);
    std::replace(value.begin(), value.end(), 'D', 'E');
    std::replace(value.begin(), value.end(), 'd', 'e');
    if (!value.empty() && value.front() == '+') value.erase(0, 1);
    double result = 0.0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(result)) {
        return std::nullopt;
    }
    return result;
}

// The input data file's text of a job: its own, or the file its control lines name.
std::optional<std::string> input_text_of(const Job& job) {
    if (job.input_text) return job.input_text;
    const std::optional<JobFiles> files = job_files(job);
    if (!files) return std::nullopt;
    std::filesystem::path path(files->input);
    if (path.is_relative() && !job.directory.empty()) path = job.directory / path;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

LengthStudy stopped(LengthStudy study, std::string message) {
    study.status = kStatusStopped;
    study.stop_message = std::move(message);
    return study;
}

// The stop of the job as it stands (a control file or an input that cannot be read), or a
// plain reason when it runs after all.
LengthStudy stop_of_job(const Job& job, LengthStudy study, const std::string& reason) {
    Job plain = job;
    plain.outputs = OutputMode::none;
    plain.console = nullptr;
    const Result result = run(plain);
    return stopped(std::move(study), result.completed() ? reason : result.stop_message);
}

// The runs, one per length, on worker threads taking the next index from `next`.
void run_lengths(const Job& base, const std::vector<std::string>& inputs,
                 std::vector<Result>& results, unsigned workers) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < inputs.size(); i = next.fetch_add(1)) {
            Job job = base;
            job.input_text = inputs[i];
            results[i] = run(job);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < workers; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads: the ones started and this one share the lengths
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();
}

}  // namespace

std::vector<double> length_range(double from, double to, double step) {
    std::vector<double> lengths;
    if (!(step > 0.0) || !std::isfinite(from) || !std::isfinite(to) || !std::isfinite(step) ||
        to < from) {
        return lengths;
    }
    const double count = std::floor((to - from) / step + 1.0e-6) + 1.0;
    if (count > static_cast<double>(kMaxLengths)) return lengths;
    const auto n = static_cast<std::size_t>(count);
    lengths.reserve(n);
    // Each length from its index, so that no sum of steps drifts ("0.1" added thirty times).
    for (std::size_t i = 0; i < n; ++i) lengths.push_back(from + static_cast<double>(i) * step);
    return lengths;
}

std::optional<std::string> with_embedded_length(const std::string& input_text, double length,
                                                std::string* error) {
    const auto fail = [error](const std::string& why) -> std::optional<std::string> {
        if (error != nullptr) *error = why;
        return std::nullopt;
    };
    RecordWalk walk(input_text);
    std::vector<Token> values;
    for (int line = 0; line < 3; ++line) {
        if (!walk.skip_line()) return fail("the input data file ends before its pile record");
    }
    if (!walk.record(4, values) || !walk.record(7, values)) {
        return fail("the input data file ends before its pile record");
    }
    const Token& total = values[5];
    const Token& stickup = values[6];
    const std::string_view text(input_text);
    const std::optional<double> above =
        real_of(text.substr(stickup.begin, stickup.end - stickup.begin));
    if (!above) return fail("the stickup length of the pile record is not a number");
    std::string changed = input_text;
    changed.replace(total.begin, total.end - total.begin, number_text(length + *above));
    return changed;
}

LengthStudy length_study(const Job& job, const std::vector<double>& lengths,
                         unsigned workers) noexcept {
    LengthStudy study;
    try {
        study.lengths = lengths;
        if (lengths.empty()) return stopped(std::move(study), "no pile length to study");
        if (lengths.size() > kMaxLengths) {
            return stopped(std::move(study), "at most " + std::to_string(kMaxLengths) +
                                                 " pile lengths can be studied at once");
        }
        for (double length : lengths) {
            if (!(length > 0.0) || !std::isfinite(length)) {
                return stopped(std::move(study), "a pile length of " + number_text(length) +
                                                     " cannot be studied: it must be positive");
            }
        }
        const std::optional<std::string> input = input_text_of(job);
        if (!input) {
            return stop_of_job(job, std::move(study), "the input data file cannot be read");
        }
        std::vector<std::string> inputs;
        inputs.reserve(lengths.size());
        for (double length : lengths) {
            std::string why;
            std::optional<std::string> changed = with_embedded_length(*input, length, &why);
            if (!changed) return stop_of_job(job, std::move(study), why);
            inputs.push_back(std::move(*changed));
        }
        Job base = job;
        base.outputs = OutputMode::none;
        base.console = nullptr;
        if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
        workers = static_cast<unsigned>(std::min<std::size_t>(workers, lengths.size()));
        std::vector<Result> results(lengths.size());
        run_lengths(base, inputs, results, workers);

        for (std::size_t i = 0; i < results.size(); ++i) {
            if (!results[i].completed()) {
                std::string unit = results[i].input_read ? length_name(results[i].units) : "";
                return stopped(std::move(study), "embedded length " + number_text(lengths[i]) +
                                                     (unit.empty() ? "" : " " + unit) + ": " +
                                                     results[i].stop_message);
            }
        }
        study.units = results.front().units;
        study.tension = results.front().input.tension;
        for (const MethodCapacity& m : results.front().methods) {
            MethodLengthStudy column;
            column.id = m.id;
            column.name = m.name;
            column.printed = m.printed;
            column.rows.reserve(lengths.size());
            study.methods.push_back(std::move(column));
        }
        for (std::size_t i = 0; i < results.size(); ++i) {
            for (MethodLengthStudy& column : study.methods) {
                const MethodCapacity* m = results[i].method(column.id);
                LengthCapacity row;
                row.length = lengths[i];
                if (m != nullptr && !m->rows.empty()) {
                    const CapacityRow& tip = m->rows.back();
                    row.tip_length = tip.length_below_ground;
                    row.skin_friction = tip.skin_friction;
                    row.end_bearing = tip.end_bearing;
                    row.ultimate = tip.ultimate;
                    row.plugged = tip.plugged;
                }
                column.rows.push_back(row);
            }
        }
        study.status = kStatusCompleted;
        return study;
    } catch (const std::exception& e) {
        return stopped(LengthStudy{}, std::string("the length study could not run: ") + e.what());
    } catch (...) {
        return stopped(LengthStudy{}, "the length study could not run");
    }
}

LoadCarried load_carried(const MethodLengthStudy& method, double load) {
    LoadCarried carried;
    const std::vector<LengthCapacity>& rows = method.rows;
    std::size_t i = 0;
    while (i < rows.size() && !(rows[i].ultimate >= load)) ++i;
    if (i == rows.size()) return carried;
    carried.shortest = rows[i].length;
    while (++i < rows.size()) {
        if (rows[i].ultimate >= load) continue;
        LengthSpan span{rows[i].length, rows[i].length};
        while (i + 1 < rows.size() && !(rows[i + 1].ultimate >= load)) span.to = rows[++i].length;
        carried.shortfalls.push_back(span);
    }
    return carried;
}

std::string length_study_csv(const LengthStudy& study) {
    const std::string length = length_name(study.units);
    const std::string force = force_name(study.units);
    std::string out = "method_id,method,embedded_length_" + length + ",tip_length_" + length +
                      ",skin_friction_" + force +
                      (study.tension ? ",self_weight_" : ",end_bearing_") + force +
                      ",ultimate_capacity_" + force + ",plugged\n";
    for (const MethodLengthStudy& m : study.methods) {
        if (!m.printed) continue;
        std::string name = m.name;
        if (name.find_first_of(",\"\n") != std::string::npos) name = '"' + name + '"';
        for (const LengthCapacity& r : m.rows) {
            out += std::to_string(m.id) + ',' + name + ',' + number_text(r.length) + ',' +
                   number_text(r.tip_length) + ',' + number_text(r.skin_friction) + ',' +
                   number_text(r.end_bearing) + ',' + number_text(r.ultimate) + ',' +
                   (r.plugged ? "1" : "0") + '\n';
        }
    }
    return out;
}

std::string length_study_json(const LengthStudy& study) {
    const std::string end = study.tension ? "self_weight" : "end_bearing";
    std::string out = "{\n  \"units\": {\"length\": \"" + std::string(length_name(study.units)) +
                      "\", \"force\": \"" + force_name(study.units) + "\"},\n  \"methods\": [";
    bool first = true;
    for (const MethodLengthStudy& m : study.methods) {
        if (!m.printed) continue;
        // Method names are plain ASCII without quotes or backslashes ("ICP/MTD").
        out += std::string(first ? "\n" : ",\n") + "    {\"id\": " + std::to_string(m.id) +
               ", \"name\": \"" + m.name + "\", \"rows\": [";
        first = false;
        for (std::size_t i = 0; i < m.rows.size(); ++i) {
            const LengthCapacity& r = m.rows[i];
            out += std::string(i == 0 ? "\n" : ",\n") +
                   "      {\"embedded_length\": " + json_number(r.length) +
                   ", \"tip_length\": " + json_number(r.tip_length) +
                   ", \"skin_friction\": " + json_number(r.skin_friction) + ", \"" + end +
                   "\": " + json_number(r.end_bearing) +
                   ", \"ultimate_capacity\": " + json_number(r.ultimate) +
                   ", \"plugged\": " + (r.plugged ? "true" : "false") + "}";
        }
        out += m.rows.empty() ? "]}" : "\n    ]}";
    }
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

}  // namespace korva

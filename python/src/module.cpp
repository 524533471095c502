// The Python extension `korva._korva`: runs jobs given as texts, in memory, with the interpreter
// lock released, and hands the structured result over as numbers and numpy arrays. The Python
// package around it (python/korva) builds the texts and the tables; this file only converts.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "input/free_format.hpp"
#include "korva/cone_checks.hpp"
#include "korva/job.hpp"
#include "korva/korva.hpp"
#include "korva/methods.hpp"
#include "korva/result.hpp"
#include "korva/run_context.hpp"
#include "korva/workspace.hpp"

// The engine's CSV and JSON writers, in builds that have them (python/CMakeLists.txt defines
// the macro); without them the package writes its own tables (python/korva/_export.py).
#ifdef KORVA_PYTHON_HAS_EXPORT
#include "korva/export.hpp"
#endif

// The readers of cone data from the field (GEF, AGS4, BRO XML), in builds that have them.
#ifdef KORVA_PYTHON_HAS_CPT_IMPORT
#include "cpt_import/read_cpt.hpp"
#endif

namespace py = pybind11;

namespace {

// Texts go both ways byte for byte: the package hands over the files' bytes (decoded and encoded
// as Latin-1, one character per byte), and the engine's texts come back decoded the same way, so
// a title in any 8-bit code page reads, runs and is written back unchanged.
py::str latin1(const std::string& bytes) {
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeLatin1(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr));
}

py::object optional_latin1(const std::optional<std::string>& bytes) {
    if (!bytes) return py::none();
    return latin1(*bytes);
}

// A Python exception with an engine message (file names and values quoted as read).
[[noreturn]] void throw_input_error(const std::string& message) {
    PyErr_SetObject(PyExc_ValueError, latin1(message).ptr());
    throw py::error_already_set();
}

// One job as the package hands it over: the input data file's text, the CPT data file's text
// (empty: no cone data), the input's name used in the report header and messages, and the
// control lines' version label and two header lines (the head of the report).
struct JobTexts {
    std::string input;
    std::string cpt;
    std::string name;
    std::array<std::string, 3> heading{"korva", "", ""};
};

// The name and the heading become lines of the control lines: a line break in one would add
// lines there (a CPT data file the caller never named, for one), so control characters are
// refused, as the package refuses them before it gets here.
JobTexts checked_texts(std::string input, std::string cpt, std::string name,
                       std::array<std::string, 3> heading) {
    const auto refuse = [](std::string_view text, const char* field) {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7f) {
                throw py::value_error(std::string(field) +
                                      ": holds a line break or another control character");
            }
        }
    };
    refuse(name, "name");
    refuse(heading[0], "heading version label");
    refuse(heading[1], "heading line 1");
    refuse(heading[2], "heading line 2");
    return {std::move(input), std::move(cpt), std::move(name), std::move(heading)};
}

// Runs one job in memory: the report and the plot data file are kept in the result when
// `keep_text` is set, and not written at all otherwise (no file in either case). `workspace`:
// the memory of the thread's earlier runs (korva/workspace.hpp), or none.
korva::Result run_texts(const JobTexts& texts, bool keep_text,
                        korva::Workspace* workspace = nullptr) {
    korva::Job job = korva::job_from_texts(texts.input, texts.cpt, texts.name);
    if (std::optional<korva::JobFiles> files = korva::job_files(job)) {
        files->version_label = texts.heading[0];
        files->header_line_1 = texts.heading[1];
        files->header_line_2 = texts.heading[2];
        job.control_text = korva::control_lines(*files);
    }
    if (!keep_text) job.outputs = korva::OutputMode::none;
    return korva::run(job, workspace);
}

// A numpy array of one double field of every element of `items`.
template <typename T, typename F>
py::array_t<double> column(const std::vector<T>& items, F field) {
    py::array_t<double> out(static_cast<py::ssize_t>(items.size()));
    double* data = out.mutable_data();
    for (std::size_t i = 0; i < items.size(); ++i) data[i] = field(items[i]);
    return out;
}

py::dict curve_points(const std::vector<korva::CurvePoint>& points) {
    py::dict d;
    d["load"] = column(points, [](const korva::CurvePoint& p) { return p.load; });
    d["movement"] = column(points, [](const korva::CurvePoint& p) { return p.movement; });
    return d;
}

py::list tz_curves(const std::vector<korva::TzCurve>& curves) {
    py::list out;
    for (const korva::TzCurve& c : curves) {
        py::dict d = curve_points(c.points);
        d["number"] = c.number;
        d["depth"] = c.depth;
        d["in_range"] = c.in_range;
        out.append(d);
    }
    return out;
}

py::dict method_rows(const korva::MethodCapacity& m) {
    using Row = korva::CapacityRow;
    const std::vector<Row>& rows = m.rows;
    py::dict d;
    d["length"] = column(rows, [](const Row& r) { return r.length_below_ground; });
    d["depth"] = column(rows, [](const Row& r) { return r.tip_depth; });
    d["skin_friction"] = column(rows, [](const Row& r) { return r.skin_friction; });
    d["end_bearing"] = column(rows, [](const Row& r) { return r.end_bearing; });
    d["ultimate"] = column(rows, [](const Row& r) { return r.ultimate; });
    d["plug"] = column(rows, [](const Row& r) { return r.plug_length; });
    py::array_t<bool> plugged(static_cast<py::ssize_t>(rows.size()));
    bool* flags = plugged.mutable_data();
    for (std::size_t i = 0; i < rows.size(); ++i) flags[i] = rows[i].plugged;
    d["plugged"] = plugged;
    d["unit_side_friction"] = column(rows, [](const Row& r) { return r.unit_side_friction; });
    return d;
}

py::dict method_info(const korva::MethodCapacity& m) {
    py::dict d;
    d["id"] = m.id;
    d["name"] = m.name;
    d["title"] = m.title;
    d["pass"] = m.pass;
    d["cone_based"] = m.cone_based;
    d["printed"] = m.printed;
    d["self_weight"] = m.self_weight;
    d["plug_column"] = m.plug_column;
    return d;
}

py::dict units(const korva::ResultUnits& u) {
    py::dict d;
    d["system"] = u.system;
    d["length"] = u.length;
    d["small_length"] = u.small_length;
    d["force"] = u.force;
    d["stress"] = u.stress;
    d["density"] = u.density;
    d["area"] = u.area;
    d["modulus"] = u.modulus;
    return d;
}

py::dict load_settlement(const korva::LoadSettlementResult& ls) {
    using Point = korva::SettlementPoint;
    py::dict d;
    d["ran"] = ls.ran;
    d["transfer_method"] = ls.transfer_method;
    d["transfer_method_ran"] = ls.transfer_method_ran;
    d["head_load"] = column(ls.curve, [](const Point& p) { return p.head_load; });
    d["head_movement"] = column(ls.curve, [](const Point& p) { return p.head_movement; });
    d["tip_load"] = column(ls.curve, [](const Point& p) { return p.tip_load; });
    d["tip_movement"] = column(ls.curve, [](const Point& p) { return p.tip_movement; });
    d["tip_curve"] = curve_points(ls.tip_curve);
    d["layer_curves"] = tz_curves(ls.layer_curves);
    d["node_curves"] = tz_curves(ls.node_curves);
    py::list distributions;
    for (const korva::LoadDistribution& ld : ls.distributions) {
        using Seg = korva::DistributionPoint;
        py::dict s;
        s["tip_movement"] = ld.tip_movement;
        s["position"] = column(ld.segments, [](const Seg& p) { return p.position; });
        s["load"] = column(ld.segments, [](const Seg& p) { return p.load; });
        s["movement"] = column(ld.segments, [](const Seg& p) { return p.movement; });
        distributions.append(s);
    }
    d["distributions"] = distributions;
    return d;
}

// The rest of the input echo: None when the run stopped at the input checks, before it.
py::object input_echo(const korva::InputEcho& e) {
    if (!e.captured) return py::none();
    using Soil = korva::EchoSoilPoint;
    using Row = korva::EchoSectionRow;
    py::dict d;
    d["title_lines"] = py::make_tuple(latin1(e.title_lines[0]), latin1(e.title_lines[1]),
                                      latin1(e.title_lines[2]));
    d["reduced_unit_values"] = e.reduced_unit_values;
    d["usace_critical_depth_option"] = e.usace_critical_depth_option;
    d["usace_critical_depth"] = e.usace_critical_depth;
    d["usace_long_pile"] = e.usace_long_pile;
    d["icp_clay_drained"] = e.icp_clay_drained;
    d["tension_factor"] = e.tension_factor;
    d["pile_perimeter"] = e.pile_perimeter;
    d["tip_area"] = e.tip_area;
    d["taper_angle"] = e.taper_angle;
    d["elastic_modulus"] = e.elastic_modulus;
    d["section_area_mode"] = e.section_area_mode;
    d["section_area"] = e.section_area;
    d["section_distance"] = column(e.sections, [](const Row& r) { return r.distance; });
    d["section_areas"] = column(e.sections, [](const Row& r) { return r.area; });
    d["end_section_length"] = e.end_section_length;
    d["end_section_inside_diameter"] = e.end_section_inside_diameter;
    py::dict soil;
    soil["depth"] = column(e.soil, [](const Soil& p) { return p.depth; });
    soil["soil_type"] = column(e.soil, [](const Soil& p) { return p.soil_type; });
    soil["earth_pressure_coef"] =
        column(e.soil, [](const Soil& p) { return p.earth_pressure_coef; });
    soil["effective_unit_weight"] =
        column(e.soil, [](const Soil& p) { return p.effective_unit_weight; });
    soil["friction_angle"] = column(e.soil, [](const Soil& p) { return p.friction_angle; });
    soil["bearing_factor"] = column(e.soil, [](const Soil& p) { return p.bearing_factor; });
    soil["max_unit_friction"] = column(e.soil, [](const Soil& p) { return p.max_unit_friction; });
    soil["max_unit_bearing"] = column(e.soil, [](const Soil& p) { return p.max_unit_bearing; });
    py::array_t<bool> friction_unset(static_cast<py::ssize_t>(e.soil.size()));
    py::array_t<bool> bearing_unset(static_cast<py::ssize_t>(e.soil.size()));
    for (std::size_t i = 0; i < e.soil.size(); ++i) {
        friction_unset.mutable_data()[i] = e.soil[i].friction_limit_unset;
        bearing_unset.mutable_data()[i] = e.soil[i].bearing_limit_unset;
    }
    soil["friction_limit_unset"] = friction_unset;
    soil["bearing_limit_unset"] = bearing_unset;
    soil["undrained_shear_strength"] =
        column(e.soil, [](const Soil& p) { return p.undrained_shear_strength; });
    soil["remolded_shear_strength"] =
        column(e.soil, [](const Soil& p) { return p.remolded_shear_strength; });
    soil["blow_count"] = column(e.soil, [](const Soil& p) { return p.blow_count; });
    soil["plasticity_index"] = column(e.soil, [](const Soil& p) { return p.plasticity_index; });
    soil["cpt_qc"] = column(e.soil, [](const Soil& p) { return p.cpt_qc; });
    soil["unit_skin_friction"] = column(e.soil, [](const Soil& p) { return p.unit_skin_friction; });
    soil["unit_end_bearing"] = column(e.soil, [](const Soil& p) { return p.unit_end_bearing; });
    soil["lrfd_friction_factor"] =
        column(e.soil, [](const Soil& p) { return p.lrfd_friction_factor; });
    soil["lrfd_bearing_factor"] =
        column(e.soil, [](const Soil& p) { return p.lrfd_bearing_factor; });
    soil["z_peak"] = column(e.soil, [](const Soil& p) { return p.z_peak; });
    soil["t_residual"] = column(e.soil, [](const Soil& p) { return p.t_residual; });
    soil["program_bearing_factor"] =
        column(e.soil, [](const Soil& p) { return p.program_bearing_factor; });
    soil["fhwa_nq"] = column(e.soil, [](const Soil& p) { return p.fhwa_nq; });
    soil["usace_nq"] = column(e.soil, [](const Soil& p) { return p.usace_nq; });
    d["soil"] = soil;
    return d;
}

// The banner's version label, the control file's two heading lines and its file names.
py::dict report_heading(const korva::ReportHeading& h) {
    py::dict d;
    d["version_label"] = latin1(h.version_label);
    d["lines"] = py::make_tuple(latin1(h.lines[0]), latin1(h.lines[1]));
    d["input_name"] = latin1(h.input_name);
    d["report_name"] = latin1(h.report_name);
    d["plot_name"] = latin1(h.plot_name);
    return d;
}

py::dict input_summary(const korva::InputSummary& in) {
    py::dict d;
    d["titles"] = py::make_tuple(latin1(in.titles[0]), latin1(in.titles[1]), latin1(in.titles[2]));
    d["pile_type"] = in.pile_type;
    d["end_condition"] = in.end_condition;
    d["pile_length"] = in.pile_length;
    d["stickup_length"] = in.stickup_length;
    d["embedded_length"] = in.embedded_length;
    d["outside_diameter"] = in.outside_diameter;
    d["inside_diameter"] = in.inside_diameter;
    d["batter_angle"] = in.batter_angle;
    d["zero_friction_length"] = in.zero_friction_length;
    d["water_table_depth"] = in.water_table_depth;
    d["soil_profile_depth"] = in.soil_profile_depth;
    d["length_increment"] = in.length_increment;
    using Soil = korva::SoilPoint;
    d["soil_depth"] = column(in.soil, [](const Soil& p) { return p.depth; });
    d["soil_type"] = column(in.soil, [](const Soil& p) { return static_cast<double>(p.type); });
    d["cpt_qc_column"] = column(in.soil, [](const Soil& p) { return p.cpt_qc; });
    d["cpt_depth"] = column(in.cpt, [](const korva::CptPoint& p) { return p.depth; });
    d["cpt_qc"] = column(in.cpt, [](const korva::CptPoint& p) { return p.qc; });
    d["method_flags"] = in.method_flags;
    d["transfer_method"] = in.transfer_method;
    d["soil_table_option"] = in.soil_table_option;
    d["plug_option"] = in.plug_option;
    d["tension"] = in.tension;
    d["echo"] = input_echo(in.echo);
    return d;
}

// The values of a result that are not finite numbers (NaN, or infinite after an overflow): the
// first of each quantity, as (method id, 0 for the load-settlement analysis; quantity; position
// from 1: the penetration, or the tip movement or point of a curve; value).
py::list non_finite(const korva::Result& r) {
    py::list out;
    const auto scan = [&out](int method, const char* quantity, std::size_t count, auto value) {
        for (std::size_t i = 0; i < count; ++i) {
            const double v = value(i);
            if (!std::isfinite(v)) {
                out.append(py::make_tuple(method, quantity, i + 1, v));
                return;
            }
        }
    };
    for (const korva::MethodCapacity& m : r.methods) {
        const std::vector<korva::CapacityRow>& rows = m.rows;
        const std::size_t n = rows.size();
        scan(m.id, "skin_friction", n, [&](std::size_t i) { return rows[i].skin_friction; });
        scan(m.id, "end_bearing", n, [&](std::size_t i) { return rows[i].end_bearing; });
        scan(m.id, "ultimate", n, [&](std::size_t i) { return rows[i].ultimate; });
        scan(m.id, "plug", n, [&](std::size_t i) { return rows[i].plug_length; });
        scan(m.id, "unit_side_friction", n,
             [&](std::size_t i) { return rows[i].unit_side_friction; });
    }
    const korva::LoadSettlementResult& ls = r.load_settlement;
    const auto& curve = ls.curve;
    scan(0, "head_load", curve.size(), [&](std::size_t i) { return curve[i].head_load; });
    scan(0, "head_movement", curve.size(), [&](std::size_t i) { return curve[i].head_movement; });
    scan(0, "tip_load", curve.size(), [&](std::size_t i) { return curve[i].tip_load; });
    // The first value of a list of points that is not finite (0 when every one is).
    const auto first_bad = [](const auto& points, bool load) {
        for (const auto& p : points) {
            const double v = load ? p.load : p.movement;
            if (!std::isfinite(v)) return v;
        }
        return 0.0;
    };
    // The load and movement along the pile, per tip movement.
    const auto& dist = ls.distributions;
    scan(0, "load_distribution.load", dist.size(),
         [&](std::size_t i) { return first_bad(dist[i].segments, true); });
    scan(0, "load_distribution.movement", dist.size(),
         [&](std::size_t i) { return first_bad(dist[i].segments, false); });
    const auto& tip = ls.tip_curve;
    scan(0, "tip_curve.load", tip.size(), [&](std::size_t i) { return tip[i].load; });
    scan(0, "tip_curve.movement", tip.size(), [&](std::size_t i) { return tip[i].movement; });
    // The t-z curves, per curve (position: the node's curve from the head down).
    const auto& nodes = ls.node_curves;
    scan(0, "tz_curve.load", nodes.size(),
         [&](std::size_t i) { return first_bad(nodes[i].points, true); });
    scan(0, "tz_curve.movement", nodes.size(),
         [&](std::size_t i) { return first_bad(nodes[i].points, false); });
    return out;
}

const korva::MethodCapacity& method_or_throw(const korva::Result& r, int id) {
    const korva::MethodCapacity* m = r.method(id);
    if (m == nullptr) throw py::key_error("method " + std::to_string(id) + " did not run");
    return *m;
}

// Runs every job on `workers` threads, each taking the next job not yet taken, with the
// interpreter lock released for the whole batch. Each thread keeps one workspace (the model,
// the writers and their parsed layouts) for all its runs instead of building them for every run.
//
// The calling thread only waits: every 50 ms it takes the interpreter lock to run the signal
// handlers, so Ctrl-C (KeyboardInterrupt, or whatever a handler raises) stops the batch within
// the run each worker is in; jobs not started are skipped and the exception propagates. The
// workers start only once all of them exist: a thread that cannot start (a limit on processes,
// threads or memory) raises RuntimeError with the system's reason, and no job runs.
std::vector<korva::Result> run_all(const std::vector<JobTexts>& jobs, int workers, bool keep_text) {
    std::vector<korva::Result> results(jobs.size());
    if (jobs.empty()) return results;
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), jobs.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    int start = 0;  // 0: wait, 1: run, -1: give up (guarded by `mutex`)
    std::size_t finished = 0;
    auto work = [&]() noexcept {
        bool go = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return start != 0; });
            go = start > 0;
        }
        if (go) {
            std::unique_ptr<korva::Workspace> workspace;
            try {
                workspace = std::make_unique<korva::Workspace>();
            } catch (const std::exception&) {  // then each run makes its own
            }
            for (std::size_t i = next++; i < jobs.size() && !stop.load(); i = next++) {
                try {
                    results[i] = run_texts(jobs[i], keep_text, workspace.get());
                } catch (const std::exception& e) {  // the job's texts could not be copied
                    results[i].status = korva::kStatusStopped;
                    results[i].stop_message = e.what();
                }
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++finished;
        }
        changed.notify_all();
    };

    std::vector<std::thread> threads;
    threads.reserve(count);
    std::error_code start_error;
    bool interrupted = false;
    PyObject* error_type = nullptr;
    PyObject* error_value = nullptr;
    PyObject* error_trace = nullptr;
    {
        py::gil_scoped_release release;
        for (std::size_t t = 0; t < count; ++t) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error& e) {
                start_error = e.code();
                break;
            }
        }
        std::unique_lock<std::mutex> lock(mutex);
        start = start_error ? -1 : 1;
        lock.unlock();
        changed.notify_all();
        lock.lock();
        while (!changed.wait_for(lock, std::chrono::milliseconds(50),
                                 [&] { return finished == threads.size(); })) {
            lock.unlock();
            {
                py::gil_scoped_acquire gil;
                if (PyErr_CheckSignals() != 0) {
                    PyErr_Fetch(&error_type, &error_value, &error_trace);
                    interrupted = true;
                }
            }
            lock.lock();
            if (interrupted) {
                stop = true;
                break;
            }
        }
        lock.unlock();
        for (std::thread& t : threads) t.join();
    }
    if (interrupted) {
        PyErr_Restore(error_type, error_value, error_trace);
        throw py::error_already_set();
    }
    if (start_error) {
        throw std::runtime_error(
            "run_many: cannot start worker thread " + std::to_string(threads.size() + 1) + " of " +
            std::to_string(count) + " (" + start_error.message() + "); no job was run");
    }
    return results;
}

// The record reader of the engine over a text, so that the package reads an input data file
// value by value with the same rules and messages as the engine.
class TextRecords {
  public:
    TextRecords(std::string text, std::string name)
        : stream_(std::move(text)), reader_(stream_, name) {}

    py::str text(const std::string& record_name) {
        std::string out;
        if (auto error = reader_.read_text(record_name, out)) throw_error(*error);
        return latin1(out);
    }

    // `fields`: (kind, name) pairs with kind "I" or "R". Returns (values, lines of the values).
    py::tuple record(const std::string& record_name,
                     const std::vector<std::pair<std::string, std::string>>& fields) {
        std::vector<korva::FieldSpec> specs;
        specs.reserve(fields.size());
        for (const auto& [kind, name] : fields) {
            specs.push_back({kind == "I" ? korva::FieldKind::Integer : korva::FieldKind::Real,
                             korva::Name(std::string_view(name))});  // `fields` outlives the read
        }
        std::vector<korva::FieldValue> values(specs.size());
        if (auto error =
                reader_.read_record(korva::Name(std::string_view(record_name)), specs, values))
            throw_error(*error);
        py::list out;
        py::list lines;
        for (std::size_t i = 0; i < specs.size(); ++i) {
            if (specs[i].kind == korva::FieldKind::Integer) {
                out.append(values[i].integer);
            } else {
                out.append(values[i].real);
            }
            lines.append(values[i].line);
        }
        return py::make_tuple(out, lines);
    }

    // A count read on `line` must lie in 0..maximum.
    void check_count(int line, int value, const std::string& name, int maximum) {
        korva::FieldValue count;
        count.integer = value;
        count.line = line;
        if (auto error = korva::check_count(reader_, count, name, maximum)) throw_error(*error);
    }

    // Raises "file:line: what".
    [[noreturn]] void fail(int line, const std::string& what) {
        throw_error(reader_.error_at(line, what));
    }

  private:
    [[noreturn]] static void throw_error(const korva::InputError& error) {
        throw_input_error(error.message);
    }

    std::istringstream stream_;
    korva::RecordReader reader_;
};

#ifdef KORVA_PYTHON_HAS_CPT_IMPORT
// Reads the text of a GEF, AGS4 or BRO XML file (read by the package, within its limits of size
// and line length) into the profile of a CPT data file: (depths, cone resistances, format name).
// `path` names the file in messages. Raises ValueError with "file:line: what" when it cannot.
py::tuple read_cone_text(const std::string& text, const std::string& path, const std::string& test,
                         bool english, bool corrected) {
    namespace ci = korva::cpt_import;
    ci::ReadOptions options;
    options.test_id = test;
    options.depth = corrected ? ci::DepthKind::Corrected : ci::DepthKind::Penetration;
    ci::CptImport imported;
    const ci::UnitChoice units = english ? ci::UnitChoice::English : ci::UnitChoice::Si;
    if (auto error = ci::read_cpt(text, path, options, units, imported)) {
        throw_input_error(error->message);
    }
    const ci::ConeProfile& p = imported.profile;
    py::array_t<double> depth(static_cast<py::ssize_t>(p.depth.size()), p.depth.data());
    py::array_t<double> qc(static_cast<py::ssize_t>(p.qc.size()), p.qc.data());
    return py::make_tuple(depth, qc, std::string(ci::format_name(imported.format)));
}
#endif

// The method table (korva/methods.hpp), by accumulation index: the package's lists of methods
// (names by id, plot colours) are built from it.
py::list method_table() {
    py::list out;
    for (const korva::MethodRow& row : korva::method_rows()) {
        py::dict d;
        d["id"] = row.id;
        d["index"] = row.index;
        d["name"] = std::string(row.name);
        d["long_name"] = std::string(row.long_name);
        d["pass"] = row.pass;
        d["cone_based"] = row.cone_based;
        d["slug"] = std::string(row.slug);
        d["colour"] = std::string(row.colour);
        out.append(d);
    }
    return out;
}

}  // namespace

PYBIND11_MODULE(_korva, m) {
    m.doc() = "Runs of the korva pile capacity engine (use the korva package, not this module).";
    m.attr("__version__") = korva::version();

    m.def("methods", &method_table,
          "The methods' rows (id, index, name, long_name, pass, cone_based, slug, colour).");

    // Job files (korva/job.hpp): a job file's text to the deck and cone texts, and back.
    m.def("job_file_to_texts", [](const std::string& text, bool json, const std::string& name) {
        std::string error;
        const auto spec = korva::parse_job(
            text, json ? korva::JobSyntax::json : korva::JobSyntax::toml, name, &error);
        if (!spec) throw_input_error(error);
        const korva::JobDeck deck = korva::job_to_deck(*spec);
        return py::make_tuple(deck.input, spec->cone.empty() ? std::string() : deck.cpt);
    });
    m.def("texts_to_job_file", [](const std::string& input, const std::string& cpt,
                                  const std::string& name, bool json) {
        std::vector<std::string> losses;
        std::string error;
        const auto spec = korva::job_from_deck(input, cpt, name, &losses, &error);
        if (!spec) throw_input_error(error);
        return py::make_tuple(json ? korva::job_to_json(*spec) : korva::job_to_toml(*spec), losses);
    });

    py::class_<JobTexts>(m, "JobTexts")
        .def(py::init(&checked_texts), py::arg("input"), py::arg("cpt") = "",
             py::arg("name") = "input.dat",
             py::arg("heading") = std::array<std::string, 3>{"korva", "", ""})
        .def_readonly("input", &JobTexts::input)
        .def_readonly("cpt", &JobTexts::cpt)
        .def_readonly("name", &JobTexts::name)
        .def_readonly("heading", &JobTexts::heading);

    py::class_<korva::Result>(m, "Result")
        .def_readonly("status", &korva::Result::status)
        .def_property_readonly("stop_message",
                               [](const korva::Result& r) { return latin1(r.stop_message); })
        .def_property_readonly("input_file", [](const korva::Result& r) { return r.files.input; })
        .def_readonly("input_read", &korva::Result::input_read)
        .def_readonly("increment_count", &korva::Result::increment_count)
        .def_readonly("printed_rows", &korva::Result::printed_rows)
        .def_property_readonly(
            "report_text", [](const korva::Result& r) { return optional_latin1(r.report_text); })
        .def_property_readonly("plot_text",
                               [](const korva::Result& r) { return optional_latin1(r.plot_text); })
        .def_property_readonly("units", [](const korva::Result& r) { return units(r.units); })
        .def_property_readonly("tension", [](const korva::Result& r) { return r.input.tension; })
        .def_property_readonly("input",
                               [](const korva::Result& r) { return input_summary(r.input); })
        .def_property_readonly("heading",
                               [](const korva::Result& r) { return report_heading(r.heading); })
        .def_property_readonly("methods",
                               [](const korva::Result& r) {
                                   py::list out;
                                   for (const auto& mc : r.methods) out.append(method_info(mc));
                                   return out;
                               })
        .def("rows",
             [](const korva::Result& r, int id) { return method_rows(method_or_throw(r, id)); })
        .def_property_readonly("warnings",
                               [](const korva::Result& r) {
                                   py::list out;
                                   for (const auto& w : r.warnings) {
                                       out.append(py::make_tuple(w.method_id, latin1(w.text)));
                                   }
                                   return out;
                               })
        .def_property_readonly(
            "load_settlement",
            [](const korva::Result& r) { return load_settlement(r.load_settlement); })
        .def_property_readonly("verification",
                               [](const korva::Result& r) { return tz_curves(r.verification); })
        .def_property_readonly("non_finite", &non_finite)
        .def_property_readonly("cone_data_warnings", [](const korva::Result& r) {
            py::list out;
            for (const std::string& w : korva::cone_data_warnings(r)) out.append(latin1(w));
            return out;
        });

    m.def(
        "run",
        [](const JobTexts& job, bool keep_text) {
            py::gil_scoped_release release;
            return run_texts(job, keep_text);
        },
        py::arg("job"), py::arg("keep_text") = true,
        "Runs one job in memory; never raises for bad input (see status).");
    m.def("run_many", &run_all, py::arg("jobs"), py::arg("workers"), py::arg("keep_text") = true,
          "Runs the jobs on `workers` threads; the results in the order of the jobs.");

#ifdef KORVA_PYTHON_HAS_EXPORT
    m.def(
        "csv_tables",
        [](const korva::Result& r) {
            std::vector<std::pair<std::string, std::string>> out;
            for (korva::CsvTable& t : korva::csv_tables(r)) {
                out.emplace_back(std::move(t.name), std::move(t.text));
            }
            return out;
        },
        py::arg("result"), "The CSV tables of a result: (file name, text) pairs.");
    m.def(
        "result_json", [](const korva::Result& r) { return korva::result_json(r); },
        py::arg("result"), "The result as one JSON document.");
#endif

#ifdef KORVA_PYTHON_HAS_CPT_IMPORT
    m.def("read_cpt", &read_cone_text, py::arg("text"), py::arg("path"), py::arg("test") = "",
          py::arg("english") = false, py::arg("corrected") = false,
          "Cone data of a GEF, AGS4 or BRO XML text: (depths, cone resistances, format).");
#endif

    py::class_<TextRecords>(m, "TextRecords")
        .def(py::init<std::string, std::string>(), py::arg("text"), py::arg("name"))
        .def("text", &TextRecords::text)
        .def("record", &TextRecords::record)
        .def("check_count", &TextRecords::check_count)
        .def("fail", &TextRecords::fail);
}

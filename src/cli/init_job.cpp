/*
 * Holds the starter job as text constants: a control file naming the job's files, the same pile in
 * English and in SI units as an input data file and a cone profile, and a job.toml that describes
 * that pile by name. starter_job picks one unit system and returns four name-and-text pairs built
 * from these constants. The control file names pile.inp and pile.cpt, the names starter_job gives
 * those texts, and also pile.out and pile.plt, which are not among the returned files. The SI
 * numbers are the English ones converted and rounded: 50 ft becomes 15 m and 24 in becomes 610 mm.
 */
#include "cli/init_job.hpp"

namespace korva::cli {
namespace {

// One job in both unit systems: an open steel pipe pile, 50 ft (15 m) long, through sand into
// stiff clay, with the FHWA, API RP-2A and ICP/MTD tables and the API RP-2A load transfers for the
// load-settlement curve. The increments (0.25 ft, 0.1 m) are fine enough for the CPT-based methods.
constexpr std::string_view kControlFile =
    "1.0\n"
    "New korva job\n"
    "korva init\n"
    "1\n"
    "pile.inp\n"
    "pile.out\n"
    "pile.plt\n"
    "pile.cpt\n";

constexpr std::string_view kEnglishInput = R"(New job - open steel pipe pile in sand over clay
Designer
Job number
 1, 20, 4, 0             unit system (1 English, 2 SI), print every 20th row, 4 soil points, open-ended (1 closed)
 0, 0, 24, 22.5, 29000000, 50, 0   perimeter (in, 0 round pile), tip area (in2), OD, ID (in), E (psi), length, stickup (ft)
 0, 0, 0                 enhanced end section length (ft, 0 none), its ID (in), batter angle (degrees)
 0, 0.25, 1, 0, 4, 1, 0  zero-friction length, increment (ft), type 1 steel pipe, taper (deg), API RP-2A transfer, CPT methods on, unfactored
 1 0 0 1 0 0 1 0 0       tables: FHWA, USACE, Lambda, API RP-2A, general, NGI, ICP/MTD, Fugro, UWA (1 = print)
 70, 0                   deepest soil profile (ft), cross-section area (0: from OD and ID)
 0, 1, 0, 115, 32, 0     depth (ft), soil 1 sand, K (0: program), unit weight (pcf), friction angle, Nq (0: program)
 0, 0, 0, 12, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0   max friction, max bearing (psf, 0 no limit), su, blow count (sand), -, PI, qc, 0 0, LRFD 1 1, 0 0 0
 25, 1, 0, 115, 34, 0    sand down to the water table at 25 ft, the top of the clay
 0, 0, 0, 20, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0
 25, 2, 0, 55, 0, 9      stiff clay under water: soil 2, effective unit weight (under 75 pcf: the water table is here), Nc 9
 0, 0, 1500, 600, 2, 20, 0, 0, 0, 1, 1, 0, 0, 0   su, remolded su (psf), yield stress ratio 2, PI 20 %
 70, 2, 0, 60, 0, 9
 0, 0, 3000, 1200, 2, 20, 0, 0, 0, 1, 1, 0, 0, 0
 0                       no t-z verification depths
 2, 1.0                  compression (1 tension), tension factor
 0, 0, 0                 ICP clay undrained, plug computed by the program, no USACE long-pile option
 0, 0                    no section table rows, area mode 0
 0, 0                    USACE critical depth option 0, its depth
 0                       no t-z multipliers
 0                       built-in tip movements
 0                       no tip curve multipliers
)";

// Six (depth ft, qc psf) points after the first line, whose 6 is the number of rows that follow,
// the same as the [cone] points of kEnglishJob; qc falls from 250000 psf at 25 ft to 40000 psf at
// 30 ft, from the sand into the clay.
constexpr std::string_view kEnglishCpt =
    R"( 0, 6                    unused, number of (depth ft, qc psf) points
 0, 0
 5, 120000
 25, 250000
 30, 40000
 50, 50000
 70, 60000
)";

// The English input converted to SI: 24 in and 22.5 in become 610 and 572 mm, 29000000 psi becomes
// 200000000 kPa, 115 pcf becomes 18 kN/m3 and su 1500 psf becomes 72 kPa. An increment of 0.1 m
// printed every 10th row gives a table row each metre, against one each 5 ft (0.25 × 20) in
// English units. The clay's effective weights 8.5 and 9.5 are 18.3 and 19.3 total less 9.8 of
// water.
constexpr std::string_view kSiInput = R"(New job - open steel pipe pile in sand over clay (SI)
Designer
Job number
 2, 10, 4, 0             unit system (1 English, 2 SI), print every 10th row, 4 soil points, open-ended (1 closed)
 0, 0, 610, 572, 200000000, 15, 0   perimeter (mm, 0 round pile), tip area (m2), OD, ID (mm), E (kPa), length, stickup (m)
 0, 0, 0                 enhanced end section length (m, 0 none), its ID (mm), batter angle (degrees)
 0, 0.1, 1, 0, 4, 1, 0   zero-friction length, increment (m), type 1 steel pipe, taper (deg), API RP-2A transfer, CPT methods on, unfactored
 1 0 0 1 0 0 1 0 0       tables: FHWA, USACE, Lambda, API RP-2A, general, NGI, ICP/MTD, Fugro, UWA (1 = print)
 21, 0                   deepest soil profile (m), cross-section area (0: from OD and ID)
 0, 1, 0, 18, 32, 0      depth (m), soil 1 sand, K (0: program), unit weight (kN/m3), friction angle, Nq (0: program)
 0, 0, 0, 12, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0   max friction, max bearing (kPa, 0 no limit), su, blow count (sand), -, PI, qc, user t, q, LRFD 1 1, 0 0 0
 7.5, 1, 0, 18, 34, 0    sand down to the water table at 7.5 m, the top of the clay
 0, 0, 0, 20, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0
 7.5, 2, 0, 8.5, 0, 9    stiff clay under water: soil 2, effective unit weight (under 12 kN/m3: the water table is here), Nc 9
 0, 0, 72, 29, 2, 20, 0, 0, 0, 1, 1, 0, 0, 0   su, remolded su (kPa), yield stress ratio 2, PI 20 %
 21, 2, 0, 9.5, 0, 9
 0, 0, 144, 58, 2, 20, 0, 0, 0, 1, 1, 0, 0, 0
 0                       no t-z verification depths
 2, 1.0                  compression (1 tension), tension factor
 0, 0, 0                 ICP clay undrained, plug computed by the program, no USACE long-pile option
 0, 0                    no section table rows, area mode 0
 0, 0                    USACE critical depth option 0, its depth
 0                       no t-z multipliers
 0                       built-in tip movements
 0                       no tip curve multipliers
)";

// The English cone profile in m and kPa: 120000 psf becomes 5750 kPa and 250000 psf 12000 kPa,
// with 5 and 25 ft rounded to 1.5 and 7.5 m.
constexpr std::string_view kSiCpt =
    R"( 0, 6                    unused, number of (depth m, qc kPa) points
 0, 0
 1.5, 5750
 7.5, 12000
 9, 1900
 15, 2400
 21, 2900
)";

// The same job by name (docs/job-format.md): layers with total unit weights and a water table.
constexpr std::string_view kEnglishJob =
    R"toml(# A korva job: an open steel pipe pile in sand over stiff clay, English units.
# Every field is described in docs/job-format.md; run it with  korva run job.toml
# Values are in the units stated once here: ft, in, psf, pcf (total unit weights), psi.
units = "english"

[project]
title = "New job - open steel pipe pile in sand over clay"
designer = "Designer"
job_number = "Job number"

[pile]
type = "open-pipe"              # closed-pipe, timber, concrete, step-taper, uniform-taper, h-pile, monotube-taper
outside_diameter = 24.0         # in
inside_diameter = 22.5          # in
elastic_modulus = 29000000.0    # psi
length = 50.0                   # ft (no stickup above the ground)

[analysis]
increment = 0.25                # ft; fine enough for the CPT-based methods
print_interval = 20             # the tables print every 20th penetration
tables = ["fhwa", "api-rp2a", "icp-mtd"]  # capacity tables printed; also usace, revised-lambda, general, ngi, fugro, uwa
cpt_methods = "on"              # NGI, ICP/MTD, Fugro and UWA are computed
loading = "compression"         # or "tension"

[settlement]
transfer_method = "api-rp2a"    # whose unit friction and end bearing build the t-z and tip curves

# The water table; below it the input data file gets effective unit weights (total less water).
[water_table]
depth = 25.0                    # ft
unit_weight = 62.4              # pcf

# Layers from the ground down, each with its top and bottom; a value given as [top, bottom]
# varies linearly through the layer, a single value holds throughout.
[[layers]]
name = "Medium dense sand"
top = 0.0                       # ft
bottom = 25.0                   # ft
soil = "sand"
unit_weight = 115.0             # total unit weight, pcf
friction_angle = [32.0, 34.0]   # degrees
blow_count = [12.0, 20.0]       # N

[[layers]]
name = "Stiff clay"
top = 25.0                      # ft
bottom = 70.0                   # ft
soil = "clay"
unit_weight = [117.4, 122.4]    # total unit weight, pcf
bearing_factor = 9.0            # Nc
undrained_strength = [1500.0, 3000.0]  # psf
remolded_strength = [600.0, 1200.0]    # psf
yield_stress_ratio = 2.0        # for the CPT-based methods
plasticity_index = 20.0         # %

# Cone resistance profile: [depth ft, qc psf]
[cone]
points = [
    [0.0, 0.0],
    [5.0, 120000.0],
    [25.0, 250000.0],
    [30.0, 40000.0],
    [50.0, 50000.0],
    [70.0, 60000.0],
]
)toml";

// The SI counterpart of kEnglishJob, with the layers and cone points of kSiInput and kSiCpt; the
// water table at 7.5 m is the sand's bottom and the clay's top, which is why only the clay lines
// of kSiInput carry effective weights.
constexpr std::string_view kSiJob =
    R"toml(# A korva job: an open steel pipe pile in sand over stiff clay, SI units.
# Every field is described in docs/job-format.md; run it with  korva run job.toml
# Values are in the units stated once here: m, mm, kPa, kN/m3 (total unit weights).
units = "si"

[project]
title = "New job - open steel pipe pile in sand over clay (SI)"
designer = "Designer"
job_number = "Job number"

[pile]
type = "open-pipe"              # closed-pipe, timber, concrete, step-taper, uniform-taper, h-pile, monotube-taper
outside_diameter = 610.0        # mm
inside_diameter = 572.0         # mm
elastic_modulus = 200000000.0   # kPa
length = 15.0                   # m (no stickup above the ground)

[analysis]
increment = 0.1                 # m; fine enough for the CPT-based methods
print_interval = 10             # the tables print every 10th penetration
tables = ["fhwa", "api-rp2a", "icp-mtd"]  # capacity tables printed; also usace, revised-lambda, general, ngi, fugro, uwa
cpt_methods = "on"              # NGI, ICP/MTD, Fugro and UWA are computed
loading = "compression"         # or "tension"

[settlement]
transfer_method = "api-rp2a"    # whose unit friction and end bearing build the t-z and tip curves

# The water table; below it the input data file gets effective unit weights (total less water).
[water_table]
depth = 7.5                     # m
unit_weight = 9.8               # kN/m3

# Layers from the ground down, each with its top and bottom; a value given as [top, bottom]
# varies linearly through the layer, a single value holds throughout.
[[layers]]
name = "Medium dense sand"
top = 0.0                       # m
bottom = 7.5                    # m
soil = "sand"
unit_weight = 18.0              # total unit weight, kN/m3
friction_angle = [32.0, 34.0]   # degrees
blow_count = [12.0, 20.0]       # N

[[layers]]
name = "Stiff clay"
top = 7.5                       # m
bottom = 21.0                   # m
soil = "clay"
unit_weight = [18.3, 19.3]      # total unit weight, kN/m3
bearing_factor = 9.0            # Nc
undrained_strength = [72.0, 144.0]  # kPa
remolded_strength = [29.0, 58.0]    # kPa
yield_stress_ratio = 2.0        # for the CPT-based methods
plasticity_index = 20.0         # %

# Cone resistance profile: [depth m, qc kPa]
[cone]
points = [
    [0.0, 0.0],
    [1.5, 5750.0],
    [7.5, 12000.0],
    [9.0, 1900.0],
    [15.0, 2400.0],
    [21.0, 2900.0],
]
)toml";

}  // namespace

// Returns the four starter files in a fixed order, the control file first; si only chooses between
// the two sets of texts, and names.dat is the same for both.
std::array<StarterFile, 4> starter_job(bool si) {
    return {StarterFile{"names.dat", kControlFile},
            StarterFile{"pile.inp", si ? kSiInput : kEnglishInput},
            StarterFile{"pile.cpt", si ? kSiCpt : kEnglishCpt},
            StarterFile{"job.toml", si ? kSiJob : kEnglishJob}};
}

}  // namespace korva::cli

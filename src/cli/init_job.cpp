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
 25, 1, 0, 57.6, 34, 0   sand below the water table (unit weight under 75 pcf)
 0, 0, 0, 20, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0
 25, 2, 0, 55, 0, 9      stiff clay: soil 2, Nc 9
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

constexpr std::string_view kEnglishCpt =
    R"( 0, 6                    unused, number of (depth ft, qc psf) points
 0, 0
 5, 120000
 25, 250000
 30, 40000
 50, 50000
 70, 60000
)";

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
 7.5, 1, 0, 9, 34, 0     sand below the water table (unit weight under 12 kN/m3)
 0, 0, 0, 20, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0
 7.5, 2, 0, 8.5, 0, 9    stiff clay: soil 2, Nc 9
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

constexpr std::string_view kSiCpt =
    R"( 0, 6                    unused, number of (depth m, qc kPa) points
 0, 0
 1.5, 5750
 7.5, 12000
 9, 1900
 15, 2400
 21, 2900
)";

}  // namespace

std::array<StarterFile, 3> starter_job(bool si) {
    return {StarterFile{"names.dat", kControlFile},
            StarterFile{"pile.inp", si ? kSiInput : kEnglishInput},
            StarterFile{"pile.cpt", si ? kSiCpt : kEnglishCpt}};
}

}  // namespace korva::cli

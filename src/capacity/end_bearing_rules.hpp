// The per-method end-bearing rules that compute_unit_end_bearing dispatches to by accumulation
// index. A sand rule fills the unit end bearing at the top and bottom of sand or silt segment i;
// it may change the segment's bearing factor while it works (the caller restores it). A clay rule
// replaces the 9 su value already held in q_top and q_bottom by the method's own clay value.
#pragma once

#include "model/analysis_model.hpp"

namespace korva {

// Sand and silt segments, by accumulation index 1..8 (the general method has no sand rule).
void fhwa_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom);
void usace_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom);
void lambda_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom);
void api_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom);
void ngi_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom);
void icp_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom);
void fugro_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom);
void uwa_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom);

// Clay segments of the cone-resistance methods ICP/MTD (6), Fugro (7) and UWA (8).
void icp_clay_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom);
void fugro_clay_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom);
void uwa_clay_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom);

}  // namespace korva

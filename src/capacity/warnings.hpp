// Warnings of a method's rules about the data ("WARNING - h/R SHOULD BE GREATER THAN 8."), as
// values in the order found; the run files them under the method and the report prints them
// where the method ran.
#pragma once

#include <string>
#include <vector>

namespace korva {

using Warnings = std::vector<std::string>;

}  // namespace korva

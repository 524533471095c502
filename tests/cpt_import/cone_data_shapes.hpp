// Cone data files of a given size, made in memory, for the speed of the importers: long files of
// each format and the shapes that once cost time growing with the square of the input (deeply
// nested BRO values, many BRO parameters, many AGS4 groups). Used by the tests (the importers
// are linear) and by korva_bench (make bench).
#pragma once

#include <cstddef>
#include <string>

namespace korva::cpt_import::shapes {

// A GEF of `rows` data rows (depth 0.01 m apart, blank-separated, three columns).
inline std::string gef_rows(std::size_t rows) {
    std::string text =
        "#GEFID= 1, 1, 0\n#COLUMN= 3\n#COLUMNINFO= 1, m, penetration length, 1\n"
        "#COLUMNINFO= 2, MPa, cone resistance, 2\n#COLUMNINFO= 3, MPa, local friction, 3\n"
        "#EOH=\n";
    text.reserve(text.size() + rows * 24);
    for (std::size_t i = 0; i < rows; ++i) {
        text += std::to_string(i / 100) + "." + std::to_string(100 + i % 100).substr(1) + " " +
                std::to_string(1 + i % 37) + ".25 0.031\n";
    }
    return text;
}

// An AGS4 file of one location with `rows` SCPT rows.
inline std::string ags_rows(std::size_t rows) {
    std::string text =
        "\"GROUP\",\"LOCA\"\n\"HEADING\",\"LOCA_ID\"\n\"UNIT\",\"\"\n\"TYPE\",\"ID\"\n"
        "\"DATA\",\"A\"\n\n"
        "\"GROUP\",\"SCPT\"\n\"HEADING\",\"LOCA_ID\",\"SCPT_DPTH\",\"SCPT_RES\"\n"
        "\"UNIT\",\"\",\"m\",\"MN/m2\"\n\"TYPE\",\"ID\",\"2DP\",\"2DP\"\n";
    text.reserve(text.size() + rows * 32);
    for (std::size_t i = 0; i < rows; ++i) {
        text += "\"DATA\",\"A\",\"" + std::to_string(i / 100) + "." +
                std::to_string(100 + i % 100).substr(1) + "\",\"" + std::to_string(1 + i % 37) +
                ".25\"\n";
    }
    return text;
}

// `groups` AGS4 groups before the LOCA and SCPT of a one-row test.
inline std::string ags_groups(std::size_t groups) {
    std::string text;
    text.reserve(groups * 64);
    for (std::size_t i = 0; i < groups; ++i) {
        text += "\"GROUP\",\"G" + std::to_string(i) +
                "\"\n\"HEADING\",\"X\"\n\"UNIT\",\"\"\n\"TYPE\",\"X\"\n\n";
    }
    return text + ags_rows(1);
}

// The head of a BRO document of one test with the given parameters element's content.
inline std::string bro_head(const std::string& parameters) {
    return "<d><CPT_O><broId>CPT1</broId><parameters>" + parameters +
           "</parameters>\n<cptResult><encoding><TextEncoding decimalSeparator=\".\" "
           "tokenSeparator=\",\" blockSeparator=\";\"/></encoding>\n";
}

// A BRO document of one test with `rows` blocks, one a line.
inline std::string bro_rows(std::size_t rows) {
    std::string text = bro_head(
        "<penetrationLength>ja</penetrationLength><coneResistance>ja</coneResistance>"
        "<localFriction>ja</localFriction>");
    text.reserve(text.size() + rows * 24);
    text += "<values>";
    for (std::size_t i = 0; i < rows; ++i) {
        text += std::to_string(i / 100) + "." + std::to_string(100 + i % 100).substr(1) + "," +
                std::to_string(1 + i % 37) + ".25,0.031;\n";
    }
    return text + "</values></cptResult></CPT_O></d>\n";
}

// A BRO document of one test whose CPT_O holds `depth` values elements nested in each other
// (outside its cptResult, so each is looked up among all the open elements), then its result.
inline std::string bro_nested_values(std::size_t depth) {
    std::string text =
        "<d><CPT_O><broId>CPT1</broId><parameters><penetrationLength>ja</penetrationLength>"
        "<coneResistance>ja</coneResistance></parameters>\n";
    text.reserve(text.size() + depth * 18);
    for (std::size_t i = 0; i < depth; ++i) text += "<values>\n";
    text += "0,1";
    for (std::size_t i = 0; i < depth; ++i) text += "</values>";
    return text + "<cptResult><values>0,1;1,2</values></cptResult></CPT_O></d>\n";
}

// A BRO document of `parameters` parameters, two flagged ja, and as many blocks of those two.
inline std::string bro_parameters(std::size_t parameters) {
    std::string flags = "<penetrationLength>ja</penetrationLength>";
    flags.reserve(parameters * 12);
    for (std::size_t i = 0; i + 2 < parameters; ++i)
        flags += "<p" + std::to_string(i) + ">nee</p" + std::to_string(i) + ">\n";
    flags += "<coneResistance>ja</coneResistance>";
    std::string text = bro_head(flags) + "<values>";
    for (std::size_t i = 0; i < parameters; ++i) {
        text += std::to_string(i / 100) + "." + std::to_string(100 + i % 100).substr(1) + ",1.5;\n";
    }
    return text + "</values></cptResult></CPT_O></d>\n";
}

}  // namespace korva::cpt_import::shapes

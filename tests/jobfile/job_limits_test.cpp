// Job files built to exhaust the reader (found by the job-file fuzzing work): a table of a few
// hundred thousand keys (each key was looked for among all the keys before it: a 3 MB file took
// minutes) stops at its 257th key, and a list of millions of items (a 6 MB file of [[a]] lines
// took a minute and 4 GB) at its 10001st, each with the file and the line.
#include <gtest/gtest.h>

#include <string>

#include "korva/job.hpp"

namespace korva::testing {
namespace {

std::string problems(const std::string& text, JobSyntax syntax, const std::string& name) {
    std::string error;
    EXPECT_FALSE(parse_job(text, syntax, name, &error).has_value());
    return error;
}

TEST(JobLimits, ATableOfMoreThan256KeysStopsAtTheFirstOneTooMany) {
    constexpr int kKeys = 200000;
    std::string keys, headers, dotted, json = "{";
    for (int i = 0; i < kKeys; ++i) {
        const std::string key = "k" + std::to_string(i);
        keys += key + " = 1\n";
        headers += "[" + key + "]\n";
        dotted += "a." + key + " = 1\n";
        json += (i == 0 ? "\n\"" : ",\n\"") + key + "\": 1";
    }
    json += "}";
    const std::string too_many = "more than 256 keys in one table\n";
    EXPECT_EQ(problems(keys, JobSyntax::toml, "job.toml"), "job.toml:257: " + too_many);
    EXPECT_EQ(problems(headers, JobSyntax::toml, "job.toml"), "job.toml:257: " + too_many);
    EXPECT_EQ(problems(dotted, JobSyntax::toml, "job.toml"), "job.toml:257: " + too_many);
    EXPECT_EQ(problems("[[layers]]\n" + keys, JobSyntax::toml, "job.toml"),
              "job.toml:258: " + too_many);
    EXPECT_EQ(problems(
                  "x = {" + std::string("a0 = 1") +
                      [] {
                          std::string more;
                          for (int i = 1; i < 300; ++i) more += ", a" + std::to_string(i) + " = 1";
                          return more;
                      }() +
                      "}\n",
                  JobSyntax::toml, "job.toml"),
              "job.toml:1: " + too_many);
    EXPECT_EQ(problems(json, JobSyntax::json, "job.json"),
              "job.json:258: more than 256 members in one object\n");

    // 256 keys are read; what is wrong with them is said as before.
    std::string most;
    for (int i = 0; i < 256; ++i) most += "k" + std::to_string(i) + " = 1\n";
    const std::string error = problems(most, JobSyntax::toml, "job.toml");
    EXPECT_EQ(error.find("more than"), std::string::npos);
    EXPECT_NE(error.find("job.toml:256: k255: unknown field\n"), std::string::npos);
}

TEST(JobLimits, AListOfMoreThan10000ItemsStopsAtTheFirstOneTooMany) {
    std::string headers, inline_list = "a = [", json = "{\"a\": [";
    for (int i = 0; i < 1000000; ++i) {
        headers += "[[a]]\n";
        inline_list += i == 0 ? "{}" : ", {}";
        json += i == 0 ? "\n{}" : ",\n{}";
    }
    EXPECT_EQ(problems(headers, JobSyntax::toml, "job.toml"),
              "job.toml:10001: more than 10000 [[a]] tables\n");
    EXPECT_EQ(problems(inline_list + "]\n", JobSyntax::toml, "job.toml"),
              "job.toml:1: more than 10000 items in one list\n");
    EXPECT_EQ(problems(json + "]}", JobSyntax::json, "job.json"),
              "job.json:10002: more than 10000 items in one array\n");

    // 10000 are read; what is wrong with them is said as before.
    std::string most;
    for (int i = 0; i < 10000; ++i) most += "[[a]]\n";
    const std::string error = problems(most, JobSyntax::toml, "job.toml");
    EXPECT_EQ(error.find("more than"), std::string::npos);
    EXPECT_NE(error.find("job.toml:1: a: unknown field\n"), std::string::npos) << error;
}

}  // namespace
}  // namespace korva::testing

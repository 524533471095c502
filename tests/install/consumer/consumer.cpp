// Runs an input data file given on the command line through the installed library's C++
// interface, with the outputs kept in memory, and prints what a caller would use of the result.
#include <fstream>
#include <iostream>
#include <korva/export.hpp>
#include <korva/korva.hpp>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: consumer INPUT JSON\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const korva::Result result = korva::run(korva::job_from_texts(text.str()));
    std::string error;
    if (!korva::write_json_file(result, argv[2], &error)) {
        std::cerr << error << '\n';
        return 1;
    }
    std::cout << "status " << result.status << ", methods " << result.methods.size() << ", report "
              << (result.report_text ? result.report_text->size() : 0) << " bytes\n";
    return result.completed() ? 0 : 1;
}

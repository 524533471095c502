// Fuzz target of the job-file reader: the first byte picks the syntax (bit 0: JSON, else TOML),
// the rest is the file's text. Whatever the bytes, the reader returns a job or a message naming
// the file; a job it accepts is one check_job passes, writes to both syntaxes as texts that read
// back to the same texts, and gives a deck the deck reader takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/job.hpp"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

// Written text -> job -> written text is a fixed point (the first writing may round values).
void check_round_trip(const std::string& text, korva::JobSyntax syntax, std::string_view name) {
    std::string error;
    const std::optional<korva::JobSpec> again = korva::parse_job(text, syntax, name, &error);
    require(again.has_value());
    const std::string rewritten = syntax == korva::JobSyntax::toml ? korva::job_to_toml(*again)
                                                                    : korva::job_to_json(*again);
    require(rewritten == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const korva::JobSyntax syntax = (data[0] & 1) != 0 ? korva::JobSyntax::json
                                                       : korva::JobSyntax::toml;
    const std::string_view name = syntax == korva::JobSyntax::json ? "fuzz.json" : "fuzz.toml";
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string error;
    const std::optional<korva::JobSpec> spec = korva::parse_job(text, syntax, name, &error);
    if (!spec) {
        require(error.rfind(std::string(name) + ":", 0) == 0);
        return 0;
    }
    require(korva::check_job(*spec).empty());
    check_round_trip(korva::job_to_toml(*spec), korva::JobSyntax::toml, "fuzz.toml");
    check_round_trip(korva::job_to_json(*spec), korva::JobSyntax::json, "fuzz.json");

    const korva::JobDeck deck = korva::job_to_deck(*spec);
    std::vector<std::string> losses;
    std::string deck_error;
    require(korva::job_from_deck(deck.input, deck.cpt, "fuzz.inp", &losses, &deck_error)
                .has_value());
    return 0;
}

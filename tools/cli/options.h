// Long-option command lines for the tools: "--name=value" or "--name value",
// flags without a value, and a help text built from the same table that the
// parser reads, so every option is documented with its default.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

namespace seis::cli {

struct Option {
    const char* name;  // without the leading "--"
    const char* arg;   // placeholder of the value; nullptr for a flag
    const char* def;   // default as shown by --help ("" for none); a program that
                       // tests given() may describe its default in words here
    const char* help;  // one-line meaning
};

class Args {
  public:
    // Parses argv[1..] against the table.  Every word must be an option of
    // the table; false with a message in err otherwise.
    bool parse(int argc, const char* const* argv, std::span<const Option> table, std::string& err);

    // True when the option was given on the command line.
    bool given(const std::string& name) const { return values_.count(name) != 0; }
    // The value given, or the table's default.
    std::string get(const std::string& name) const;

  private:
    std::map<std::string, std::string> values_;
    std::map<std::string, std::string> defaults_;
};

// "Usage" text: the summary, then one line per option with its default.
std::string help_text(const std::string& summary, std::span<const Option> table);

// Strict number conversions: the whole text must be the number.
bool to_int(const std::string& text, long long lo, long long hi, long long& out);
bool to_real(const std::string& text, double& out);

// Splits at every separator; an empty text gives no item.
std::vector<std::string> split(const std::string& text, char sep);

}  // namespace seis::cli

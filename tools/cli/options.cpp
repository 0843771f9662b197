/*
 * Turns a command line into named string values, checked against a table of options, and lays out
 * the help text from the same table. Parsing keeps the given values apart from the defaults, so a
 * caller can tell an option that was typed from one that was not, and a lookup tries the given
 * values first. Values stay text until the caller converts them with the strict number functions,
 * which leave their result untouched on failure.
 */
#include "tools/cli/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace seis::cli {

namespace {
// The result points into the caller's table, or is null for an unknown name.
const Option* find(std::span<const Option> table, const std::string& name) {
    for (const auto& o : table)
        if (name == o.name) return &o;
    return nullptr;
}
}  // namespace

// Stops at the first bad word, leaving the options before it stored. Use a fresh object for each
// command line: values_ is not cleared, so a second call would report repeated options as given
// twice.
bool Args::parse(int argc, const char* const* argv, std::span<const Option> table,
                 std::string& err) {
    for (const auto& o : table) defaults_[o.name] = o.def;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word.rfind("--", 0) != 0 || word.size() == 2) {
            err = "unexpected argument \"" + word + "\" (options are written --name=value)";
            return false;
        }
        std::string name = word.substr(2), value;
        bool has_value = false;
        // Only the first '=' separates, so --title=a=b has the value a=b. An empty value as in
        // --title= still counts as given.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_value = true;
        }
        const Option* o = find(table, name);
        if (!o) {
            err = "unknown option --" + name;
            return false;
        }
        if (!o->arg) {
            if (has_value) {
                err = "option --" + name + " takes no value";
                return false;
            }
            value.assign(1, '1');
        } else if (!has_value) {
            if (i + 1 >= argc) {
                err = "option --" + name + " needs a value";
                return false;
            }
            // The next word is taken as it stands, even with a leading dash, so --start -50 works.
            value = argv[++i];
        }
        if (values_.count(name)) {
            err = "option --" + name + " given twice";
            return false;
        }
        values_[name] = value;
    }
    return true;
}

// A name in neither map gives an empty text, the same as an option whose default is empty.
std::string Args::get(const std::string& name) const {
    if (auto it = values_.find(name); it != values_.end()) return it->second;
    if (auto it = defaults_.find(name); it != defaults_.end()) return it->second;
    return "";
}

std::string help_text(const std::string& summary, std::span<const Option> table) {
    std::string out = summary;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += "\nOptions (--name=value or --name value):\n";
    size_t width = 0;
    std::vector<std::string> heads;
    for (const auto& o : table) {
        std::string h = std::string("  --") + o.name;
        if (o.arg) h += std::string(" ") + o.arg;
        width = std::max(width, h.size());
        heads.push_back(h);
    }
    // Texts longer than the line continue below, under the text column.
    const size_t column = width + 2, limit = std::max<size_t>(100, column + 30);
    for (size_t i = 0; i < table.size(); ++i) {
        std::string text = table[i].help;
        if (table[i].arg) {
            // The default stays whole on one line: its blanks do not break.
            std::string def =
                std::string("[default: ") + (*table[i].def ? table[i].def : "none") + "]";
            // A control character stands in for the blanks so that the search for a break passes
            // over them; the last replace() turns them back.
            std::replace(def.begin(), def.end(), ' ', '\x01');
            text += " " + def;
        }
        std::string line = heads[i];
        line.append(column - line.size(), ' ');
        size_t room = limit - column;
        while (text.size() > room) {
            // A blank exactly at room still counts, since the part before it just fits. With no
            // usable blank the text is cut hard at room; cut is never 0, so each round shortens
            // the text.
            size_t cut = text.rfind(' ', room);
            if (cut == std::string::npos || cut == 0) cut = room;
            line += text.substr(0, cut);
            out += line + "\n";
            line.assign(column, ' ');
            text = text.substr(text[cut] == ' ' ? cut + 1 : cut);
        }
        out += line + text + "\n";
    }
    std::replace(out.begin(), out.end(), '\x01', ' ');
    return out;
}

bool to_int(const std::string& text, long long lo, long long hi, long long& out) {
    // strtoll() would skip leading blanks, so they are refused first. It reports overflow through
    // errno alone, which is why errno is cleared before the call.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool to_real(const std::string& text, double& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // strtod() also reads words such as inf and nan, which the last test turns away.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(sep, start);
        // At the last item p is npos and substr() stops at the end of the text. Empty items are
        // kept: "a,,b" gives three, and "a," ends with an empty one.
        items.push_back(text.substr(start, p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return items;
}

}  // namespace seis::cli

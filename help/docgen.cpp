// docgen: turns the Markdown pages of docs/ into what the build needs from
// them, so that the manual, the programs' --help and the man pages come from
// one text.
//
//   docgen embed OUT.cpp --cards A.md... --programs B.md...
//       writes a C++ source with every page as a string table (help/help.h);
//   docgen man OUTDIR --cards A.md... --programs B.md...
//       writes OUTDIR/NAME.1 for every program page, in plain roff; tremo's
//       page carries every card page as a section of its own.
//
// Every page is checked on the way: a card page starts with "# *NAME: purpose"
// (a data card with "# NAME: purpose"), a program page with
// "# NAME: purpose", NAME being the file name without ".md".  A page that
// breaks the rule stops the build with a message naming the file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Page {
    std::string name;     // "NMOT", "VELF", "tremo"
    std::string word;     // as written on the first line: "*NMOT", "VELF", "tremo"
    std::string purpose;  // the one-line purpose
    std::string text;     // the whole file
};

[[noreturn]] void die(const std::string& msg) {
    std::fprintf(stderr, "docgen: %s\n", msg.c_str());
    std::exit(1);
}

std::string base_name(const std::string& path) {
    std::string b = path.substr(path.find_last_of('/') + 1);
    if (b.size() < 4 || b.compare(b.size() - 3, 3, ".md") != 0) die(path + ": not a .md file");
    return b.substr(0, b.size() - 3);
}

Page read_page(const std::string& path, bool card) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    Page p;
    p.text = s.str();
    p.name = base_name(path);
    if (p.text.find('\r') != std::string::npos) die(path + ": carriage returns in the page");
    if (p.text.empty() || p.text.back() != '\n') die(path + ": the page must end with a line end");
    const std::string first = p.text.substr(0, p.text.find('\n'));
    const size_t colon = first.find(": ");
    if (first.rfind("# ", 0) != 0 || colon == std::string::npos)
        die(path + ": the first line must be \"# NAME: one-line purpose\"");
    p.word = first.substr(2, colon - 2);
    p.purpose = first.substr(colon + 2);
    const std::string expected_plain = p.name;
    const std::string expected_star = "*" + p.name;
    const bool ok =
        card ? (p.word == expected_plain || p.word == expected_star) : p.word == expected_plain;
    if (!ok) die(path + ": the first line names \"" + p.word + "\", the file " + p.name);
    if (p.purpose.empty()) die(path + ": the purpose on the first line is empty");
    return p;
}

// A C++ string literal of the text, one source line per text line.
std::string literal(const std::string& text) {
    std::string out;
    std::string line = "    \"";
    for (char c : text) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '"':
                line += "\\\"";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n\"\n";
                out += line;
                line = "    \"";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) die("control character in a page");
                line += c;
        }
    }
    if (line != "    \"") out += line + "\"\n";
    if (out.empty()) out = "    \"\"\n";
    return out;
}

void write_file(const std::string& path, const std::string& text) {
    // Written whole under a temporary name, then renamed: a failed run of the
    // generator leaves no half-written source for the next build.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) die("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) die("cannot rename " + tmp + " to " + path);
}

void emit_table(std::ostringstream& o, const char* name, const std::vector<Page>& pages) {
    o << "const Page " << name << "[] = {\n";
    for (const Page& p : pages) {
        o << "  {"
          << "\"" << p.name << "\", \"" << p.word << "\",\n"
          << literal(p.purpose) << "  ,\n"
          << literal(p.text) << "  },\n";
    }
    if (pages.empty()) o << "  {\"\", \"\", \"\", \"\"},\n";
    o << "};\n";
}

std::string embed(const std::vector<Page>& cards, const std::vector<Page>& programs) {
    std::ostringstream o;
    o << "// Made by docgen from the pages of docs/; edit those, not this.\n"
      << "#include \"help/help.h\"\n\nnamespace seis::help {\nnamespace {\n";
    emit_table(o, "kCardPages", cards);
    emit_table(o, "kProgramPages", programs);
    o << "}  // namespace\n\n"
      << "std::span<const Page> card_pages() { return {kCardPages, " << cards.size() << "}; }\n"
      << "std::span<const Page> program_pages() { return {kProgramPages, " << programs.size()
      << "}; }\n"
      << "}  // namespace seis::help\n";
    return o.str();
}

// ---- roff --------------------------------------------------------------

// Text of a Markdown line as roff: backslashes doubled, `code` in bold,
// [links](target) as their text, characters beyond ASCII as named glyphs,
// a leading dot or quote protected.
std::string roff_text(const std::string& s, bool verbatim = false) {
    std::string out;
    bool code = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\e";
        } else if (c == '`' && !verbatim) {
            out += code ? "\\fR" : "\\fB";
            code = !code;
        } else if (c == '[' && !verbatim && !code) {
            // A link shows its text; the target means nothing on a terminal.
            const size_t close = s.find("](", i);
            const size_t end = close == std::string::npos ? close : s.find(')', close);
            if (end == std::string::npos) {
                out += c;
                continue;
            }
            out += roff_text(s.substr(i + 1, close - i - 1));
            i = end;
        } else if (c == '-') {
            out += "\\-";
        } else if (u >= 0x80) {
            // One UTF-8 sequence as a glyph by its code point.
            int len = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : 1;
            unsigned cp = len == 1 ? u : u & (0xFF >> (len + 1));
            for (int k = 1; k < len && i + k < s.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            i += static_cast<size_t>(len - 1);
            char name[16];
            std::snprintf(name, sizeof name, "\\[u%04X]", cp);
            out += name;
        } else {
            out += c;
        }
    }
    if (code) out += "\\fR";
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// The cells of a Markdown table row "| a | b |".
std::vector<std::string> table_cells(const std::string& row) {
    std::vector<std::string> cells;
    size_t at = row.find('|');
    while (at != std::string::npos) {
        const size_t next = row.find('|', at + 1);
        if (next == std::string::npos) break;
        std::string cell = row.substr(at + 1, next - at - 1);
        const size_t a = cell.find_first_not_of(' ');
        const size_t b = cell.find_last_not_of(' ');
        cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
        at = next;
    }
    return cells;
}

// A Markdown table as a tbl table: the header row in bold, every cell a text
// block so that long cells wrap.
std::string roff_table(const std::vector<std::string>& rows) {
    std::vector<std::vector<std::string>> cells;
    size_t columns = 0;
    for (const std::string& r : rows) {
        if (r.find_first_not_of("|-: ") == std::string::npos) continue;  // the rule row
        cells.push_back(table_cells(r));
        columns = std::max(columns, cells.back().size());
    }
    if (cells.empty() || columns == 0) return "";
    std::ostringstream o;
    o << ".TS\n";
    for (size_t c = 0; c < columns; ++c) o << (c ? " lb" : "lb");
    o << "\n";
    for (size_t c = 0; c < columns; ++c) o << (c ? " lx" : "l");
    o << ".\n";
    for (auto& row : cells) {
        row.resize(columns);
        for (size_t c = 0; c < columns; ++c) {
            if (c) o << "\t";
            o << "T{\n" << roff_text(row[c]) << "\nT}";
        }
        o << "\n";
    }
    o << ".TE\n";
    return o.str();
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The body of a page (everything after its first line) as roff.  level is
// the heading level that becomes .SH; deeper ones become .SS; below 0 every
// heading is an italic line (a card inside tremo's page).
std::string roff_body(const std::string& text, int level) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // the title line, given by the caller
    std::ostringstream o;
    bool verbatim = false;  // inside a fenced or indented block
    bool fenced = false;
    bool para_open = false;
    while (std::getline(in, line)) {
        if (fenced) {
            if (line.rfind("```", 0) == 0) {
                o << ".fi\n.RE\n";
                fenced = false;
                verbatim = false;
            } else {
                o << roff_text(line, true) << "\n";
            }
            continue;
        }
        if (line.rfind("```", 0) == 0) {
            o << ".PP\n.RS 4\n.nf\n";
            fenced = verbatim = true;
            para_open = false;
            continue;
        }
        const bool indented = line.rfind("    ", 0) == 0;
        if (verbatim && !indented && !line.empty()) {
            o << ".fi\n.RE\n";
            verbatim = false;
        }
        if (indented && !verbatim && !para_open) {
            o << ".PP\n.RS 4\n.nf\n";
            verbatim = true;
        }
        if (verbatim) {
            o << (line.empty() ? std::string() : roff_text(line.substr(4), true)) << "\n";
            continue;
        }
        if (line.empty()) {
            para_open = false;
            continue;
        }
        size_t hashes = 0;
        while (hashes < line.size() && line[hashes] == '#') ++hashes;
        if (hashes > 0 && hashes < line.size() && line[hashes] == ' ') {
            const std::string title = line.substr(hashes + 1);
            if (level < 0)
                o << ".PP\n\\fI" << roff_text(title) << "\\fR\n";
            else if (static_cast<int>(hashes) <= level)
                o << ".SH \"" << upper(roff_text(title)) << "\"\n";
            else
                o << ".SS \"" << roff_text(title) << "\"\n";
            para_open = false;
            continue;
        }
        if (line.rfind("- ", 0) == 0 || line.rfind("* ", 0) == 0) {
            o << ".IP \\(bu 2\n" << roff_text(line.substr(2)) << "\n";
            para_open = true;
            continue;
        }
        if (line[0] == '|') {
            std::vector<std::string> rows{line};
            while (in.peek() == '|' && std::getline(in, line)) rows.push_back(line);
            o << ".PP\n" << roff_table(rows);
            para_open = false;
            continue;
        }
        if (!para_open) o << ".PP\n";
        o << roff_text(line.rfind("  ", 0) == 0 ? line.substr(2) : line) << "\n";
        para_open = true;
    }
    if (verbatim) o << ".fi\n.RE\n";
    return o.str();
}

std::string man_page(const Page& program, const std::vector<Page>& cards) {
    std::ostringstream o;
    o << "'\\\" t\n.\\\" Made by docgen from docs/programs/" << program.name << ".md\n"
      << ".TH " << upper(program.name) << " 1 \"\" \"seisproc\" \"seisproc manual\"\n"
      << ".SH NAME\n"
      << program.name << " \\- " << roff_text(program.purpose) << "\n"
      << roff_body(program.text, 2);
    if (program.name == "tremo") {
        o << ".SH \"CARD REFERENCE\"\n";
        for (const Page& c : cards) {
            o << ".SS \"" << roff_text(c.word) << " \\(em " << roff_text(c.purpose) << "\"\n"
              << roff_body(c.text, -1);
        }
    }
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        die("usage: docgen embed OUT.cpp|man OUTDIR --cards FILES... --programs FILES...");
    const std::string mode = argv[1];
    const std::string target = argv[2];
    std::vector<Page> cards, programs;
    int which = 0;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--cards") {
            which = 1;
        } else if (a == "--programs") {
            which = 2;
        } else if (which == 1) {
            cards.push_back(read_page(a, true));
        } else if (which == 2) {
            programs.push_back(read_page(a, false));
        } else {
            die("a page before --cards or --programs: " + a);
        }
    }
    auto by_name = [](const Page& a, const Page& b) { return a.name < b.name; };
    std::sort(cards.begin(), cards.end(), by_name);
    std::sort(programs.begin(), programs.end(), by_name);
    if (mode == "embed") {
        write_file(target, embed(cards, programs));
    } else if (mode == "man") {
        for (const Page& p : programs) write_file(target + "/" + p.name + ".1", man_page(p, cards));
    } else {
        die("unknown mode " + mode);
    }
    return 0;
}

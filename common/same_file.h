// One file under two names, and outputs their owner protected.
//
// Every program checks the files of its run before it touches any of them:
// an output (or a side file such as cards, a log or a listing) that is an
// input of the run, or another output of it, is refused, whatever its
// spelling (./x, dir/../x, an absolute path, a symbolic link, a hard link).
// An output that does not exist yet is the file its folder would hold under
// its last name, so two new outputs spelled differently are one file too.
//
// An existing output whose mode has no write bit for its owner, or that
// another user owns, is the owner's protected work: it is refused whoever
// runs the program (also the superuser), unless the user asks for its
// replacement (--replace-protected in tremo and seisconv).
#pragma once

#include <string>
#include <vector>

namespace seis {

// True when a and b name one file now, or will once the first of them is
// created (a name with no file yet stands for its folder and its last name).
bool same_file(const std::string& a, const std::string& b);

// The files of one run by the part they play, checked together.
class RunFileSet {
  public:
    // what: the part as a message names it ("the input", "the cards", ...).
    void input(std::string what, std::string path);
    void output(std::string what, std::string path);

    // Empty when no output is an input or another output of the run; else
    // "<what> <path> is <other what> <other path>" naming both (an output
    // against the inputs first, then against the outputs given before it).
    std::string clash() const;

  private:
    struct File {
        std::string what, path;
    };
    std::vector<File> inputs_, outputs_;
};

// The option that lets a protected output be replaced.
inline constexpr const char* kReplaceProtectedOption = "--replace-protected";

// Why the existing file `path` may not be replaced as an output: "<path> is
// write-protected" (no write bit for its owner) or "<path> belongs to another
// user"; empty when it may be replaced, when it does not exist, or when
// `replace_protected` is true.
std::string protected_output(const std::string& path, bool replace_protected);

}  // namespace seis

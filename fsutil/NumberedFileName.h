#pragma once
// Numbered file names for rotating files such as logs: the base name, "_",
// two decimal digits from 00 to 99, then the extension (run_07.txt). The
// number after the highest one present is used, starting again at 00 after 99,
// and older numbers beyond a keep count are deleted.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vantik {

constexpr int kFileNumbers = 100;

// The number of name when it is a numbered name of baseName and extension,
// compared case-sensitively, else nothing. The length must be that of
// baseName, extension, "_", "." and two characters, so a base name without
// extension never matches (such names have no dot). The two characters after
// the "_" are read as the runtime's atoi reads them: leading blanks and a sign
// are taken, digits up to the first other character, so run_7a.txt is 7,
// run_+9.txt 9, "run_ 8.txt" 8 and run_xy.txt 0; run_-1.txt is no number,
// being outside 0 to 99.
std::optional<int> NumberOfNumberedName(const std::string& name, const std::string& baseName,
                                        const std::string& extension);

struct NumberRotation {
    int next = 0;                 // the number of the file to write
    std::vector<int> deletions;   // used numbers whose files go, ascending
};

// next follows the highest used number (00 when none is used or 99 is). With
// keep greater than 0 the used numbers above next go, and those up to
// next - keep, so that at most keep - 1 of the older ones stay, the newest.
NumberRotation PlanNumberRotation(const std::array<bool, kFileNumbers>& used, int keep);

// The numbered path to write for path, as ComposePath of its drive, directory,
// base name with "_NN" and extension. The numbers in use are those of the
// files (not directories) in path's directory; with keep greater than 0 the
// numbered names of the numbers that PlanNumberRotation lets go are deleted,
// failures ignored. The new file itself is not created.
std::string NumberedFileName(const char* path, int keep);

}  // namespace vantik

#pragma once
// The two ways a routine from outside is turned away. The command line
// tells them apart by its exit status: a routine it was told about wrongly
// (a file it cannot use, a malformed --function, a library or symbol that
// is not there, code the assembler rejects) is a usage error; a routine
// that was built and ran but broke the rules of a routine was refused by
// the check, and nothing of it was loaded into the program.
#include <stdexcept>

namespace outside {

class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ERefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace outside

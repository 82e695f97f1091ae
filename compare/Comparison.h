#pragma once
// Two or more result files of one kind side by side: their rows matched by
// routine, precision and mode, each file's figures against the first's, and
// the gates a CI fails on.
#include "compare/CompareFiles.h"

#include <optional>
#include <string>
#include <vector>

namespace compare {

enum class TMark { None, Slower, Faster, Worse, Better };

// "slower", "faster", "worse", "better"; "" for none.
const char* MarkWord(TMark mark);

// One row's figures in one file, and against the first file's.
struct TCompareCell {
    // Nothing where the file has no such row.
    std::optional<TFileRow> Row;
    // A benchmark row's median over the first file's, and the two-sided
    // Mann-Whitney p-value of the two files' repetitions; none where either
    // file has no figures (missing, failed), the p-value none also where
    // either has no repetitions. Slower or Faster where p < 0.05.
    std::optional<double> Ratio;
    std::optional<double> PValue;
    TMark Speed = TMark::None;
    // An accuracy row's largest error and misrounded count against the
    // first file's: Worse or Better where they differ. The counts are
    // compared as the files give them, over the arguments each check took
    // (a Double or Extended search takes as many as the routine's errors
    // lead it to).
    TMark MaxUlp = TMark::None;
    TMark Misrounded = TMark::None;
};

struct TCompareRow {
    TRowKey Key;
    std::vector<TCompareCell> Cells;  // by file
};

struct TComparison {
    TFileKind Kind = TFileKind::Benchmark;
    std::vector<TResultFile> Files;
    // By precision (Single, Double, Extended), then mode, each in the order
    // the files first name them.
    std::vector<TCompareRow> Rows;
};

// The comparison of the files, the first the one the others are measured
// against. Raises EInputError naming the first file of another kind than
// the first's.
TComparison Compare(std::vector<TResultFile> files);

// Two decimal texts of errors in ulps ("0.5000000001", "inf", "nan")
// compared exactly: -1, 0 or 1; nothing when either is "nan" or no number.
std::optional<int> CompareUlps(const std::string& a, const std::string& b);

// The gates: the rows whose median in the last file is slower than in the
// first by more than `percent` per cent with p < 0.05, and the rows whose
// largest error in the last file exceeds the first's by more than `ulps`,
// a number as the command line takes it, weighed exactly against the
// files' decimals (a "nan" where the first had a number exceeds any). A row
// missing from either file, or failed in either, passes: there is nothing
// to compare.
std::vector<std::string> RowsSlowerBy(const TComparison& comparison, double percent);
std::vector<std::string> RowsLessAccurateBy(const TComparison& comparison, const std::string& ulps);

}  // namespace compare

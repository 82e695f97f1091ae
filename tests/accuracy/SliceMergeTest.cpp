// A check split into slices and merged: the rows one run gives, from the
// slices in any order (the JSON equal but the times, and for Single the
// MPFR evaluations, which depend on the candidates each slice kept), and
// the sets of slices that are refused, each naming its file.
#include "accuracy/AccuracyJson.h"
#include "accuracy/AccuracyRun.h"
#include "accuracy/SingleCheck.h"
#include "accuracy/SliceMerge.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace accuracy;

// Parses both bounds as hexadecimal bit patterns of the given precision, so 3F800000 in Single is
// 1. A range that doesn't parse fails the test with the parser's message, but the options are
// still returned.
TAccuracyOptions RangeOptions(const char* range, TPrecision precision)
{
    TAccuracyOptions options;
    options.Precisions = TPrecisionSet::Only(precision);
    std::string error;
    options.Range = TArgumentRange::Parse(range, precision, error);
    EXPECT_TRUE(options.Range) << error;
    return options;
}

// Builds what a slice says of the run it belongs to. options.Range must be set, since it is
// dereferenced here.
TSliceIdentity IdentityOf(const TAccuracyOptions& options)
{
    TSliceIdentity identity;
    identity.ProgramVersion = "arccos-bench 0.0";
    identity.Precision = options.Range->Precision();
    identity.Range = options.Range->Text();
    identity.Slice = options.Slice;
    // The method is worked out from a copy with the slice cleared, so that slices 1/4 to 4/4 of
    // one check carry the same method.
    TAccuracyOptions whole = options;
    whole.Slice = {};
    identity.Method =
        identity.Precision == TPrecision::Single ? SingleMethod(SingleRangeOf(whole)) : RangeMethod(*options.Range, {});
    return identity;
}

// Fixed values, so that the one run and its slices have equal contexts and the merged context can
// be compared with this one.
TAccuracyContext Context()
{
    TAccuracyContext context;
    context.ProgramVersion = "arccos-bench 0.0";
    context.CpuDescription = "a processor";
    context.Date = "2027-01-01T00:00:00Z";
    context.Threads = 3;
    return context;
}

// The slice files of options' check in N slices, named "K.json".
std::vector<TSliceFile> Slices(TAccuracyOptions options, std::uint64_t n)
{
    std::vector<TSliceFile> files;
    // Slices count from 1 but files from 0: files[2] is "3.json" and holds slice 3/n. The expected
    // messages of the refusal test rest on this.
    for (std::uint64_t k = 1; k <= n; ++k) {
        // Must be set before the next statement, where both the run and the identity read it.
        options.Slice = {k, n};
        files.push_back(
            {std::to_string(k) + ".json", SliceJson(Context(), RunAccuracy(options, {}), IdentityOf(options))});
    }
    return files;
}

// Parses a run's JSON and drops what may differ between equal runs. With evaluations true the MPFR
// counts stay and must agree too. An ordered_json compares its keys in order, so a changed order
// of fields also counts as a difference.
nlohmann::ordered_json Comparable(const std::string& json, bool evaluations)
{
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(json);
    document["context"].erase("wall_seconds");
    if (!evaluations)
        for (auto& row : document["rows"])
            row.erase("mpfr_evaluations");
    return document;
}

void ExpectMergeIsOneRun(const TAccuracyOptions& options, std::uint64_t n, bool evaluations)
{
    const std::string one = AccuracyJson(Context(), RunAccuracy(options, {}));
    std::vector<TSliceFile> files = Slices(options, n);
    // Reversed and then rotated by one, four slices come as 3, 2, 1, 4: neither in order nor
    // simply backwards.
    std::reverse(files.begin(), files.end());
    std::rotate(files.begin(), files.begin() + 1, files.end());
    const TMergedRun merged = MergeSlices(files);
    EXPECT_EQ(merged.Context.Date, Context().Date);
    EXPECT_EQ(merged.Context.Threads, Context().Threads);
    const nlohmann::ordered_json a = Comparable(one, evaluations),
                                 b = Comparable(AccuracyJson(merged.Context, merged.Rows), evaluations);
    // Only the first 3000 characters of either document are printed, to keep a failure readable.
    EXPECT_EQ(a, b) << a.dump(1).substr(0, 3000) << "\n----\n" << b.dump(1).substr(0, 3000);
}

TEST(SliceMerge, SingleSlicesMergeIntoOneRun)
{
    // Near 1, where HRB and PLW err most, and across both zeros' neighbours
    // of the negatives.
    ExpectMergeIsOneRun(RangeOptions("3F7F0000:3F800000", TPrecision::Single), 4, false);
    ExpectMergeIsOneRun(RangeOptions("80000000:80010000", TPrecision::Single), 4, false);
}

TEST(SliceMerge, EveryRoundingModeMergesIntoItsBlock)
{
    // Counting both ends, these are 4097 floats up to 1 and 1024 doubles just below 1. Neither
    // divides by 3, so the three slices can't all be of one size.
    for (const auto& [range, precision] : {std::pair{"3F7FF000:3F800000", TPrecision::Single},
                                           std::pair{"3FEFFFFFFFFFFC00:3FEFFFFFFFFFFFFF", TPrecision::Double}}) {
        TAccuracyOptions options = RangeOptions(range, precision);
        options.Roundings = {TRounding::Nearest, TRounding::Down, TRounding::Up, TRounding::Zero};
        ExpectMergeIsOneRun(options, 3, precision != TPrecision::Single);
    }
}

// The Extended range holds six values, the five just below 1 and 1 itself, so at least two of its
// eight slices have no argument.
TEST(SliceMerge, DoubleAndExtendedSlicesMergeIntoOneRun)
{
    ExpectMergeIsOneRun(RangeOptions("3FEFFFFFFFFFE000:3FEFFFFFFFFFFFFF", TPrecision::Double), 4, true);
    // More slices than arguments: some slices are empty.
    ExpectMergeIsOneRun(RangeOptions("3FFEFFFFFFFFFFFFFFFB:3FFF8000000000000000", TPrecision::Extended), 8, true);
}

TEST(SliceMerge, RefusesSetsThatAreNoRun)
{
    const TAccuracyOptions options = RangeOptions("3FEFFFFFFFFFFF00:3FEFFFFFFFFFFFFF", TPrecision::Double);
    const std::vector<TSliceFile> four = Slices(options, 4);
    // The 256 doubles just below the 256 of options: as many arguments and as many slices, but
    // another range.
    TAccuracyOptions other = RangeOptions("3FEFFFFFFFFFFE00:3FEFFFFFFFFFFEFF", TPrecision::Double);
    const std::vector<TSliceFile> otherRange = Slices(other, 4);
    const std::vector<TSliceFile> three = Slices(options, 3);
    TAccuracyOptions fewer = options;
    fewer.Keep = [](const std::string& name) { return name != "ArcCos_QV_IA32_1"; };
    const std::vector<TSliceFile> fewerRoutines = Slices(fewer, 4);
    std::string otherVersion = four[3].Text;
    const std::string version = "\"program_version\": \"arccos-bench 0.0\"";
    // Replaces the last occurrence only. If the text were not found, replace would throw and the
    // test would fail, rather than go on with an unchanged file.
    otherVersion.replace(otherVersion.rfind(version), version.size(), "\"program_version\": \"arccos-bench 0.1\"");

    struct TCase {
        std::vector<TSliceFile> Files;
        const char* Message;
    };
    // The first file given is the one the others are held against, so a mismatch names the later
    // file and then 1.json. Messages are matched as a part of the exception's text.
    const TCase cases[] = {
        {{four[0], four[1], four[3]}, "slice 3/4 is missing"},
        {{four[0], four[1], four[2], four[3], {"again.json", four[2].Text}}, "again.json: slice 3/4 overlaps 3.json"},
        {{four[0], four[1], otherRange[2], four[3]}, "3.json: a slice of another run than 1.json's: its range"},
        {{four[0], four[1], four[2], three[2]}, "3.json: a slice of another run than 1.json's: its number of slices"},
        {{four[0], fewerRoutines[1], four[2], four[3]}, "2.json: a slice of another run than 1.json's: its routines"},
        {{four[0], four[1], four[2], {"4.json", otherVersion}},
         "4.json: a slice of another run than 1.json's: its program version"},
        {{four[0], {"whole.json", AccuracyJson(Context(), RunAccuracy(options, {}))}}, "whole.json: no slice"},
        {{four[0], {"cut.json", four[1].Text.substr(0, 500)}}, "cut.json: not JSON"},
        {{four[0], {"odd.json", "{\"slice\": {\"k\": 1}}"}}, "odd.json: no \"program_version\""},
        {{}, "no slice files"},
    };
    // A set that merges without an exception is a failure, but the cases after it still run. An
    // exception of another type isn't caught here and ends the test as failed.
    for (const TCase& c : cases) {
        try {
            MergeSlices(c.Files);
            ADD_FAILURE() << "merged: " << c.Message;
        } catch (const ESliceMismatch& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
}

}  // namespace

/*
 * Writes the rows of one slice of a split accuracy check as JSON, and folds the files of a whole
 * set of slices back into the rows of a single run. SliceJson and SliceRow fix the keys and
 * encodings that ReadSlice and ReadRow expect, so both sides must change together. MergeSlices
 * reads the files, compares each with the first through Difference, requires every K from 1 to N
 * exactly once, and then folds the rows in ascending K with MergeRow. That order decides which of
 * several equal largest errors, or of several failures, is kept.
 */
#include "accuracy/SliceMerge.h"

#include "accuracy/AccuracyJson.h"
#include "accuracy/AccuracyText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace accuracy {
namespace {

using TJson = nlohmann::ordered_json;

// A long double as its 80 bits in 20 hex digits: no decimal a reader
// parses keeps them all.
std::string Bits(long double x)
{
    // The value takes 10 bytes: 8 of significand, then 2 of sign and exponent. Copying just these
    // keeps the padding bytes, whose content is unspecified, out of the text. For 1.0 the parts
    // are 8000000000000000 and 3FFF, joined as 3FFF8000000000000000.
    std::uint64_t significand;
    std::uint16_t top;
    std::memcpy(&significand, &x, 8);
    std::memcpy(&top, reinterpret_cast<const char*>(&x) + 8, 2);
    return PatternText((TPattern(top) << 64) | significand, TPrecision::Extended);
}

// Null means that there is no result, which stays distinct from a result of zero. MergeRow depends
// on the difference.
TJson OptionalBits(const std::optional<long double>& x) { return x ? TJson(Bits(*x)) : TJson(); }

// ClassOfKey searches this list to turn a key back into its class. A class that is counted but
// absent here would be written by SliceRow and then refused on reading.
const TArgumentClass AllClasses[] = {TArgumentClass::Floats,      TArgumentClass::Sweep,  TArgumentClass::HardRegion,
                                     TArgumentClass::Neighbours,  TArgumentClass::Random, TArgumentClass::BinadeEdges,
                                     TArgumentClass::LocalSearch, TArgumentClass::Range};

// Counts go out as plain numbers, errors and arguments as bit patterns: MergeRow compares the
// errors of different slices, and a value rounded on its way through the file could turn a tie
// into a win.
TJson SliceRow(const TAccuracyRow& r)
{
    TJson row;
    row["routine"] = r.Routine;
    row["precision"] = PrecisionWord(r.Precision);
    row["form"] = r.Unrounded ? "x87" : "C";
    row["rounding"] = RoundingName(r.Rounding);
    // Null marks a row that did not fail; ReadRow then leaves Error as it was constructed.
    row["error"] = r.Failed() ? TJson(r.Error) : TJson();
    row["arguments"] = r.Arguments;
    row["not_correctly_rounded"] = r.NotCorrectlyRounded;
    row["wrong_side"] = r.WrongSide;
    row["mpfr_evaluations"] = r.ExactEvaluations;
    row["max_ulp_bits"] = Bits(r.MaxStoredUlps);
    row["max_ulp_argument_bits"] = Bits(r.MaxStoredArgument);
    row["max_ulp_result_bits"] = OptionalBits(r.MaxStoredResult);
    row["unrounded_max_ulp_bits"] = Bits(r.MaxUnroundedUlps);
    row["unrounded_max_ulp_argument_bits"] = Bits(r.MaxUnroundedArgument);
    row["unrounded_max_ulp_result_bits"] = OptionalBits(r.MaxUnroundedResult);
    TJson classes = TJson::array();
    // Each class is an array of three whose positions carry the meaning, and ReadRow checks and
    // reads them by index.
    for (const TClassCount& c : r.Classes)
        classes.push_back({ArgumentClassKey(c.Class), c.Arguments, c.NotCorrectlyRounded});
    row["classes"] = classes;
    row["profile_significand_bits"] = r.Profile.SignificandBits;
    TJson bins = TJson::array();
    for (const long double ulps : r.Profile.MaxUlps)
        bins.push_back(Bits(ulps));
    row["profile_bits"] = bins;
    return row;
}

// Being noreturn, it lets callers go on after a failed check without another branch, as where a
// precision is dereferenced, and lets Field and ClassOfKey end without a return.
[[noreturn]] void Refuse(const std::string& message) { throw ESliceMismatch(message); }

// What a field holds, or the file refused as no slice file of this program.
template <class T>
T Field(const TJson& object, const char* key, const std::string& name)
{
    // The test for an object comes first because the value comes from a file and may be of any
    // JSON kind. A missing key and a value of the wrong kind get different messages.
    if (!object.is_object() || !object.contains(key))
        Refuse(name + ": no \"" + key + "\" in its slice object");
    try {
        return object.at(key).get<T>();
    } catch (const nlohmann::json::exception&) {
        Refuse(name + ": \"" + key + "\" holds no value of its kind");
    }
}

long double FromBits(const std::string& text, const std::string& name)
{
    // Only upper-case digits pass, with no prefix or sign. Twenty digits of 4 bits are exactly 80
    // bits, so the loop below cannot overflow the pattern.
    if (text.size() != 20 || text.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        Refuse(name + ": \"" + text + "\" is not the 20 hex digits of a long double");
    TPattern bits = 0;
    // The most significant digit comes first: "3F" gives 3, then 3 * 16 + 15 = 63. A letter counts
    // from 'A' as 10.
    for (const char c : text)
        bits = bits * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
    return ArgumentOfPattern<long double>(bits);
}

std::optional<long double> OptionalFromBits(const TJson& value, const std::string& name)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        Refuse(name + ": a result that is neither null nor hex digits");
    return FromBits(value.get<std::string>(), name);
}

TArgumentClass ClassOfKey(const std::string& key, const std::string& name)
{
    for (const TArgumentClass c : AllClasses)
        if (key == ArgumentClassKey(c))
            return c;
    Refuse(name + ": an unknown argument class \"" + key + "\"");
}

// Undoes SliceRow key by key. The row's Method is not among the keys; MergeSlices fills it in at
// the end from the identity of the run.
TAccuracyRow ReadRow(const TJson& row, const std::string& name)
{
    TAccuracyRow r;
    r.Routine = Field<std::string>(row, "routine", name);
    const std::optional<TPrecision> precision = FindPrecision(Field<std::string>(row, "precision", name));
    if (!precision)
        Refuse(name + ": a row of no precision");
    r.Precision = *precision;
    r.Unrounded = Field<std::string>(row, "form", name) == "x87";
    const std::string rounding = Field<std::string>(row, "rounding", name);
    const auto mode = std::find_if(RoundingTable.begin(), RoundingTable.end(),
                                   [&](const TRoundingEntry& entry) { return rounding == entry.Name; });
    if (mode == RoundingTable.end())
        Refuse(name + ": a row of no rounding mode (\"" + rounding + "\")");
    r.Rounding = mode->Rounding;
    if (!Field<TJson>(row, "error", name).is_null())
        r.Error = Field<std::string>(row, "error", name);
    r.Arguments = Field<std::uint64_t>(row, "arguments", name);
    r.NotCorrectlyRounded = Field<std::uint64_t>(row, "not_correctly_rounded", name);
    r.WrongSide = Field<std::uint64_t>(row, "wrong_side", name);
    r.ExactEvaluations = Field<std::uint64_t>(row, "mpfr_evaluations", name);
    r.MaxStoredUlps = FromBits(Field<std::string>(row, "max_ulp_bits", name), name);
    r.MaxStoredArgument = FromBits(Field<std::string>(row, "max_ulp_argument_bits", name), name);
    r.MaxStoredResult = OptionalFromBits(Field<TJson>(row, "max_ulp_result_bits", name), name);
    r.MaxUnroundedUlps = FromBits(Field<std::string>(row, "unrounded_max_ulp_bits", name), name);
    r.MaxUnroundedArgument = FromBits(Field<std::string>(row, "unrounded_max_ulp_argument_bits", name), name);
    r.MaxUnroundedResult = OptionalFromBits(Field<TJson>(row, "unrounded_max_ulp_result_bits", name), name);
    for (const TJson& c : Field<TJson>(row, "classes", name)) {
        // These elements do not go through Field, so their kinds are checked here; otherwise get
        // could throw the library's exception instead of a refusal that names the file. The test
        // for unsigned also rejects negative counts.
        if (!c.is_array() || c.size() != 3 || !c[0].is_string() || !c[1].is_number_unsigned() ||
            !c[2].is_number_unsigned())
            Refuse(name + ": a class count that is not [class, arguments, not correctly rounded]");
        r.Classes.push_back(
            {ClassOfKey(c[0].get<std::string>(), name), c[1].get<std::uint64_t>(), c[2].get<std::uint64_t>()});
    }
    r.Profile.SignificandBits = Field<int>(row, "profile_significand_bits", name);
    for (const TJson& bin : Field<TJson>(row, "profile_bits", name)) {
        if (!bin.is_string())
            Refuse(name + ": a profile bin that is not hex digits");
        r.Profile.MaxUlps.push_back(FromBits(bin.get<std::string>(), name));
    }
    return r;
}

// One file after reading. Routines runs parallel to Rows, one "routine mode" text per row in file
// order, so comparing two such lists compares the layout of the rows.
struct TSlicePart {
    std::string Name;
    TSliceIdentity Identity;
    std::vector<std::string> Routines;
    TAccuracyContext Context;
    std::vector<TAccuracyRow> Rows;
};

TSlicePart ReadSlice(const TSliceFile& file)
{
    const std::string& name = file.Name;
    TJson document;
    try {
        document = TJson::parse(file.Text);
    } catch (const nlohmann::json::exception& e) {
        Refuse(name + ": not JSON (" + e.what() + ")");
    }
    if (!document.is_object() || !document.contains("slice"))
        Refuse(name + ": no slice of a split check (the JSON of --accuracy --slice K/N)");
    const TJson& slice = document["slice"];
    TSlicePart part;
    part.Name = name;
    TSliceIdentity& id = part.Identity;
    id.ProgramVersion = Field<std::string>(slice, "program_version", name);
    const std::optional<TPrecision> precision = FindPrecision(Field<std::string>(slice, "precision", name));
    if (!precision)
        Refuse(name + ": a slice of no precision");
    id.Precision = *precision;
    // Read as raw JSON first, since null is a valid value here: SliceJson writes it for an empty
    // range, and it turns back into the empty string.
    const TJson range = Field<TJson>(slice, "range", name);
    id.Range = range.is_null() ? std::string() : Field<std::string>(slice, "range", name);
    id.Slice.K = Field<std::uint64_t>(slice, "k", name);
    id.Slice.N = Field<std::uint64_t>(slice, "n", name);
    // N = 0 is refused too, as no K of at least 1 is within it. MergeSlices relies on 1 <= K <= N
    // when it looks for gaps.
    if (id.Slice.K < 1 || id.Slice.K > id.Slice.N || id.Slice.N > MaxSlices)
        Refuse(name + ": no slice K/N with 1 <= K <= N <= " + std::to_string(MaxSlices));
    id.Method = Field<std::string>(slice, "method", name);
    for (const TJson& row : Field<TJson>(slice, "rows", name)) {
        part.Rows.push_back(ReadRow(row, name));
        part.Routines.push_back(part.Rows.back().Routine + " " + RoundingName(part.Rows.back().Rounding));
    }
    // The context only describes the run and takes no part in matching slices, so an absent object
    // or key falls back to an empty text or zero.
    const TJson context = document.value("context", TJson::object());
    part.Context.ProgramVersion = id.ProgramVersion;
    part.Context.CpuDescription = context.value("cpu", "");
    part.Context.Date = context.value("date", "");
    part.Context.Threads = context.value("threads", 0);
    part.Context.WallSeconds = context.value("wall_seconds", 0.0);
    return part;
}

// The first of the identity's fields in which b differs from a.
std::optional<std::string> Difference(const TSlicePart& a, const TSlicePart& b)
{
    // K is not compared, as it has to differ between slices. The text names b's value, and
    // MergeSlices builds its message around it, such as "its number of slices (8) differs".
    if (a.Identity.ProgramVersion != b.Identity.ProgramVersion)
        return "program version (" + b.Identity.ProgramVersion + ")";
    if (a.Identity.Precision != b.Identity.Precision)
        return std::string("precision (") + PrecisionWord(b.Identity.Precision) + ")";
    if (a.Identity.Range != b.Identity.Range)
        return "range (" + (b.Identity.Range.empty() ? std::string("none") : b.Identity.Range) + ")";
    if (a.Identity.Slice.N != b.Identity.Slice.N)
        return "number of slices (" + std::to_string(b.Identity.Slice.N) + ")";
    if (a.Identity.Method != b.Identity.Method)
        return std::string("arguments");
    // Equal lists mean the same number of rows in the same order, which lets MergeSlices pair rows
    // by index alone.
    if (a.Routines != b.Routines)
        return std::string("routines or rounding modes");
    return std::nullopt;
}

// b's figures after a's in the check's order.
void MergeRow(TAccuracyRow& a, const TAccuracyRow& b)
{
    // A failed row stays as it is, so with slices folded in ascending K the failure of the lowest
    // K is the one reported.
    if (a.Failed())
        return;
    // A failure replaces the whole row, and the counts gathered from earlier slices go with it.
    // Later slices then stop at the test above.
    if (b.Failed()) {
        a = b;
        return;
    }
    a.Arguments += b.Arguments;
    a.NotCorrectlyRounded += b.NotCorrectlyRounded;
    a.WrongSide += b.WrongSide;
    a.ExactEvaluations += b.ExactEvaluations;
    // A worst argument is one with its result; the earlier wins a tie.
    if (b.MaxStoredResult && (!a.MaxStoredResult || b.MaxStoredUlps > a.MaxStoredUlps)) {
        // Error, argument and result move together, so that they describe one and the same
        // argument. With 0.75 in both rows a keeps its own; with 0.75 in a and 0.8 in b all three
        // come from b.
        a.MaxStoredUlps = b.MaxStoredUlps;
        a.MaxStoredArgument = b.MaxStoredArgument;
        a.MaxStoredResult = b.MaxStoredResult;
    }
    // The unrounded error is tracked apart from the stored one, as its largest value may belong to
    // another argument.
    if (b.MaxUnroundedResult && (!a.MaxUnroundedResult || b.MaxUnroundedUlps > a.MaxUnroundedUlps)) {
        a.MaxUnroundedUlps = b.MaxUnroundedUlps;
        a.MaxUnroundedArgument = b.MaxUnroundedArgument;
        a.MaxUnroundedResult = b.MaxUnroundedResult;
    }
    for (const TClassCount& c : b.Classes) {
        // Classes are matched by value and not by position, since the slices may list different
        // ones. A class new to a goes to the end, which keeps the order of first appearance.
        const auto same = std::find_if(a.Classes.begin(), a.Classes.end(),
                                       [&](const TClassCount& mine) { return mine.Class == c.Class; });
        if (same == a.Classes.end()) {
            a.Classes.push_back(c);
        } else {
            same->Arguments += c.Arguments;
            same->NotCorrectlyRounded += c.NotCorrectlyRounded;
        }
    }
    // An empty profile adds nothing: a takes over b's, or keeps its own when b's is the empty one.
    if (a.Profile.Empty()) {
        a.Profile = b.Profile;
    } else if (!b.Profile.Empty()) {
        // The bins are paired by index, so lists of unequal length have no common meaning, and the
        // loop below would read past the shorter one.
        if (a.Profile.MaxUlps.size() != b.Profile.MaxUlps.size())
            throw ESliceMismatch("profiles of different bins for " + a.Routine);
        for (std::size_t i = 0; i < a.Profile.MaxUlps.size(); ++i)
            a.Profile.MaxUlps[i] = std::max(a.Profile.MaxUlps[i], b.Profile.MaxUlps[i]);
    }
}

}  // namespace

std::string SliceJson(const TAccuracyContext& context, const std::vector<TAccuracyRow>& rows,
                      const TSliceIdentity& identity)
{
    // The ordinary report is parsed and extended, so the slice file keeps all of its content. The
    // ordered JSON type keeps insertion order, which puts "slice" last.
    TJson document = TJson::parse(AccuracyJson(context, rows));
    TJson slice;
    slice["k"] = identity.Slice.K;
    slice["n"] = identity.Slice.N;
    slice["program_version"] = identity.ProgramVersion;
    slice["precision"] = PrecisionWord(identity.Precision);
    slice["range"] = identity.Range.empty() ? TJson() : TJson(identity.Range);
    slice["method"] = identity.Method;
    slice["tie_break"] = "among equal largest errors the first in the check's order: the lowest K";
    TJson sliceRows = TJson::array();
    for (const TAccuracyRow& row : rows)
        sliceRows.push_back(SliceRow(row));
    slice["rows"] = sliceRows;
    document["slice"] = slice;
    // The arguments ask for an indent of 2 and for non-ASCII text to be left unescaped. With
    // replace, invalid UTF-8 in a string becomes a replacement character, where the default would
    // throw.
    return document.dump(2, ' ', false, TJson::error_handler_t::replace) + "\n";
}

TMergedRun MergeSlices(const std::vector<TSliceFile>& files)
{
    if (files.empty())
        Refuse("no slice files");
    // All files are read before any pointer or reference into parts is taken, because growing the
    // vector would invalidate them.
    std::vector<TSlicePart> parts;
    for (const TSliceFile& file : files)
        parts.push_back(ReadSlice(file));
    const TSlicePart& first = parts.front();
    std::map<std::uint64_t, const TSlicePart*> byK;
    for (const TSlicePart& part : parts) {
        // The first part is compared with itself too, which finds no difference. Which file counts
        // as the reference depends only on the order given.
        if (const std::optional<std::string> differs = Difference(first, part))
            Refuse(part.Name + ": a slice of another run than " + first.Name + "'s: its " + *differs + " differs");
        // The emplace leaves an existing entry alone, so on a repeated K place still points to the
        // earlier file, and the message can name both.
        const auto [place, added] = byK.emplace(part.Identity.Slice.K, &part);
        if (!added)
            Refuse(part.Name + ": slice " + SliceText(part.Identity.Slice) + " overlaps " + place->second->Name +
                   ", the same slice");
    }
    const std::uint64_t n = first.Identity.Slice.N;
    // Since N agrees everywhere and each K is within 1 to N, passing this loop means the keys are
    // exactly 1 to N. With slices 1, 2 and 4 of 4 it stops at "slice 3/4 is missing (3 of 4
    // given)".
    for (std::uint64_t k = 1; k <= n; ++k)
        if (!byK.count(k))
            Refuse("slice " + std::to_string(k) + "/" + std::to_string(n) + " is missing (" +
                   std::to_string(byK.size()) + " of " + std::to_string(n) + " given)");

    TMergedRun merged;
    const TSlicePart& one = *byK.begin()->second;
    merged.Context = one.Context;
    // Cleared because the loop adds the time of every slice, the first included.
    merged.Context.WallSeconds = 0;
    for (const auto& [k, part] : byK) {
        merged.Context.WallSeconds += part->Context.WallSeconds;
        for (std::size_t i = 0; i < part->Rows.size(); ++i) {
            // The map iterates in ascending K, so slice 1 creates the rows before any other slice
            // is folded into them.
            if (k == 1)
                merged.Rows.push_back(part->Rows[i]);
            else
                MergeRow(merged.Rows[i], part->Rows[i]);
        }
    }
    // The identity's method describes the whole run and is the same in all the parts; a failed row
    // gets none.
    for (TAccuracyRow& row : merged.Rows)
        if (!row.Failed())
            row.Method = first.Identity.Method;
    return merged;
}

}  // namespace accuracy

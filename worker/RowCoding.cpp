/*
 * Turns accuracy rows and benchmark repetitions into a frame's payload and back. The payload
 * carries no field names, so each decoder must read the same fields, in the same order and widths,
 * as its encoder writes. Numbers that stand for enumerators and counts of elements are checked
 * before use and raise EMalformedFrame when out of range. The decoders do not look for leftover
 * bytes; that is left to the caller, through TReader::End.
 */
#include "worker/RowCoding.h"

namespace worker {

void Encode(TWriter& out, const accuracy::TAccuracyRow& row)
{
    out.Text(row.Routine).U32(static_cast<std::uint32_t>(row.Precision)).Bool(row.Unrounded).U64(row.Arguments);
    out.F80(row.MaxStoredUlps).F80(row.MaxStoredArgument).U64(row.NotCorrectlyRounded);
    out.F80(row.MaxUnroundedUlps).F80(row.MaxUnroundedArgument).U64(row.ExactEvaluations);
    // An absent result still takes its ten bytes, written as zero, so each of the two fills 14
    // bytes with its flag.
    for (const std::optional<long double>& result : {row.MaxStoredResult, row.MaxUnroundedResult})
        out.Bool(result.has_value()).F80(result.value_or(0));
    out.U32(static_cast<std::uint32_t>(row.Classes.size()));
    for (const accuracy::TClassCount& c : row.Classes)
        out.U32(static_cast<std::uint32_t>(c.Class)).U64(c.Arguments).U64(c.NotCorrectlyRounded);
    out.Bool(row.Search.Ran).U64(row.Search.Starts).U64(row.Search.Converged).U64(row.Search.Steps);
    out.I32(row.Profile.SignificandBits).U32(static_cast<std::uint32_t>(row.Profile.MaxUlps.size()));
    for (const long double ulps : row.Profile.MaxUlps)
        out.F80(ulps);
    out.Text(row.Method).Bool(row.Complete).Text(row.Error).Text(row.LaterFault);
    out.U32(static_cast<std::uint32_t>(row.Rounding)).U64(row.WrongSide);
}

accuracy::TAccuracyRow DecodeRow(TReader& in)
{
    accuracy::TAccuracyRow row;
    row.Routine = in.Text();
    const std::uint32_t precision = in.U32();
    if (precision > 2)
        throw EMalformedFrame("a row of no precision");
    row.Precision = static_cast<TPrecision>(precision);
    row.Unrounded = in.Bool();
    row.Arguments = in.U64();
    row.MaxStoredUlps = in.F80();
    row.MaxStoredArgument = in.F80();
    row.NotCorrectlyRounded = in.U64();
    row.MaxUnroundedUlps = in.F80();
    row.MaxUnroundedArgument = in.F80();
    row.ExactEvaluations = in.U64();
    for (std::optional<long double>* result : {&row.MaxStoredResult, &row.MaxUnroundedResult}) {
        const bool known = in.Bool();
        // Read even when the flag is false, to move past the ten bytes; the result then stays
        // empty rather than becoming zero.
        const long double value = in.F80();
        if (known)
            *result = value;
    }
    const std::uint32_t classes = in.U32();
    if (classes > 64)
        throw EMalformedFrame("a row with more argument classes than there are");
    for (std::uint32_t i = 0; i < classes; ++i) {
        accuracy::TClassCount c;
        const std::uint32_t kind = in.U32();
        // Range is taken as the last enumerator: a class added after it would be refused here
        // until this bound is moved.
        if (kind > static_cast<std::uint32_t>(accuracy::TArgumentClass::Range))
            throw EMalformedFrame("a row with an unknown argument class");
        c.Class = static_cast<accuracy::TArgumentClass>(kind);
        c.Arguments = in.U64();
        c.NotCorrectlyRounded = in.U64();
        row.Classes.push_back(c);
    }
    row.Search.Ran = in.Bool();
    row.Search.Starts = in.U64();
    row.Search.Converged = in.U64();
    row.Search.Steps = in.U64();
    row.Profile.SignificandBits = in.I32();
    const std::uint32_t bins = in.U32();
    // The bound must come before the resize, which allocates for the whole count at once: a count
    // near 2^32 would ask for some 64 GiB before the reader could notice that the bytes are
    // missing.
    if (bins > 100000)
        throw EMalformedFrame("a profile with more bins than there are");
    row.Profile.MaxUlps.resize(bins);
    for (long double& ulps : row.Profile.MaxUlps)
        ulps = in.F80();
    row.Method = in.Text();
    row.Complete = in.Bool();
    row.Error = in.Text();
    row.LaterFault = in.Text();
    const std::uint32_t rounding = in.U32();
    // Valid numbers run from 0 to one less than the table's size.
    if (rounding >= accuracy::RoundingTable.size())
        throw EMalformedFrame("a row of no rounding mode");
    row.Rounding = static_cast<accuracy::TRounding>(rounding);
    row.WrongSide = in.U64();
    return row;
}

void Encode(TWriter& out, const TRepetition& repetition)
{
    // Four fields of eight bytes; the doubles travel as their bits, so no digits are lost to text.
    out.U64(repetition.Calls).F64(repetition.RealNsPerCall).F64(repetition.CpuNsPerCall);
    out.U64(repetition.InvoluntarySwitches);
}

TRepetition DecodeRepetition(TReader& in)
{
    TRepetition r;
    r.Calls = in.U64();
    r.RealNsPerCall = in.F64();
    r.CpuNsPerCall = in.F64();
    r.InvoluntarySwitches = in.U64();
    return r;
}

}  // namespace worker

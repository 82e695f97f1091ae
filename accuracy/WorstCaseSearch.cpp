/*
 * Supplies the arguments and the search used to hunt for the largest errors of a routine on [-1,
 * 1]. BinadeEdgeArguments lists candidates near the ends, TSearchStarts keeps the worst argument
 * of each of a limited number of regions, and LocalSearch climbs from such a start to larger
 * errors. The search moves over integer indices that number the floating-point values in order, so
 * a step of 1 is the neighbouring value in any binade. The functions are templates, instantiated
 * at the end for double and long double.
 */
#include "accuracy/WorstCaseSearch.h"

#include "accuracy/ExactMeasure.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

namespace accuracy {
namespace {

// The magnitude's place among the non-negative values: the bit pattern
// without the sign, which for Extended is the exponent and the 63 fraction
// bits below the explicit integer bit (set exactly when the exponent is not
// 0), so that the largest subnormal is followed by the smallest normal.
std::uint64_t MagnitudeIndex(double x) { return std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t(1) << 63); }
TArgumentIndex MagnitudeIndex(long double x)
{
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, &x, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&x) + 8, sizeof signAndExponent);
    const std::uint64_t exponent = signAndExponent & 0x7FFF;
    // The explicit integer bit is dropped because it would leave gaps in the numbering: the
    // largest subnormal has index 2^63 - 1, and the smallest normal, with exponent 1 and fraction
    // 0, has 2^63.
    return (TArgumentIndex(exponent) << 63) | (significand & ~(std::uint64_t(1) << 63));
}

// The unnamed last parameter only selects the overload, as the two functions differ in nothing but
// their result type.
double FromMagnitude(TArgumentIndex magnitude, bool negative, double)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(magnitude) | (negative ? std::uint64_t(1) << 63 : 0));
}
long double FromMagnitude(TArgumentIndex magnitude, bool negative, long double)
{
    const auto exponent = static_cast<std::uint16_t>(magnitude >> 63);
    const std::uint64_t fraction = static_cast<std::uint64_t>(magnitude) & ~(std::uint64_t(1) << 63);
    // Restores the integer bit that MagnitudeIndex removed; it is set for any exponent but 0.
    const std::uint64_t significand = fraction | (exponent != 0 ? std::uint64_t(1) << 63 : 0);
    const std::uint16_t signAndExponent = exponent | (negative ? 0x8000 : 0);
    long double value = 0;  // the six bytes beyond the 80 bits stay zero
    std::memcpy(&value, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &signAndExponent, sizeof signAndExponent);
    return value;
}

// The binade of a value (-16445 to 0 here), with 0 below every other.
int Binade(long double value) { return value == 0 ? -100000 : std::ilogb(value); }

// Larger errors come first, and among equal ones the lower order, so the ranking does not depend
// on when a start was offered.
template <class T>
bool Before(const TSearchStart<T>& a, const TSearchStart<T>& b)
{
    return a.Ulps > b.Ulps || (a.Ulps == b.Ulps && a.Order < b.Order);
}

}  // namespace

template <class T>
std::vector<T> BinadeEdgeArguments()
{
    const int p = SignificandBits<T>;
    // k up to 2^(p-1), so that 1 - k 2^-p stays in [0.5, 1), where T spaces
    // its values 2^-p apart: every such argument is exact.
    std::set<std::uint64_t> ks;
    // The condition keeps k at 1 or more: k = 0 would be the argument 1 itself, and a larger i
    // would wrap around. The same k can arise twice, as 1 does from 2^0 - 0 and 2^1 - 1; the set
    // drops the repeat and sorts the rest.
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < EdgeOffsets; ++i)
            if ((std::uint64_t(1) << j) > static_cast<std::uint64_t>(i))
                ks.insert((std::uint64_t(1) << j) - static_cast<std::uint64_t>(i));
    std::vector<T> arguments;
    for (const std::uint64_t k : ks) {
        const long double offset = std::ldexp(static_cast<long double>(k), -p);
        arguments.push_back(static_cast<T>(1 - offset));
        arguments.push_back(static_cast<T>(-1 + offset));
    }
    return arguments;
}

template <class T>
TArgumentIndex ArgumentIndex(T x)
{
    const TArgumentIndex magnitude = MagnitudeIndex(x);
    // Negative values are shifted by one so that both zeros have a place: +0 is 0 and -0 is -1.
    // Indices thus rise by 1 from each value to the next across zero.
    return std::signbit(x) ? -magnitude - 1 : magnitude;
}

template <class T>
T ArgumentAtIndex(TArgumentIndex index)
{
    // The exact inverse of ArgumentIndex: -1 gives magnitude 0 with the sign set, which is -0.
    return index >= 0 ? FromMagnitude(index, false, T{}) : FromMagnitude(-index - 1, true, T{});
}

template <class T>
std::int64_t RegionOf(T x)
{
    const long double magnitude = std::fabs(static_cast<long double>(x));
    // 1 - |x| is exact from 0.5 on (Sterbenz), and at most 0.5: its binade
    // is never 0, which stands for the arguments below 0.5.
    const int nearOne = magnitude >= 0.5L ? Binade(1 - magnitude) : 0;
    // Adding 2^20 makes each binade non-negative, the -100000 of zero included, so it fits in 21
    // bits. The sign goes above the two fields, at bit 42. For x = 0.75 the fields hold the
    // binades -1 and, from 1 - x = 0.25, -2.
    const auto field = [](int binade) { return static_cast<std::int64_t>(binade + (1 << 20)) & 0x1FFFFF; };
    return (std::int64_t(std::signbit(x) ? 1 : 0) << 42) | (field(Binade(magnitude)) << 21) | field(nearOne);
}

template <class T>
void TSearchStarts<T>::Offer(long double ulps, std::uint64_t order, T x)
{
    const TSearchStart<T> start{ulps, order, x};
    // Relies on the entries being sorted, so that the last one is the weakest. Once the list is
    // full, whatever gets past this line ranks before that last entry, which is why the
    // replacement below needs no further test.
    if (entries_.size() == static_cast<std::size_t>(SearchStarts) && !Before(start, entries_.back().Start))
        return;  // the cheap test for most arguments: not among the worst
    const std::int64_t region = RegionOf(x);
    const auto same =
        std::find_if(entries_.begin(), entries_.end(), [region](const TEntry& e) { return e.Region == region; });
    // A region holds one entry, its worst argument so far, so that a cluster of bad neighbours
    // cannot fill the list.
    if (same != entries_.end()) {
        if (!Before(start, same->Start))
            return;
        same->Start = start;
    } else if (entries_.size() < static_cast<std::size_t>(SearchStarts)) {
        entries_.push_back({region, start});
    } else {
        // A new region better than the last of the worst: it takes that one's place.
        entries_.back() = {region, start};
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const TEntry& a, const TEntry& b) { return Before(a.Start, b.Start); });
}

template <class T>
void TSearchStarts<T>::Merge(const TSearchStarts& other)
{
    // Offering only the kept entries loses nothing: a region that was dropped ranked behind a full
    // list of others, and their entries only get worse in error from then on.
    for (const TEntry& e : other.entries_)
        Offer(e.Start.Ulps, e.Start.Order, e.Start.Argument);
}

template <class T>
std::vector<TSearchStart<T>> TSearchStarts<T>::Starts() const
{
    std::vector<TSearchStart<T>> starts;
    for (const TEntry& e : entries_)
        starts.push_back(e.Start);
    return starts;
}

template <class T>
TLocalSearchResult<T> LocalSearch(T start, long double startUlps, const std::function<long double(T)>& measure,
                                  const std::function<bool()>& stop)
{
    // The indices of -1 and 1 bound the walk, so measure is not called outside [-1, 1].
    const TArgumentIndex lowest = ArgumentIndex<T>(-1), highest = ArgumentIndex<T>(1);
    TLocalSearchResult<T> result;
    result.Worst = start;
    result.Ulps = startUlps;
    TArgumentIndex at = ArgumentIndex(start);
    for (;;) {
        TArgumentIndex worstAt = at;
        long double worst = result.Ulps;
        bool spent = false;
        // Both directions start from the same place, and the move is made after both, to the worst
        // argument of the round. The distances 1, 2, 4 and so on count from at, not from the last
        // step.
        for (const int direction : {1, -1}) {
            long double previous = result.Ulps;
            for (int doubling = 0; !spent; ++doubling) {
                TArgumentIndex next = at + direction * (TArgumentIndex(1) << doubling);
                const bool end = next <= lowest || next >= highest;
                next = std::clamp(next, lowest, highest);
                // This happens when at is already an end of the range and the clamp brings the
                // step back to it.
                if (next == at)
                    break;
                // Tested before each measurement, so Steps does not exceed the limit. Once spent
                // is set, the other direction is skipped as well.
                if (result.Steps == SearchStepsPerStart || stop()) {
                    spent = true;
                    break;
                }
                const long double ulps = measure(ArgumentAtIndex<T>(next));
                ++result.Steps;
                if (ulps > worst) {
                    worst = ulps;
                    worstAt = next;
                }
                // Past the short steps, on only while the error grows.
                if (end || (doubling >= AlwaysDoubled && !(ulps > previous)))
                    break;
                previous = ulps;
            }
        }
        // Only a strictly larger error moves the search, so it cannot circle on a plateau of equal
        // errors. A gain found before the budget ran out is still taken, but Converged stays false
        // then.
        if (worst > result.Ulps) {
            at = worstAt;
            result.Ulps = worst;
            result.Worst = ArgumentAtIndex<T>(at);
        } else if (!spent) {
            result.Converged = true;
        }
        if (spent || result.Converged)
            return result;
    }
}

template <class T>
std::string SearchMethod()
{
    // The description is built from the constants the search runs with, so it follows when one of
    // them changes.
    const std::string p = std::to_string(SignificandBits<T>);
    std::string shortSteps;
    // Joins the distances as a phrase: three short steps would read "1, 2 and 4".
    for (int d = 0; d < AlwaysDoubled; ++d)
        shortSteps += (d == 0 ? "" : d + 1 == AlwaysDoubled ? " and " : ", ") + std::to_string(1 << d);
    return "then a search: the binade edges 1 - k 2^-" + p + " and -1 + k 2^-" + p + " for k = 2^j - i, i < " +
           std::to_string(EdgeOffsets) + ", j < " + p +
           " (where 1 - x x loses most, just below a power of four in k), then a local search from the worst "
           "argument of each of the " +
           std::to_string(SearchStarts) +
           " worst regions (a sign, a binade of |x| and, from 0.5 on, of 1 - |x|), for the stored error and, "
           "when the routine returns its result unrounded, for that one: steps to the neighbouring arguments "
           "and on, doubling while the error grows (" +
           shortSteps + " always), to the worst found, until none is worse or after " +
           std::to_string(SearchStepsPerStart) + " steps";
}

// The template bodies are in a source file, so other files can link only against the types
// instantiated here.
template std::vector<double> BinadeEdgeArguments<double>();
template std::vector<long double> BinadeEdgeArguments<long double>();
template TArgumentIndex ArgumentIndex<double>(double);
template TArgumentIndex ArgumentIndex<long double>(long double);
template double ArgumentAtIndex<double>(TArgumentIndex);
template long double ArgumentAtIndex<long double>(TArgumentIndex);
template std::int64_t RegionOf<double>(double);
template std::int64_t RegionOf<long double>(long double);
template class TSearchStarts<double>;
template class TSearchStarts<long double>;
template TLocalSearchResult<double> LocalSearch<double>(double, long double, const std::function<long double(double)>&,
                                                        const std::function<bool()>&);
template TLocalSearchResult<long double> LocalSearch<long double>(long double, long double,
                                                                  const std::function<long double(long double)>&,
                                                                  const std::function<bool()>&);
template std::string SearchMethod<double>();
template std::string SearchMethod<long double>();

}  // namespace accuracy

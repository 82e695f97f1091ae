#pragma once
// The search of the Double and Extended checks for larger errors than the
// seeded set shows, as a libm author looks for a routine's worst case:
//
// * The binade edges near +-1: 1 - (2^j - i) 2^-p and -1 + (2^j - i) 2^-p
//   for i < EdgeOffsets and every j < p, p the last bit below 1 (53 or 64).
//   A routine that forms 1 - x x in extended loses what x x rounds away: at
//   x = 1 - k 2^-p that is k^2 2^-2p while it stays below half an ulp of 1,
//   a relative error of the result that grows with k. In ulps it is largest
//   where the result, about sqrt(2k 2^-p), lies just below a power of two,
//   at k just below a power of four, which a fixed grid of k meets only by
//   chance; any other binade edge of the result lies in the same family.
// * Then a local search from the worst argument of each of the SearchStarts
//   worst regions (a sign, the binade of |x| and, for |x| >= 0.5, that of
//   1 - |x|), once for the stored error and once for the unrounded one of a
//   routine that returns it: the neighbouring arguments and steps that
//   double while the error grows, both ways along the arguments in order;
//   moved to the worst argument found, and again, until no step finds a
//   larger error or SearchStepsPerStart steps are spent.
//
// Both depend on nothing but what the seeded set found, so the rows are the
// same on every run and at any number of threads.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace accuracy {

constexpr int EdgeOffsets = 16;
constexpr int SearchStarts = 8;
constexpr int SearchStepsPerStart = 1000;
// Steps of 1, 2, 4 and 8 arguments are always taken: so near a peak its
// error changes by less than the half ulp the final rounding adds at random.
constexpr int AlwaysDoubled = 4;

// 1 - (2^j - i) 2^-p in ascending k = 2^j - i >= 1, each followed by
// -1 + k 2^-p.
template <class T>
std::vector<T> BinadeEdgeArguments();

// The arguments as consecutive integers in the order of their values, -0
// just below +0: one step is one argument. 78 bits for Extended.
__extension__ typedef __int128 TArgumentIndex;
template <class T>
TArgumentIndex ArgumentIndex(T x);
template <class T>
T ArgumentAtIndex(TArgumentIndex index);

// The region of an argument that the starts of the local search are spread
// over: its sign, the binade of |x| and, from 0.5 on, that of 1 - |x|.
template <class T>
std::int64_t RegionOf(T x);

template <class T>
struct TSearchStart {
    long double Ulps = -1;
    std::uint64_t Order = 0;  // where in the check the argument came
    T Argument = 0;
};

// The worst argument of each of the SearchStarts worst regions, by a total
// order (the larger error, then the earlier argument), so that what several
// threads offer, merged in any order, gives the same starts.
template <class T>
class TSearchStarts {
public:
    void Offer(long double ulps, std::uint64_t order, T x);
    void Merge(const TSearchStarts& other);
    // Worst first.
    std::vector<TSearchStart<T>> Starts() const;
    // An error below this changes nothing an Offer keeps: the last start's
    // once the starts are all taken, -inf before. It never falls, and the
    // gate of what a part of the arguments offered is at most the whole's.
    long double Gate() const
    {
        return entries_.size() == static_cast<std::size_t>(SearchStarts)
                   ? entries_.back().Start.Ulps
                   : -std::numeric_limits<long double>::infinity();
    }

private:
    struct TEntry {
        std::int64_t Region;
        TSearchStart<T> Start;
    };
    std::vector<TEntry> entries_;
};

template <class T>
struct TLocalSearchResult {
    T Worst = 0;
    long double Ulps = -1;
    bool Converged = false;  // no step from Worst found a larger error
    std::uint64_t Steps = 0;
};

// The local search from start, whose error is startUlps; measure gives the
// error at an argument (it may serve a repeated argument from what it
// measured before). It ends early, unconverged, when stop() says so.
template <class T>
TLocalSearchResult<T> LocalSearch(T start, long double startUlps, const std::function<long double(T)>& measure,
                                  const std::function<bool()>& stop);

// How the search goes, for the report.
template <class T>
std::string SearchMethod();

}  // namespace accuracy

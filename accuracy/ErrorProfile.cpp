/*
 * Maps profile bin numbers back to the ranges they cover, in x for the equal bins and in distance
 * from an end for the others.
 */
#include "accuracy/ErrorProfile.h"

#include <cmath>
#include <stdexcept>

namespace accuracy {

TBinEdges LinearBinEdges(int bin)
{
    if (bin < 0 || bin >= LinearBinCount)
        throw std::out_of_range("not a bin in x");
    return {-1 + bin / 512.0L, -1 + (bin + 1) / 512.0L};
}

TBinEdges NearEndDistance(int significandBits, int bin)
{
    const int side = NearEndBinCount(significandBits);
    if (bin < LinearBinCount || bin >= LinearBinCount + 2 * side)
        throw std::out_of_range("not a bin near an end");
    // The remainder drops which end it is, as both share distances: for 24 bits, bin 1029 gives j
    // = 5, binade 1, step 1, so [1.25, 1.5) 2^-23.
    const int j = (bin - LinearBinCount) % side;
    const int binade = j / NearEndStepsPerBinade, step = j % NearEndStepsPerBinade;
    const long double unit = std::ldexp(1.0L, binade - significandBits) / NearEndStepsPerBinade;
    return {unit * (NearEndStepsPerBinade + step), unit * (NearEndStepsPerBinade + step + 1)};
}

bool NearPlusOne(int significandBits, int bin) { return bin < LinearBinCount + NearEndBinCount(significandBits); }

}  // namespace accuracy

/*
 * Evaluates arccos of a float as a fixed-point integer scaled by 2^124, from piecewise polynomials
 * and small tables whose entries MPFR computes at 320 bits. Construction turns Taylor series about
 * segment centres into fixed-point coefficients. Locate then resolves an argument to a direct
 * value or to a segment, and Evaluate runs Horner's rule on that segment in integers alone; the
 * batch operator does the same with two evaluations interleaved. Instance() hands out one shared
 * constant object, either built or taken from a serialized image, so Adopt matters only before the
 * first Instance().
 */
#include "accuracy/FixedArcCos.h"

#include "accuracy/ParallelChunks.h"

#include <stdint.h>
// MPFR declares its intmax_t conversions, mpfr_get_sj and mpfr_get_uj, only with this macro
// defined and stdint.h already included, so both must stay above mpfr.h.
#define MPFR_USE_INTMAX_T 1
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace accuracy {
namespace {

constexpr mpfr_prec_t CoefficientBits = 320;
constexpr int CentralSegments = 8192;  // width 2^-13, h = 2^-14
// A segment of width 2^-13 spans 2^50 units of x 2^63. For example, x = 1/4 gives 2^61 + 2^62 = 3
// * 2^61, hence index 6144.
constexpr int CentralShift = 50;       // x 2^63 + 2^62 to segment index
// Segments narrow with the distance to 1 or -1, where the slope of arccos is unbounded. h stays
// below 2^-12 of that distance in each binade, so the same number of terms serves them all.
constexpr int BinadeSegments = 2048;   // h = 2^(e - 12)
constexpr int BinadeShift = 12;        // h = 2^(e - BinadeShift)
constexpr int BinadeIndexBits = 11;    // 2^11 = BinadeSegments
constexpr int NearBinades = 15;        // 1 - |x| in [2^-16, 2^-1)

class TMpfr {
public:
    TMpfr() { mpfr_init2(Value, CoefficientBits); }
    ~TMpfr() { mpfr_clear(Value); }
    // An mpfr_t points to its own limbs; a copied one would be cleared twice.
    TMpfr(const TMpfr&) = delete;
    TMpfr& operator=(const TMpfr&) = delete;
    mpfr_ptr get() { return Value; }

private:
    mpfr_t Value;
};

// value * 2^124 rounded to nearest; |value| < 8.
TFixed FixedFromMpfr(mpfr_ptr value)
{
    // Rounding to an integer is the one inexact step: the integer is below 2^127 in magnitude, so
    // 320 bits hold it and both its parts exactly.
    TMpfr scaled, high;
    mpfr_mul_2si(scaled.get(), value, FixedFractionBits, MPFR_RNDN);
    mpfr_rint(scaled.get(), scaled.get(), MPFR_RNDN);
    mpfr_div_2ui(high.get(), scaled.get(), 64, MPFR_RNDN);
    // Floor rather than truncation keeps the low part non-negative for negative values: -1 splits
    // into hi = -1 and lo = 2^64 - 1, which join to -1 again.
    mpfr_floor(high.get(), high.get());
    const intmax_t hi = mpfr_get_sj(high.get(), MPFR_RNDN);
    mpfr_mul_2ui(high.get(), high.get(), 64, MPFR_RNDN);
    mpfr_sub(scaled.get(), scaled.get(), high.get(), MPFR_RNDN);  // exact, in [0, 2^64)
    const uintmax_t lo = mpfr_get_uj(scaled.get(), MPFR_RNDN);
    return static_cast<TFixed>((static_cast<unsigned __int128>(hi) << 64) | lo);
}

// floor(a t / 2^62), |a| < 2^126, |t| <= 2^62: the 192-bit product from two
// 64 x 64-bit multiplications, without a branch.
inline TFixed MulScaled(TFixed a, std::int64_t t)
{
    using TUnsigned = unsigned __int128;
    const auto high = static_cast<std::int64_t>(a >> 64);
    const auto low = static_cast<std::uint64_t>(a);
    const TFixed highProduct = static_cast<TFixed>(high) * t;  // |.| < 2^124
    // low * t, with t's sign: the unsigned product less low 2^64 when t < 0.
    // |low t| < 2^126 fits the signed type, but the two terms need not: the
    // difference is taken modulo 2^128, in unsigned arithmetic, where it
    // cannot overflow, and converted once, exactly.
    const auto mask = static_cast<std::uint64_t>(t >> 63);
    const TUnsigned lowProduct =
        static_cast<TUnsigned>(low) * static_cast<std::uint64_t>(t) - (static_cast<TUnsigned>(low & mask) << 64);
    // The high product carries a weight of 2^64, and 2^64 / 2^62 = 4, so that part is an exact
    // integer. Bits are dropped only by the arithmetic shift of the low product, which rounds
    // down, so the sum is the floor of the whole.
    return highProduct * 4 + (static_cast<TFixed>(lowProduct) >> 62);
}

}  // namespace

// Needs |x| <= 1, since MPFR returns NaN outside and NaN has no fixed-point value. The long double
// enters the 320-bit argument without rounding.
TFixed ExactFixedArcCos(long double x)
{
    TMpfr arg, value;
    mpfr_set_ld(arg.get(), x, MPFR_RNDN);
    mpfr_acos(value.get(), arg.get(), MPFR_RNDN);
    return FixedFromMpfr(value.get());
}

namespace {

// An image: this header, then the lists' bytes in its order. The magic
// holds the segment's size, so that an image of another layout is no image.
struct TImageHeader {
    std::uint64_t Magic;
    std::uint64_t Central, NearOne, NearMinusOne, TableNearOne, TableNearMinusOne;
    TFixed HalfPi;
};

constexpr std::uint64_t ImageMagic(std::size_t segmentBytes)
{
    return 0x4172634669786564ull ^ (static_cast<std::uint64_t>(segmentBytes) << 48);
}

// The reference Adopt took, until Instance() moves it to its place.
std::optional<TFixedArcCos>* AdoptedReference = nullptr;

// Copies the elements' raw bytes, so T must be trivially copyable and an image suits only programs
// with the same byte order and layout.
template <class T>
void Append(std::string& image, const std::vector<T>& list)
{
    image.append(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(T));
}

template <class T>
bool Take(const unsigned char*& at, const unsigned char* end, std::uint64_t count, std::vector<T>& list)
{
    // Dividing the bytes left avoids an overflow of count * sizeof(T), and testing before the
    // resize keeps a count larger than the image from allocating anything.
    if (count > static_cast<std::uint64_t>(end - at) / sizeof(T))
        return false;
    list.resize(count);
    std::memcpy(list.data(), at, count * sizeof(T));
    at += count * sizeof(T);
    return true;
}

}  // namespace

TFixedArcCos TFixedArcCos::Built()
{
    // Moving spares a copy of the lists but leaves the adopted object spent; it happens once, as
    // the initializer of the static in Instance().
    if (AdoptedReference != nullptr && AdoptedReference->has_value())
        return std::move(**AdoptedReference);
    return TFixedArcCos();
}

const TFixedArcCos& TFixedArcCos::Instance()
{
    // Initialization of a local static is thread-safe: concurrent first callers wait until one of
    // them has finished it.
    static const TFixedArcCos instance = Built();
    return instance;
}

std::string TFixedArcCos::Image() const
{
    const TImageHeader header{
        ImageMagic(sizeof(TSegment)), Central.size(),           NearOne.size(), NearMinusOne.size(),
        TableNearOne.size(),          TableNearMinusOne.size(), HalfPi};
    std::string image(reinterpret_cast<const char*>(&header), sizeof header);
    Append(image, Central);
    Append(image, NearOne);
    Append(image, NearMinusOne);
    Append(image, TableNearOne);
    Append(image, TableNearMinusOne);
    return image;
}

std::optional<TFixedArcCos> TFixedArcCos::FromImage(const void* image, std::size_t size)
{
    TImageHeader header;
    if (size < sizeof header)
        return std::nullopt;
    std::memcpy(&header, image, sizeof header);
    // The lookups index the lists by these counts without a bound.
    if (header.Magic != ImageMagic(sizeof(TSegment)) || header.Central != CentralSegments ||
        header.NearOne != std::uint64_t(NearBinades) * BinadeSegments || header.NearMinusOne != header.NearOne ||
        header.TableNearOne != 256 || header.TableNearMinusOne != 256)
        return std::nullopt;
    TFixedArcCos reference(TNoValues{});
    const unsigned char* at = static_cast<const unsigned char*>(image) + sizeof header;
    const unsigned char* end = static_cast<const unsigned char*>(image) + size;
    // The lists must be taken in the order Image() appends them, as nothing marks where one ends.
    // The last condition rejects trailing bytes, so the size has to match exactly.
    if (!Take(at, end, header.Central, reference.Central) || !Take(at, end, header.NearOne, reference.NearOne) ||
        !Take(at, end, header.NearMinusOne, reference.NearMinusOne) ||
        !Take(at, end, header.TableNearOne, reference.TableNearOne) ||
        !Take(at, end, header.TableNearMinusOne, reference.TableNearMinusOne) || at != end)
        return std::nullopt;
    reference.HalfPi = header.HalfPi;
    return reference;
}

bool TFixedArcCos::Adopt(const void* image, std::size_t size)
{
    // Static, so that the pointer to it stays valid until Instance() reads it. After a rejected
    // image it is empty, and Built() computes the reference instead.
    static std::optional<TFixedArcCos> adopted;
    adopted = FromImage(image, size);
    AdoptedReference = &adopted;
    return adopted.has_value();
}

// Expands arccos about the centre x0 in t = (x - x0) / h, with h = 2^halfWidthExponent, so
// coefficient n already contains h^n. The a_n are the Taylor coefficients of the derivative -1 /
// sqrt(1 - x^2), integrated term by term. The centre must lie strictly between -1 and 1, because 1
// - x0^2 is a divisor.
void ArcCosSegmentCoefficients(long double centre, int halfWidthExponent, int terms, TFixed* coefficients)
{
    TMpfr x0, oneMinus, a, aPrevious, aNext, term, c, hPower;
    mpfr_set_ld(x0.get(), centre, MPFR_RNDN);
    // 1 - x0^2
    mpfr_sqr(oneMinus.get(), x0.get(), MPFR_RNDN);
    mpfr_ui_sub(oneMinus.get(), 1, oneMinus.get(), MPFR_RNDN);
    mpfr_acos(c.get(), x0.get(), MPFR_RNDN);
    coefficients[0] = FixedFromMpfr(c.get());
    // a_0 = -1 / sqrt(1 - x0^2)
    mpfr_rec_sqrt(a.get(), oneMinus.get(), MPFR_RNDN);
    mpfr_neg(a.get(), a.get(), MPFR_RNDN);
    mpfr_set_ui(aPrevious.get(), 0, MPFR_RNDN);
    mpfr_set_ui(hPower.get(), 1, MPFR_RNDN);
    // The recurrence follows from (1 - x^2) g' = x g for the derivative g, by matching powers of x
    // - x0. For x0 = 0 it gives a_0 = -1, a_1 = 0 and a_2 = -1/2, so B_3 = -h^3 / 6, the cubic
    // term of arccos.
    for (int n = 0; n + 1 < terms; ++n) {
        // B_(n+1) = a_n / (n + 1) * h^(n+1)
        mpfr_mul_2si(hPower.get(), hPower.get(), halfWidthExponent, MPFR_RNDN);
        mpfr_div_ui(c.get(), a.get(), n + 1, MPFR_RNDN);
        mpfr_mul(c.get(), c.get(), hPower.get(), MPFR_RNDN);
        coefficients[n + 1] = FixedFromMpfr(c.get());
        // a_(n+1) = ((2n + 1) x0 a_n + n a_(n-1)) / ((n + 1)(1 - x0^2))
        mpfr_mul(aNext.get(), x0.get(), a.get(), MPFR_RNDN);
        mpfr_mul_ui(aNext.get(), aNext.get(), 2 * n + 1, MPFR_RNDN);
        mpfr_mul_ui(term.get(), aPrevious.get(), n, MPFR_RNDN);
        mpfr_add(aNext.get(), aNext.get(), term.get(), MPFR_RNDN);
        mpfr_div(aNext.get(), aNext.get(), oneMinus.get(), MPFR_RNDN);
        mpfr_div_ui(aNext.get(), aNext.get(), n + 1, MPFR_RNDN);
        // Swapping rotates the three numbers without copying limbs; aNext is left with the oldest
        // value, which the next pass overwrites.
        mpfr_swap(aPrevious.get(), a.get());
        mpfr_swap(a.get(), aNext.get());
    }
}

TFixedArcCos::TFixedArcCos()
{
    auto makeSegment = [](long double centre, int halfWidthExponent) {
        TSegment segment{};
        segment.Centre = static_cast<std::int64_t>(std::ldexp(centre, 63));  // exact
        // t 2^62 = (x - x0) 2^63 / 2 / h
        segment.Shift = -1 - halfWidthExponent;
        ArcCosSegmentCoefficients(centre, halfWidthExponent, Terms, segment.B);
        return segment;
    };

    // Centres and half-widths first, then the coefficients in parallel.
    struct TPlace {
        std::vector<TSegment>* List;
        long double Centre;
        int HalfWidthExponent;
    };
    std::vector<TPlace> places;
    Central.resize(CentralSegments);
    // The centres run from -1/2 + 2^-14 in steps of 2^-13, so the segments tile [-1/2, 1/2]
    // without gaps.
    for (int i = 0; i < CentralSegments; ++i)
        places.push_back({&Central, -0.5L + std::ldexp(2 * i + 1, -14), -14});
    NearOne.resize(NearBinades * BinadeSegments);
    NearMinusOne.resize(NearBinades * BinadeSegments);
    for (int b = 0; b < NearBinades; ++b) {
        const int e = -16 + b;  // 1 - |x| in [2^e, 2^(e+1))
        for (int s = 0; s < BinadeSegments; ++s) {
            // The middle of sub-interval s of the binade. For e = -2 and s = 0 it is 0.25 + 2^-14,
            // and the segment covers distances from 0.25 to 0.25 + 2^-13.
            const long double t0 = std::ldexp(1.0L, e) * (1 + std::ldexp(2 * s + 1, -BinadeShift));
            places.push_back({&NearOne, 1 - t0, e - BinadeShift});
            places.push_back({&NearMinusOne, -1 + t0, e - BinadeShift});
        }
    }
    // Each place's index within its own list, needed because the two near lists alternate in
    // places. With these fixed beforehand and the lists already sized, parallel chunks write to
    // distinct elements and no vector reallocates.
    std::vector<std::size_t> slots(places.size());
    {
        std::size_t central = 0, one = 0, minusOne = 0;
        for (std::size_t i = 0; i < places.size(); ++i)
            slots[i] = places[i].List == &Central ? central++ : places[i].List == &NearOne ? one++ : minusOne++;
    }
    constexpr std::size_t PerChunk = 256;
    RunChunks((places.size() + PerChunk - 1) / PerChunk, TRunControl{}, [&](std::size_t chunk) {
        const std::size_t end = std::min(places.size(), (chunk + 1) * PerChunk);
        for (std::size_t i = chunk * PerChunk; i < end; ++i)
            (*places[i].List)[slots[i]] = makeSegment(places[i].Centre, places[i].HalfWidthExponent);
    });
    // Floats just below 1 in magnitude are 2^-24 apart, so k = 0 to 255 covers each one closer
    // than 2^-16. Entry 0 is the endpoint itself, where no Taylor series exists.
    for (int k = 0; k < 256; ++k) {
        TableNearOne.push_back(ExactFixedArcCos(1 - std::ldexp(k, -24)));
        TableNearMinusOne.push_back(ExactFixedArcCos(-1 + std::ldexp(k, -24)));
    }
    TMpfr pi;
    mpfr_const_pi(pi.get(), MPFR_RNDN);
    mpfr_div_2ui(pi.get(), pi.get(), 1, MPFR_RNDN);
    HalfPi = FixedFromMpfr(pi.get());
}

TFixed TFixedArcCos::Evaluate(const TSegment& segment, std::int64_t scaledX) const
{
    // t = (x - x0) / h in [-1, 1], times 2^62: exact, see the header.
    const std::int64_t t = (scaledX - segment.Centre) * (std::int64_t(1) << segment.Shift);
    // Each multiplication rounds down by less than one unit of 2^-124, and later factors are at
    // most 1 in magnitude, so these roundings add up to less than Terms - 1 units.
    TFixed sum = segment.B[Terms - 1];
    for (int n = Terms - 2; n >= 0; --n)
        sum = MulScaled(sum, t) + segment.B[n];
    return sum;
}

// The value of x where a table or the series near 0 gives it (true), or
// the segment whose polynomial does, with x 2^63 (false).
inline bool TFixedArcCos::Locate(float x, TFixed& value, const TSegment*& segment, std::int64_t& scaledX) const
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const std::uint32_t magnitudeBits = bits & 0x7FFFFFFF;
    const bool negative = (bits >> 31) != 0;
    if (magnitudeBits < 0x2B800000u) {  // |x| < 2^-40
        // The first dropped term, x^3 / 6, is below 2^-120 / 6, less than 3 units of 2^-124. Zeros
        // and subnormals end here too, so the implicit leading bit set below is right for the
        // rest.
        value = HalfPi - ToFixed(x);
        return true;
    }
    // x 2^63, exact for 2^-40 <= |x| < 1: its lowest bit is at least 2^-63.
    const int exponent = static_cast<int>(magnitudeBits >> 23) - 127;
    const std::uint64_t significand = (magnitudeBits & 0x7FFFFF) | 0x800000;
    if (magnitudeBits <= 0x3F000000u) {  // |x| <= 1/2
        const auto scaled = static_cast<std::int64_t>(significand << (exponent + 40));
        scaledX = negative ? -scaled : scaled;
        // Adding 2^62 in unsigned arithmetic moves [-1/2, 1/2] to [0, 2^63]; the upper end would
        // not fit the signed type.
        auto index = static_cast<int>((static_cast<std::uint64_t>(scaledX) + (std::uint64_t(1) << 62)) >> CentralShift);
        // Only x = 1/2 reaches this index; it belongs to the last segment, as its right end, t =
        // 1.
        if (index == CentralSegments)
            index = CentralSegments - 1;
        segment = &Central[index];
        return false;
    }
    const float t = 1.0f - std::bit_cast<float>(magnitudeBits);  // exact for |x| in [1/2, 1]
    if (t < 0x1p-16f) {
        // t is a multiple of 2^-24, so the product is an exact integer from 0 to 255. This relies
        // on |x| <= 1, as the index is not checked.
        const int k = static_cast<int>(t * 0x1p24f);
        value = negative ? TableNearMinusOne[k] : TableNearOne[k];
        return true;
    }
    const auto scaled = static_cast<std::int64_t>(significand << (exponent + 40));
    const std::uint32_t tBits = std::bit_cast<std::uint32_t>(t);
    const int e = static_cast<int>(tBits >> 23) - 127;  // t in [2^e, 2^(e+1))
    // The binade picks a block of 2048 and the top 11 fraction bits of t the segment in it: |x| =
    // 0.75 has t = 0.25, e = -2 and index 14 * 2048 = 28672.
    const int index =
        (e + 16) * BinadeSegments + static_cast<int>((tBits >> (23 - BinadeIndexBits)) & (BinadeSegments - 1));
    segment = negative ? &NearMinusOne[index] : &NearOne[index];
    scaledX = negative ? -scaled : scaled;
    return false;
}

TFixed TFixedArcCos::operator()(float x) const
{
    TFixed value;
    const TSegment* segment;
    std::int64_t scaledX;
    return Locate(x, value, segment, scaledX) ? value : Evaluate(*segment, scaledX);
}

void TFixedArcCos::operator()(const float* x, TFixed* values, std::size_t count) const
{
    // Bounds the stack arrays whatever the count.
    constexpr std::size_t Slice = 64;
    for (std::size_t from = 0; from < count; from += Slice) {
        const std::size_t to = std::min(count, from + Slice);
        std::size_t where[Slice];
        const TSegment* segments[Slice];
        std::int64_t scaled[Slice];
        std::size_t pending = 0;
        // Values found directly are stored at once. Otherwise the segment and scaled argument
        // already sit in slot pending, and where records the output position; a slot not claimed
        // is reused by the next argument.
        for (std::size_t i = from; i < to; ++i)
            if (!Locate(x[i], values[i], segments[pending], scaled[pending]))
                where[pending++] = i;
        // Two at a time: each Horner step waits for the last one's
        // multiplications, which the other evaluation's fill.
        std::size_t p = 0;
        for (; p + 1 < pending; p += 2) {
            const TSegment& a = *segments[p];
            const TSegment& b = *segments[p + 1];
            const std::int64_t ta = (scaled[p] - a.Centre) * (std::int64_t(1) << a.Shift);
            const std::int64_t tb = (scaled[p + 1] - b.Centre) * (std::int64_t(1) << b.Shift);
            TFixed sa = a.B[Terms - 1], sb = b.B[Terms - 1];
            for (int n = Terms - 2; n >= 0; --n) {
                sa = MulScaled(sa, ta) + a.B[n];
                sb = MulScaled(sb, tb) + b.B[n];
            }
            values[where[p]] = sa;
            values[where[p + 1]] = sb;
        }
        // An odd number of pending arguments leaves one without a partner.
        if (p < pending)
            values[where[p]] = Evaluate(*segments[p], scaled[p]);
    }
}

}  // namespace accuracy

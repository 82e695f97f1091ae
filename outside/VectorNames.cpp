/*
 * Reads precision, lanes and needed instruction sets from a symbol's name, and checks such sets
 * against the processor. ArcCosName and VectorName both try the ABI parser first and the SLEEF
 * parser second; ArcCosName goes on to scalar names and turns a refusal into nothing, while
 * VectorName lets the EUsageError through. The Needs bits they fill in are what MissingSet and
 * MissingSetText take, with a feature record such as ThisProcessor gives, read once from CPUID and
 * XGETBV unless FakeProcessor has put another in its place.
 */
#include "outside/VectorNames.h"

#include "outside/OutsideErrors.h"

#include <atomic>
#include <cpuid.h>
#include <cstdio>
#include <regex>

namespace outside {

namespace {

// CPUID's feature bits and XCR0's state bits the sets need.
constexpr std::uint32_t EdxSse2 = 1u << 26;
constexpr std::uint32_t EcxSse41 = 1u << 19;
constexpr std::uint32_t EcxFma = 1u << 12;
constexpr std::uint32_t EcxOsxsave = 1u << 27;
constexpr std::uint32_t EcxAvx = 1u << 28;
constexpr std::uint32_t EbxAvx2 = 1u << 5;
constexpr std::uint32_t EbxAvx512F = 1u << 16;
constexpr std::uint32_t ExtendedEcxFma4 = 1u << 16;
constexpr std::uint64_t XcrSseAvx = 0x6;   // XMM and the upper halves of YMM
constexpr std::uint64_t XcrAvx512 = 0xE0;  // opmask, upper ZMM0-15, ZMM16-31
constexpr std::uint32_t XinuseAvailable = 1u << 2;

// Extended counts as 64 bits here as well, so a caller that can be given one has to refuse it
// itself, as GivenLanes does.
int ElementBits(TPrecision precision) { return precision == TPrecision::Single ? 32 : 64; }

[[noreturn]] void Unusable(const std::string& symbol, const std::string& reason)
{
    throw EUsageError("the vector function '" + symbol + "' cannot be called: " + reason);
}

// The scalar names of arccos and their precision.
std::optional<TPrecision> ScalarArcCos(const std::string& name)
{
    // Not the _finite entry points: glibc keeps them for old binaries
    // only, under a version that dlsym does not give.
    static const std::regex pattern("(?:.*_)?acos(f|l|f32|f64|f32x|f64x)?");
    std::smatch match;
    // The whole name has to match, so acosh and acosf128 fail on their endings, and cacos because
    // a prefix must end in an underscore.
    if (!std::regex_match(name, match, pattern))
        return std::nullopt;
    // A group that took no part gives an empty string, so plain acos falls through to Double, as
    // f64 and f32x do.
    const std::string suffix = match[1];
    if (suffix == "f" || suffix == "f32")
        return TPrecision::Single;
    if (suffix == "l" || suffix == "f64x")
        return TPrecision::Extended;
    return TPrecision::Double;
}

struct TIsaEntry {
    const char* Suffix;
    int Bits;
    TInstructionSets Needs;
    const char* Text;
};

// Joined to the needs of each AVX2, FMA, FMA4 and AVX-512F entry, because LackOf looks at the
// saved register state only for AVX and AVX-512F. AVX2 alone would pass on a system that does not
// save the YMM registers.
constexpr TInstructionSets Avx = SetBit(TInstructionSet::AVX);

// SLEEF's suffixes of x86-64; the empty one, its dispatcher, is read from
// the width of its vector.
constexpr TIsaEntry SleefIsas[] = {
    {"sse2", 128, SetBit(TInstructionSet::SSE2), "SSE2"},
    {"sse4", 128, SetBit(TInstructionSet::SSE41), "SSE4.1"},
    {"avx2128", 128, Avx | SetBit(TInstructionSet::AVX2) | SetBit(TInstructionSet::FMA), "AVX2 (128-bit)"},
    {"avx", 256, Avx, "AVX"},
    {"avx2", 256, Avx | SetBit(TInstructionSet::AVX2) | SetBit(TInstructionSet::FMA), "AVX2"},
    {"fma4", 256, Avx | SetBit(TInstructionSet::FMA4), "FMA4"},
    {"avx512f", 512, Avx | SetBit(TInstructionSet::AVX512F), "AVX-512F"},
    {"avx512fnofma", 512, Avx | SetBit(TInstructionSet::AVX512F), "AVX-512F (no FMA)"},
};

// Found by width alone, so the widths must stay distinct. Needs holds just what a register of that
// width takes; GivenLanes uses it too.
constexpr TIsaEntry DispatcherIsas[] = {
    {"", 128, SetBit(TInstructionSet::SSE2), "SSE2 (dispatched)"},
    {"", 256, Avx, "AVX (dispatched)"},
    {"", 512, Avx | SetBit(TInstructionSet::AVX512F), "AVX-512F (dispatched)"},
};

// The vector function ABI's isa letters.
constexpr std::pair<char, TIsaEntry> AbiIsas[] = {
    {'b', {"", 128, SetBit(TInstructionSet::SSE2), "SSE"}},
    {'c', {"", 256, Avx, "AVX"}},
    {'d', {"", 256, Avx | SetBit(TInstructionSet::AVX2), "AVX2"}},
    {'e', {"", 512, Avx | SetBit(TInstructionSet::AVX512F), "AVX-512"}},
};

// Gives nothing only when the symbol lacks the ABI's shape; after that a mismatch throws. For
// _ZGVdN8v_acosf, d gives 256 bits and AVX2, and 256 / 8 is 32 bits a lane, so Single.
std::optional<TArcCosName> AbiName(const std::string& symbol)
{
    // The isa and parameter groups accept more than can be called, so that an unsupported variant
    // is refused with its reason instead of passing for an unknown name.
    static const std::regex pattern("_ZGV([a-zA-Z])([NM])([0-9]+)([a-z0-9]*)_(.+)");
    std::smatch match;
    if (!std::regex_match(symbol, match, pattern))
        return std::nullopt;
    const char isa = match[1].str()[0];
    if (match[2] == "M")
        Unusable(symbol,
                 "it is a masked variant, which takes a mask as well (its unmasked one, N for M, is "
                 "called without)");
    if (match[4] != "v")
        Unusable(symbol, "its parameters '" + match[4].str() + "' are not one vector (v)");
    const TIsaEntry* entry = nullptr;
    // Bound by reference, so that &e points into the table and outlives the loop.
    for (const auto& [letter, e] : AbiIsas)
        if (letter == isa)
            entry = &e;
    if (entry == nullptr)
        Unusable(symbol, std::string("its instruction set '") + isa +
                             "' is none of b, c, d, e (SSE, AVX, AVX2, "
                             "AVX-512)");
    // Cut to four digits, which keeps stoi from throwing out_of_range on a long run of them.
    const int lanes = std::stoi(match[3].str().substr(0, 4));
    // The test for 0 comes first because the others divide by lanes. In 128 bits, 4 lanes give
    // floats and 2 give doubles; 3 leave a remainder and 8 give 16-bit elements, so both are
    // refused.
    if (lanes <= 0 || entry->Bits % lanes != 0 || (entry->Bits / lanes != 32 && entry->Bits / lanes != 64))
        Unusable(symbol, std::to_string(lanes) + " lanes fill no " + std::to_string(entry->Bits) +
                             "-bit register of floats or doubles");
    TArcCosName name;
    name.Precision = entry->Bits / lanes == 32 ? TPrecision::Single : TPrecision::Double;
    name.Lanes = lanes;
    name.VectorBits = entry->Bits;
    name.Needs = entry->Needs;
    name.IsaText = entry->Text;
    return name;
}

// What a SLEEF name says, and its base name (acos of Sleef_acosf8_u10avx2).
std::optional<std::pair<TArcCosName, std::string>> SleefName(const std::string& symbol)
{
    // The base is matched lazily so that the letter and lanes stay out of it: acosf8 splits into
    // acos, f and 8, where a greedy group would take it whole.
    static const std::regex pattern("Sleef_(?:cinz_|finz_)?([a-z0-9]+?)([fd]?)([0-9]*)_u([0-9]+)([a-z0-9]*)");
    std::smatch match;
    if (!std::regex_match(symbol, match, pattern))
        return std::nullopt;
    std::string base = match[1];
    std::string letter = match[2];
    const std::string digits = match[3];
    const std::string isa = match[5];
    // Without lanes a trailing f is the float function's own (acosf), and a
    // double's name has none (acos).
    if (digits.empty() && letter.empty() && !base.empty() && base.back() == 'f') {
        base.pop_back();
        letter = "f";
    }
    TArcCosName name;
    name.Precision = letter == "f" ? TPrecision::Single : TPrecision::Double;
    // Digits with no letter before them are part of the function's name, not lanes:
    // Sleef_atan2_u10 splits into atan and 2.
    if (!digits.empty() && letter.empty())
        return std::nullopt;
    const int lanes = digits.empty() ? 1 : std::stoi(digits.substr(0, 4));
    if (lanes <= 1) {
        // A scalar function of the C form: purec, purecfma, or none.
        if (!isa.empty() && isa != "purec" && isa != "purecfma")
            Unusable(symbol, "its instruction set '" + isa + "' is not one of this processor's");
        // FMA instructions use the AVX encoding and registers, so even the scalar form needs AVX
        // with its state saved.
        name.Needs = isa == "purecfma" ? Avx | SetBit(TInstructionSet::FMA) : 0;
        return std::make_pair(name, base);
    }
    const int bits = lanes * ElementBits(name.Precision);
    const TIsaEntry* entry = nullptr;
    // With no suffix the width picks the row: f4 is 128 bits, f8 256 and f16 512. Another width
    // leaves entry null, which is refused below.
    if (isa.empty()) {
        for (const TIsaEntry& e : DispatcherIsas)
            if (e.Bits == bits)
                entry = &e;
    } else {
        for (const TIsaEntry& e : SleefIsas)
            if (isa == e.Suffix)
                entry = &e;
        if (entry == nullptr)
            Unusable(symbol, "its instruction set '" + isa + "' is not one of this processor's");
    }
    // A null entry can only come from the dispatcher's table here. A named set must also have the
    // width the lanes ask for: Sleef_acosf8_u10sse2 wants 256 bits of a 128-bit set.
    if (entry == nullptr || entry->Bits != bits)
        Unusable(symbol, std::to_string(lanes) + " lanes of " + PrecisionWord(name.Precision) + " fill no " +
                             (entry ? std::to_string(entry->Bits) + "-bit register of " + isa : "vector register"));
    name.Lanes = lanes;
    name.VectorBits = bits;
    name.Needs = entry->Needs;
    name.IsaText = entry->Text;
    return std::make_pair(name, base);
}

}  // namespace

const char* InstructionSetName(TInstructionSet set)
{
    // There is no default case, so a compiler's switch warning can point out a set added later
    // without a name.
    switch (set) {
    case TInstructionSet::SSE2:
        return "SSE2";
    case TInstructionSet::SSE41:
        return "SSE4.1";
    case TInstructionSet::AVX:
        return "AVX";
    case TInstructionSet::AVX2:
        return "AVX2";
    case TInstructionSet::FMA:
        return "FMA";
    case TInstructionSet::FMA4:
        return "FMA4";
    case TInstructionSet::AVX512F:
        break;
    }
    return "AVX-512F";
}

std::optional<TArcCosName> VectorName(const std::string& symbol)
{
    // One naming starts with _ZGV and the other with Sleef_, so no symbol fits both and the order
    // changes no result.
    if (auto abi = AbiName(symbol))
        return abi;
    if (auto sleef = SleefName(symbol))
        return sleef->first;
    return std::nullopt;
}

std::optional<TArcCosName> ArcCosName(const std::string& symbol)
{
    try {
        if (auto abi = AbiName(symbol)) {
            // The search starts past the underscore of _ZGV; the next one ends the prefix, since
            // isa, mask, lanes and parameters hold none. In _ZGVbN4v_acosf it is at 8, which
            // leaves acosf.
            const std::size_t at = symbol.find('_', 4);
            const auto precision = ScalarArcCos(symbol.substr(at + 1));
            // The lanes and the scalar name must agree: _ZGVbN2v_acosf has 64-bit lanes but a
            // float's name, so it is no arccos.
            if (!precision || *precision != abi->Precision)
                return std::nullopt;
            return abi;
        }
        if (auto sleef = SleefName(symbol)) {
            if (sleef->second != "acos")
                return std::nullopt;
            return sleef->first;
        }
    } catch (const EUsageError&) {
        // A masked or foreign variant is no function this program calls.
        return std::nullopt;
    }
    const auto precision = ScalarArcCos(symbol);
    if (!precision)
        return std::nullopt;
    TArcCosName name;
    name.Precision = *precision;
    return name;
}

TArcCosName GivenLanes(TPrecision precision, int lanes)
{
    const int bits = lanes * ElementBits(precision);
    // No vector register holds an 80-bit long double.
    if (precision == TPrecision::Extended)
        throw EUsageError("LANES are for Single and Double: no vector register holds an Extended");
    if (lanes < 2 || (bits != 128 && bits != 256 && bits != 512))
        throw EUsageError("LANES " + std::to_string(lanes) + " of " + PrecisionWord(precision) +
                          " fill no 128-, 256- or 512-bit register");
    TArcCosName name;
    name.Precision = precision;
    name.Lanes = lanes;
    name.VectorBits = bits;
    // The width has been checked, so one row matches. 8 lanes of Single are 256 bits and get AVX,
    // as the width alone tells of no further set.
    for (const TIsaEntry& e : DispatcherIsas)
        if (e.Bits == bits)
            name.Needs = e.Needs;
    // The row's own text says "dispatched", which lanes given by hand do not show.
    name.IsaText = bits == 128 ? "SSE2" : bits == 256 ? "AVX" : "AVX-512F";
    return name;
}

namespace {
std::atomic<const TProcessorFeatures*> Faked{nullptr};
}  // namespace

// Keeps the pointer, not a copy: the record must live until it is replaced, and as long as a
// reference ThisProcessor gave to it is in use.
void FakeProcessor(const TProcessorFeatures* features) { Faked.store(features); }

const TProcessorFeatures& ThisProcessor()
{
    // Asked on each call, ahead of the cached record, so a fake can come and go after the real one
    // has been read.
    if (const TProcessorFeatures* faked = Faked.load())
        return *faked;
    static const TProcessorFeatures features = [] {
        TProcessorFeatures f;
        unsigned a = 0, b = 0, c = 0, d = 0;
        // A leaf above the processor's highest is not read and its field stays 0, which counts as
        // the feature missing.
        const unsigned top = __get_cpuid_max(0, nullptr);
        if (top >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
            f.Leaf1Ecx = c;
            f.Leaf1Edx = d;
        }
        if (top >= 7 && __get_cpuid_count(7, 0, &a, &b, &c, &d))
            f.Leaf7Ebx = b;
        if (top >= 13 && __get_cpuid_count(13, 1, &a, &b, &c, &d))
            f.Leaf13Sub1Eax = a;
        // The extended leaves have a maximum of their own, which top says nothing about.
        if (__get_cpuid_max(0x80000000u, nullptr) >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d))
            f.Extended1Ecx = c;
        // xgetbv is an invalid opcode unless OSXSAVE is set, so leaf 1 has to be read first.
        if (f.Leaf1Ecx & EcxOsxsave) {
            std::uint32_t low, high;
            asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
            f.Xcr0 = (std::uint64_t(high) << 32) | low;
        }
        return f;
    }();
    return features;
}

namespace {

// Processor means the CPUID bit is absent, State that it is there but the operating system does
// not save the registers; MissingSetText words the two differently.
enum class TLack { None, Processor, State };

TLack LackOf(TInstructionSet set, const TProcessorFeatures& f)
{
    // Both bits of the mask must be set: XCR0 0x3 has only the XMM one, as 0x3 & 0x6 is 0x2, so
    // AVX lacks its state.
    const bool avxState = (f.Leaf1Ecx & EcxOsxsave) && (f.Xcr0 & XcrSseAvx) == XcrSseAvx;
    switch (set) {
    case TInstructionSet::SSE2:
        return (f.Leaf1Edx & EdxSse2) ? TLack::None : TLack::Processor;
    case TInstructionSet::SSE41:
        return (f.Leaf1Ecx & EcxSse41) ? TLack::None : TLack::Processor;
    case TInstructionSet::AVX:
        if (!(f.Leaf1Ecx & EcxAvx))
            return TLack::Processor;
        return avxState ? TLack::None : TLack::State;
    case TInstructionSet::AVX2:
        return (f.Leaf7Ebx & EbxAvx2) ? TLack::None : TLack::Processor;
    case TInstructionSet::FMA:
        return (f.Leaf1Ecx & EcxFma) ? TLack::None : TLack::Processor;
    case TInstructionSet::FMA4:
        return (f.Extended1Ecx & ExtendedEcxFma4) ? TLack::None : TLack::Processor;
    case TInstructionSet::AVX512F:
        if (!(f.Leaf7Ebx & EbxAvx512F))
            return TLack::Processor;
        // AVX-512 needs the AVX state and three more bits: XCR0 0x7 passes the first test and
        // fails the second, 0xE7 passes both.
        return avxState && (f.Xcr0 & XcrAvx512) == XcrAvx512 ? TLack::None : TLack::State;
    }
    return TLack::Processor;
}

// MissingSet reports the first lack in this order. AVX stands before the sets that build on it, so
// unsaved YMM state is reported as AVX's. A set left out of this list would never be found
// missing.
constexpr TInstructionSet AllSets[] = {TInstructionSet::SSE2,   TInstructionSet::SSE41, TInstructionSet::AVX,
                                       TInstructionSet::AVX2,   TInstructionSet::FMA,   TInstructionSet::FMA4,
                                       TInstructionSet::AVX512F};

}  // namespace

std::optional<TInstructionSet> MissingSet(TInstructionSets needs, const TProcessorFeatures& features)
{
    for (const TInstructionSet set : AllSets)
        if ((needs & SetBit(set)) && LackOf(set, features) != TLack::None)
            return set;
    return std::nullopt;
}

std::string MissingSetText(TInstructionSets needs, const TProcessorFeatures& features)
{
    const auto missing = MissingSet(needs, features);
    if (!missing)
        return {};
    const std::string name = InstructionSetName(*missing);
    if (LackOf(*missing, features) == TLack::Processor)
        return "it needs " + name + ", which this processor does not have";
    // Room enough: 0x, at most 16 hex digits and the terminator are 19 characters.
    char xcr0[32];
    std::snprintf(xcr0, sizeof xcr0, "0x%llx", static_cast<unsigned long long>(features.Xcr0));
    return "it needs " + name + ", whose registers the operating system does not save (XCR0 " + xcr0 + ")";
}

bool HasStateInUse(const TProcessorFeatures& features)
{
    // OSXSAVE is asked as well, since without it xgetbv faults whatever leaf 0Dh says.
    return (features.Leaf1Ecx & EcxOsxsave) && (features.Leaf13Sub1Eax & XinuseAvailable);
}

}  // namespace outside

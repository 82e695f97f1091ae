#pragma once
// The four IEEE rounding modes a check runs a routine under, and the one
// table of what each means to the x87 unit, to the C library's fenv, to SSE
// and to MPFR. A routine of the x87 form runs under the program's control
// word with only its rounding field changed, so that every step and the
// final store to the precision round that way, as in a caller that had set
// the mode; one of the C form runs after fesetround, which sets the x87
// field and MXCSR's alike. The reference is rounded the same way by MPFR.
#include <mpfr.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace accuracy {

enum class TRounding { Nearest, Down, Up, Zero };

struct TRoundingEntry {
    TRounding Rounding;
    // As --rounding takes it and the table and the JSON show it.
    const char* Name;
    // 0x1332 with its rounding field (bits 10 and 11) set.
    std::uint16_t ControlWord;
    int Fenv;
    // MXCSR's rounding field (bits 13 and 14).
    std::uint32_t MxcsrRounding;
    mpfr_rnd_t Mpfr;
};

inline constexpr std::array<TRoundingEntry, 4> RoundingTable = {{
    {TRounding::Nearest, "nearest", 0x1332, FE_TONEAREST, 0x0000, MPFR_RNDN},
    {TRounding::Down, "down", 0x1732, FE_DOWNWARD, 0x2000, MPFR_RNDD},
    {TRounding::Up, "up", 0x1B32, FE_UPWARD, 0x4000, MPFR_RNDU},
    {TRounding::Zero, "zero", 0x1F32, FE_TOWARDZERO, 0x6000, MPFR_RNDZ},
}};

constexpr const TRoundingEntry& RoundingEntry(TRounding rounding)
{
    return RoundingTable[static_cast<std::size_t>(rounding)];
}
constexpr const char* RoundingName(TRounding rounding) { return RoundingEntry(rounding).Name; }
constexpr mpfr_rnd_t MpfrRounding(TRounding rounding) { return RoundingEntry(rounding).Mpfr; }

// The modes a run checks, each once, in the table's order.
using TRoundings = std::vector<TRounding>;

// "nearest", "down", "up", "zero", or "all", as a comma list; nothing when
// an item is none of them or the list is empty, with the message naming
// the item in error.
std::optional<TRoundings> ParseRoundings(const std::string& text, std::string& error);

// Whether a result on this side of the exact value breaks the mode: above
// it for down (and toward zero of a positive value), below it for up.
// stored and correct are the result and the exact value rounded in the
// mode; when they differ, the exact value lies strictly between correct and
// its neighbour on the mode's far side (or is correct itself), so stored
// beyond correct on the other side is on the wrong side of the exact value.
template <class T>
bool OnWrongSide(mpfr_rnd_t rounding, T stored, T correct)
{
    switch (rounding) {
    case MPFR_RNDD:
        return stored > correct;
    case MPFR_RNDU:
        return stored < correct;
    case MPFR_RNDZ:
        return !std::signbit(correct) ? stored > correct : stored < correct;
    default:
        return false;
    }
}

// The mode in force on this thread while it lives: the x87 rounding field
// alone for a routine of the x87 form; the x87 field and MXCSR's through
// fesetround for one of the C form. What was in force before is put back
// at its end, also when a routine's fault unwinds through it. Under
// TRounding::Nearest it does nothing, so the default run is what it was.
class TRoundingScope {
public:
    TRoundingScope(TRounding rounding, bool x87Form);
    ~TRoundingScope();
    TRoundingScope(const TRoundingScope&) = delete;
    TRoundingScope& operator=(const TRoundingScope&) = delete;

private:
    bool active_ = false;
    std::uint16_t controlWord_ = 0;
    std::uint32_t mxcsr_ = 0;
};

// A long double rounded to float or double in the mode, as an x87 store
// under the mode's control word rounds it: what a caller keeps of an x87
// routine's result. Exact for T = long double.
template <class T>
T StoreRounded(long double value, TRounding rounding);

}  // namespace accuracy

/*
 * Supplies the starting texts for a sequence: three x87 bodies for arccos(x), each held with a
 * name and a one-line formula. The three share one plan, forming 1 - x*x, taking its square root s
 * and ending in fpatan, and differ in how they form the radicand and where they keep x meanwhile.
 * The table is built on the first call, and callers pick an entry by its index, so the order of
 * the entries matters.
 */
#include "SequenceTemplates.h"

// The instructions and their comments are those of variants/ArcCosSequences.inc.
const std::vector<TSequenceTemplate>& SequenceTemplates()
{
    // Adjacent literals join into one string, so each line needs its own \n; without it the next
    // instruction would run into the # comment before it. fpatan takes atan2(ST(1), ST(0)), hence
    // the fxch: for x = 0.5, s is sqrt(0.75) = 0.8660 and the result 1.0472, while unswapped
    // operands would give arcsin, 0.5236. HRB has 1 on top and PLW has x*x, so one needs fsubrp
    // and the other fsubp; exchanged, they would hand fsqrt -0.75 and yield a NaN.
    static const std::vector<TSequenceTemplate> templates = {
        {"QV", "atan2(sqrt((1 + x)(1 - x)), x)",
         "# arccos(x) = atan2(sqrt((1 + x)(1 - x)), x)   (QV)\n"
         "#\n"
         "# The product form: rounds 1 + x and 1 - x, then their product.\n"
         "\n"
         "    LOAD_X                      # x\n"
         "    fld1                        # 1, x\n"
         "    fadd st(0), st(1)           # 1 + x, x\n"
         "    fld1                        # 1, 1 + x, x\n"
         "    fsub st(0), st(2)           # 1 - x, 1 + x, x\n"
         "    fmulp st(1), st(0)          # (1 + x)(1 - x), x\n"
         "    fsqrt                       # s, x\n"
         "    fxch st(1)                  # x, s\n"
         "    fpatan                      # atan2(s, x)\n"},
        {"HRB", "atan2(sqrt(1 - x*x), x), x duplicated",
         "# arccos(x) = atan2(sqrt(1 - x*x), x)   (HRB)\n"
         "#\n"
         "# The square form with x duplicated on the stack: rounds x*x, then\n"
         "# 1 - x*x.\n"
         "\n"
         "    LOAD_X                      # x\n"
         "    fld st(0)                   # x, x\n"
         "    fld st(0)                   # x, x, x\n"
         "    fmulp st(1), st(0)          # x*x, x\n"
         "    fld1                        # 1, x*x, x\n"
         "    fsubrp st(1), st(0)         # 1 - x*x, x      ST(1) := ST(0) - ST(1), pop\n"
         "    fsqrt                       # s, x\n"
         "    fxch st(1)                  # x, s\n"
         "    fpatan                      # atan2(s, x)\n"},
        {"PLW", "atan2(sqrt(1 - x*x), x), x stored below the stack",
         "# arccos(x) = atan2(sqrt(1 - x*x), x)   (PLW)\n"
         "#\n"
         "# The square form with the copy of x stored below the stack: the\n"
         "# roundings of HRB in the same order, with one instruction fewer.\n"
         "\n"
         "    fld1                        # 1\n"
         "    LOAD_X                      # x, 1\n"
         "    # No push: ST(2) is the register that was the top of the empty stack on\n"
         "    # entry. The store tags it valid, so three registers are in use after\n"
         "    # two loads, and the copy of x surfaces as ST(1) when fsubp pops. A value\n"
         "    # a caller had left there would be overwritten.\n"
         "    fst st(2)                   # x, 1, x\n"
         "    fmul st(0), st(0)           # x*x, 1, x\n"
         "    fsubp st(1), st(0)          # 1 - x*x, x      ST(1) := ST(1) - ST(0), pop\n"
         "    fsqrt                       # s, x\n"
         "    fxch st(1)                  # x, s\n"
         "    fpatan                      # atan2(s, x)\n"},
    };
    // The table is static, so the reference stays valid after the return, and later calls give the
    // same object.
    return templates;
}

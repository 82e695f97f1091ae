// The accuracy JSON as a reader in another language takes it: Python's json
// module (Debian's /usr/bin/python3, as the compare-json test runs it) reads
// the file strictly as UTF-8, and what it gets is checked there against
// values computed there: the 80 bits of the hex beside an Extended argument
// in exact rational arithmetic, the routine's name decoded from its raw bytes
// with U+FFFD for each invalid sequence (Unicode's practice, which Python's
// "replace" and nlohmann's writer follow alike), a double from its bits.
#include "PythonRun.h"
#include "accuracy/AccuracyJson.h"
#include "accuracy/AccuracyText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace accuracy;

using namespace testpython;

const char* const ReadBack = R"PY(
import json, struct, sys
from decimal import Decimal
from fractions import Fraction

with open(sys.argv[1], encoding="utf-8", errors="strict") as f:
    rows = json.load(f)["rows"]

def extended_value(hex_text):
    bits = int(hex_text, 16)
    sign, exponent, significand = bits >> 79, (bits >> 64) & 0x7FFF, bits & (2**64 - 1)
    scale = Fraction(2) ** (max(exponent, 1) - 16383 - 63)
    return (-1 if sign else 1) * significand * scale, scale

x87 = rows[0]
value, spacing = extended_value(x87["max_ulp_argument_hex"])
text = x87["max_ulp_argument"]
print("extended", type(text).__name__, Fraction(Decimal(text)) == value)
print("name", x87["routine"] == bytes.fromhex(sys.argv[2]).decode("utf-8", "replace"))
print("classes", sum(c["arguments"] for c in x87["classes"].values()) == x87["arguments"],
      sum(c["not_correctly_rounded"] for c in x87["classes"].values()) == x87["not_correctly_rounded"])
c_form = rows[1]
print("c", c_form["form"], c_form["max_ulp"], c_form["unrounded_max_ulp"], c_form["unrounded_max_ulp_argument"],
      c_form["unrounded_max_ulp_argument_hex"])
double = rows[2]["max_ulp_argument"]
bits = struct.unpack(">d", bytes.fromhex(rows[2]["max_ulp_argument_hex"][2:]))[0]
print("double", type(double).__name__, Fraction(Decimal(double)) == Fraction(bits))
)PY";

TEST(AccuracyJson, PythonReadsBackNamesOfAnyBytesNonFiniteFiguresAndEveryDigit)
{
    if (access(Python, X_OK) != 0)
        GTEST_SKIP() << Python << " is missing";
    // A sequence's name is its file's stem, whatever bytes that holds.
    const std::string name = std::string("seq\xff\xfe-\xc3(-\xe2\x82-") + "\xc3\xa9t\xc3\xa9";
    TAccuracyRow x87;
    x87.Routine = name;
    x87.Precision = TPrecision::Extended;
    x87.Arguments = 150;
    x87.MaxStoredUlps = 1.3183L;
    x87.MaxStoredArgument = 1 - 475 * 0x1p-64L;  // 0.99999999999999997425...
    x87.NotCorrectlyRounded = 7;
    x87.MaxUnroundedUlps = 1.3183L;
    x87.MaxUnroundedArgument = x87.MaxStoredArgument;
    x87.Classes = {{TArgumentClass::Sweep, 100, 5}, {TArgumentClass::Random, 50, 2}};
    TAccuracyRow cForm = x87;
    cForm.Routine = "acosl (C library)";
    cForm.Unrounded = false;
    cForm.MaxStoredUlps = INFINITY;  // a result that is no number
    TAccuracyRow dbl = x87;
    dbl.Routine = "acos (C library)";
    dbl.Precision = TPrecision::Double;
    dbl.MaxStoredArgument = 0.1 + 0.2;  // 17 digits to read back

    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "accuracy-json-read-back";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "accuracy.json";
    std::ofstream(file, std::ios::binary) << AccuracyJson(TAccuracyContext{}, {x87, cForm, dbl});

    std::string out;
    ASSERT_TRUE(RunPython(ReadBack, {file.string(), Hex(name)}, out)) << out;
    EXPECT_EQ(out,
              "extended str True\n"
              "name True\n"
              "classes True True\n"
              "c C inf None None None\n"
              "double str True\n");
    std::filesystem::remove_all(dir);
}

}  // namespace

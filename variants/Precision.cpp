/*
 * Gives the display word of a precision; a value outside the three enumerators yields an empty
 * string.
 */
#include "variants/Precision.h"

const char* PrecisionWord(TPrecision precision)
{
    switch (precision) {
    case TPrecision::Single:
        return "Single";
    case TPrecision::Double:
        return "Double";
    case TPrecision::Extended:
        return "Extended";
    }
    return "";
}

#include "accuracy/AccuracyRoutines.h"

#include "variants/VariantTable.h"

#include <cmath>

namespace accuracy {

extern "C" long double LibraryArcCosSingle(float x)
{
    return acosf(x);
}
extern "C" long double LibraryArcCosDouble(double x)
{
    return acos(x);
}
extern "C" long double LibraryArcCosExtended(long double x)
{
    return acosl(x);
}

namespace {
template <class T>
TArcCosFunction<T> LibraryRoutine();
template <>
TArcCosFunction<float> LibraryRoutine<float>()
{
    return LibraryArcCosSingle;
}
template <>
TArcCosFunction<double> LibraryRoutine<double>()
{
    return LibraryArcCosDouble;
}
template <>
TArcCosFunction<long double> LibraryRoutine<long double>()
{
    return LibraryArcCosExtended;
}
template <class T>
const char* LibraryName();
template <>
const char* LibraryName<float>()
{
    return "acosf (C library)";
}
template <>
const char* LibraryName<double>()
{
    return "acos (C library)";
}
template <>
const char* LibraryName<long double>()
{
    return "acosl (C library)";
}
}  // namespace

template <class T>
std::vector<TAccuracyRoutine<T>> AccuracyRoutines()
{
    std::vector<TAccuracyRoutine<T>> routines;
    for (int i = 0; i < ArcCosVariantCount; ++i)
        routines.push_back({ArcCosVariants[i].Name, VariantRoutine<T>(i)});
    routines.push_back({LibraryName<T>(), LibraryRoutine<T>()});
    return routines;
}

template std::vector<TAccuracyRoutine<float>> AccuracyRoutines<float>();
template std::vector<TAccuracyRoutine<double>> AccuracyRoutines<double>();
template std::vector<TAccuracyRoutine<long double>> AccuracyRoutines<long double>();

}  // namespace accuracy

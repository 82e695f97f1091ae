/*
 * Defines the arrays the benchmark loops share; as globals they hold zeros until a run's start
 * fills them.
 */
#include "benchmark/BenchmarkVariables.h"

float SingleInputs[BenchmarkInputCount];
float SingleResults[BenchmarkInputCount];
double DoubleInputs[BenchmarkInputCount];
double DoubleResults[BenchmarkInputCount];
long double ExtendedInputs[BenchmarkInputCount];
long double ExtendedResults[BenchmarkInputCount];

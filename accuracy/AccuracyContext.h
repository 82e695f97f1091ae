#pragma once
// Where and when an accuracy check ran, as its outputs tell it.
#include <string>

namespace accuracy {

struct TAccuracyContext {
    std::string ProgramVersion;
    std::string CpuDescription;
    std::string Date;  // ISO 8601, UTC
    int Threads = 0;
    double WallSeconds = 0;
};

}  // namespace accuracy

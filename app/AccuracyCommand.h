#pragma once
// --accuracy: the accuracy table on stdout, optionally as JSON too; runs
// without a window or display.
#include <cstdint>
#include <functional>
#include <string>

struct TAccuracyCommandOptions {
    bool Asked = false;
    std::string Precision;  // "", "single", "double" or "extended"
    std::uint64_t Samples = 0;
    bool SamplesGiven = false;
    std::string JsonFile;
    // Which routines, by name; every one when empty.
    std::function<bool(const std::string&)> Keep;
};

// 0 when the table was printed (and the JSON written); 1 when the run or
// the JSON file failed, with the message on stderr.
int RunAccuracyCommand(const TAccuracyCommandOptions& options);

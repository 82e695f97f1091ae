#pragma once
// --accuracy: the accuracy table on stdout, optionally as JSON and as a
// picture of the error profiles too; runs without a window or display.
#include <cstdint>
#include <functional>
#include <string>

struct TAccuracyCommandOptions {
    bool Asked = false;
    std::string Precision;  // "", "single", "double" or "extended"
    std::uint64_t Samples = 0;
    bool SamplesGiven = false;
    std::string JsonFile;
    std::string PlotFile;  // .png, .pdf or .svg; none when empty
    // Which routines, by name; every one when empty.
    std::function<bool(const std::string&)> Keep;
};

// 0 when the table was printed (and the JSON and the picture written); 1
// when the run or a file failed, with the message on stderr.
int RunAccuracyCommand(const TAccuracyCommandOptions& options);

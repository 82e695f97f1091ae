#pragma once
// The layout of --help, kept to what help2man and an 80-column terminal
// read well: the usage text first, then each group of long options under its
// heading, each option's name and value word on the left and its description
// beside it, folded between words.
#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t HelpDescriptionColumn = 24;
constexpr std::size_t HelpLineWidth = 79;

// One option's entry: left (already indented) and the description starting
// at HelpDescriptionColumn, or on the next line there when left reaches it;
// the description folds at blanks so that no line is longer than
// HelpLineWidth unless one word alone is. Ends with a line feed.
std::string FormatHelpEntry(const std::string& left, const std::string& description);

class THelpFormatter : public CLI::Formatter {
public:
    explicit THelpFormatter(std::string usage) : usage_(std::move(usage)) {}

    std::string make_usage(const CLI::App*, std::string) const override { return usage_ + '\n'; }
    std::string make_description(const CLI::App*) const override { return {}; }
    // The value's word alone ("--json FILE", "--mode {a,b}"): which options
    // need or exclude which is told by the headings and the descriptions,
    // not in CLI11's "Needs:" and "Excludes:" notes.
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option(const CLI::Option* option, bool positional) const override;
    // Each heading after one blank line: CLI11 puts one before each group
    // and one more between groups, so the group brings none of its own and
    // the usage text the first one.
    std::string make_group(std::string group, bool positional, std::vector<const CLI::Option*> options) const override;

private:
    std::string usage_;
};

/*
 * Builds the help text from the bottom up: a group asks for each option's entry, which joins name
 * and value word on the left and folds the description beside them. The folding tracks the current
 * column by hand, so text appended to a line must be counted there too.
 */
#include "HelpFormatter.h"

#include <sstream>
#include <vector>

namespace {

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

}  // namespace

std::string FormatHelpEntry(const std::string& left, const std::string& description)
{
    std::string out = left;
    std::size_t column = left.size();
    // A left of 23 characters keeps one blank before the description; one of 24 moves it to the
    // next line.
    if (column + 1 > HelpDescriptionColumn) {
        out += '\n';
        column = 0;
    }
    bool lineHasWord = false;
    for (const std::string& word : Words(description)) {
        // The 1 is the joining blank: from column 70 a word of 8 ends at 79 and stays, one of 9
        // folds. A line's first word is exempt, however long.
        if (lineHasWord && column + 1 + word.size() > HelpLineWidth) {
            out += '\n';
            column = 0;
            lineHasWord = false;
        }
        if (!lineHasWord) {
            // Here column is at most 23, so the unsigned difference can't wrap.
            out.append(HelpDescriptionColumn - column, ' ');
            column = HelpDescriptionColumn;
        } else {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineHasWord = true;
    }
    out += '\n';
    return out;
}

std::string THelpFormatter::make_option_opts(const CLI::Option* option) const
{
    // A flag takes no value and has no word for one.
    const std::string name = option->get_type_name();
    if (option->get_type_size() == 0 || name.empty())
        return {};
    // A value from a set is named by the set: "{single,double}" rather than
    // CLI11's "TEXT:{single,double}".
    const std::size_t set = name.find(":{");
    return ' ' + (set == std::string::npos ? name : name.substr(set + 1));
}

std::string THelpFormatter::make_option(const CLI::Option* option, bool positional) const
{
    return FormatHelpEntry("  " + make_option_name(option, positional) + make_option_opts(option),
                           make_option_desc(option));
}

std::string THelpFormatter::make_group(std::string group, bool positional,
                                       std::vector<const CLI::Option*> options) const
{
    std::string out = group + ":\n";
    for (const CLI::Option* option : options)
        out += make_option(option, positional);
    return out;
}

/*
 * Turns option text into a precision and lists the accepted words, both straight from
 * PrecisionTable.
 */
#include "variants/Precision.h"

#include <cctype>

std::optional<TPrecision> FindPrecision(const std::string& text)
{
    for (const TPrecisionEntry& entry : PrecisionTable) {
        const std::string word = entry.Word;
        if (word.size() != text.size())
            continue;
        bool same = true;
        // tolower is undefined for negative char values, hence the cast; only text is lowered, so
        // the table's words must be lower case.
        for (std::size_t i = 0; i < word.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(text[i])) == word[i];
        if (same)
            return entry.Precision;
    }
    return std::nullopt;
}

std::vector<std::string> PrecisionWords()
{
    std::vector<std::string> words;
    for (const TPrecisionEntry& entry : PrecisionTable)
        words.push_back(entry.Word);
    return words;
}

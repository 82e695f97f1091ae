/*
 * Checks the quoting and escaping of JsonString against exact bytes.
 */
#include "platform/JsonText.h"

#include <gtest/gtest.h>

using platform::JsonString;

TEST(JsonText, EscapesWhatAStringCannotHoldAndPassesTheRest)
{
    // Without the space, \x01 would take in the d as a hex digit.
    EXPECT_EQ(JsonString("a\"b\\c\n\x01 d"), "\"a\\\"b\\\\c\\u000a\\u0001 d\"");
    EXPECT_EQ(JsonString("/home/\xc3\xa9t\xc3\xa9"), "\"/home/\xc3\xa9t\xc3\xa9\"");
}

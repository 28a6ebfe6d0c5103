/*
 * Checks that an item's last mark is kept, and is false when omitted.
 */
#include <gtest/gtest.h>

#include "textio/io_item.h"

TEST(IoItem, CarriesTheLastItemMark) {
    EXPECT_TRUE(textio::real64_item(1.0, true).last);
    EXPECT_FALSE(textio::int32_item(1).last);
}

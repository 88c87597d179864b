/*
 * Pins the byte sizes of the two persisted records, so any change to their layout fails this test.
 */
#include <gtest/gtest.h>

#include "core/battery_area.h"
#include "core/config.h"

TEST(Layout, SizesOfPersistedRecords) {
    EXPECT_EQ(sizeof(tRemanentBereich), 207680u);
    EXPECT_EQ(sizeof(tKonfigurationsBlock), 147568u);
}

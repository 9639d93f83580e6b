// The main of every test program: as GoogleTest's own, but a run in which something skipped and
// nothing failed exits with the code CTest is told means "skipped", so a skip never shows as a
// pass, and a failure is never hidden behind a skip.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    if (failed != 0) return 1;
    return testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? VEERBIRD_SKIP_CODE : 0;
}

// Every test of a binary of the layers with hook tables ends with the tables
// as it found them: the pieces of the program's wiring and the stand-ins a
// test put in go with it, so that no test runs on what an earlier one left
// (the program itself writes its tables once, before the game starts).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/hooktable.h"

namespace {

class HookTablesListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { before_ = hooktable::Snapshot(); }
    void OnTestEnd(const testing::TestInfo&) override {
        const std::vector<hooktable::Table>& tables = hooktable::Tables();
        for (std::size_t i = 0; i < tables.size() && i < before_.size(); ++i)
            std::memcpy(const_cast<void*>(tables[i].address), before_[i].data(), tables[i].size);
    }
    std::vector<std::vector<unsigned char>> before_;
};

[[maybe_unused]] const bool kRestoring = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new HookTablesListener);
    return true;
}();

}  // namespace

/*
 * Compares two snapshots of files: those in `written` must hold the given bytes and differ from
 * before in the second part of their state, and the others must match in both parts.
 */
#include "test_aids/file_states.hpp"

#include <gtest/gtest.h>

namespace test_aids {

void expect_only_written(const FileStates& before,
                         const std::map<std::string, std::string>& written,
                         const FileStates& after) {
  FileStates expected = before;
  for (const auto& [name, bytes] : written) expected[name].first = bytes;
  for (const auto& [name, state] : expected) {
    const auto found = after.find(name);
    ASSERT_NE(found, after.end()) << name;
    EXPECT_EQ(found->second.first, state.first) << name;
    if (written.contains(name)) {
      EXPECT_NE(found->second.second, state.second) << name << " is not written anew";
    } else {
      EXPECT_EQ(found->second.second, state.second) << name << " is written anew";
    }
  }
  // Every expected name has been found by now, so a different size means extra files.
  EXPECT_EQ(after.size(), expected.size()) << "files appeared in the golden directory";
}

}  // namespace test_aids

// SaysInOrder: whether a text a player reads (a notice, a message box) holds
// each of the given parts, in that order; a failure names every part that is
// missing and shows the text.
//
//   EXPECT_TRUE(testsupport::saysInOrder(notice, {"is missing", "reinstall"}));
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

inline ::testing::AssertionResult saysInOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::string missing;
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = text.find(part, at);
        if (found == std::string::npos) {
            missing += "no '" + part + "' after offset " + std::to_string(at) + "\n";
        } else {
            at = found + part.size();
        }
    }
    if (missing.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << missing << "in:\n" << text;
}

} // namespace testsupport

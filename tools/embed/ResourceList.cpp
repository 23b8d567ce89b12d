// ResourceList: the parser of "TYPE ID FILE" lines.
#include "tools/embed/ResourceList.h"

#include <cctype>
#include <climits>
#include <set>
#include <sstream>
#include <utility>

namespace kiln::embed {
namespace {

bool isTypeName(const std::string& s) {
    if (s.empty()) return false;
    // Taking each byte as unsigned char keeps bytes above 127 from reaching isalnum as negative
    // values, which would be undefined behaviour.
    for (unsigned char c : s) {
        if (!std::isalnum(c) && c != '_') return false;
    }
    return true;
}

bool parseId(const std::string& s, int& id) {
    // Ten digits is the length of INT_MAX, so v can reach at most 9999999999 and cannot overflow
    // before the range test; leading zeros count towards the ten.
    if (s.empty() || s.size() > 10) return false;
    long long v = 0;
    for (unsigned char c : s) {
        if (!std::isdigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    if (v > INT_MAX) return false;
    id = static_cast<int>(v);
    return true;
}

} // namespace

// Appends to entries without clearing it; on failure the entries from earlier lines stay there.
// Success leaves error untouched.
bool parseResourceList(const std::string& text, std::vector<Entry>& entries, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    std::set<std::pair<std::string, int>> seen;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // The cut comes before the split, so a '#' inside a word counts too: "IMAGE 1 a#b.png"
        // yields the file "a".
        if (const auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string where = std::to_string(lineNo) + ": ";
        if (w.size() != 3) {
            error = where + "expected \"TYPE ID FILE\", found " + std::to_string(w.size()) + " words";
            return false;
        }
        Entry e;
        e.line = lineNo;
        e.type = w[0];
        e.file = w[2];
        if (!isTypeName(e.type)) {
            error = where + "the type \"" + e.type + "\" is not a word of letters, digits and '_'";
            return false;
        }
        if (!parseId(w[1], e.id)) {
            error = where + "the id \"" + w[1] + "\" is not a non-negative decimal integer";
            return false;
        }
        // The key holds the parsed number, so "IMAGE 7" and "IMAGE 007" collide, while types
        // differing in case do not.
        if (!seen.insert({e.type, e.id}).second) {
            error = where + e.type + " " + std::to_string(e.id) + " is listed twice";
            return false;
        }
        entries.push_back(std::move(e));
    }
    return true;
}

} // namespace kiln::embed

// ResourceList: reading a resource list, the file naming what the program
// embeds. One resource a line: "TYPE ID FILE" separated by blanks, e.g.
// "IMAGE 128 diamonds.png"; '#' starts a comment; blank lines are skipped.
// TYPE is a word of letters, digits and '_'; ID a decimal integer; FILE a
// path relative to the list's folder without blanks. A type and id may
// appear only once.
#pragma once
#include <string>
#include <vector>

namespace kiln::embed {

struct Entry {
    std::string type;
    int id = 0;
    std::string file;
    int line = 0; // where it stands in the list, for messages
};

// Parses the text of a list. On a malformed line, returns false and puts
// "<line>: <what is wrong>" into error.
bool parseResourceList(const std::string& text, std::vector<Entry>& entries, std::string& error);

} // namespace kiln::embed

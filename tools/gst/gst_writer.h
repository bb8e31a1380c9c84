// Writer of ".gst" text tables, for the tests and the sample-data builder.
//
// A table is one string per line, each line ended by CR LF. The library reads
// a backslash as an escape (backslash 'n' is a line feed, a backslash before
// any other byte stands for that byte, a backslash before the CR joins the next
// line on), unless the table is loaded raw, when backslashes stay as they are.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

namespace gst {

// The line that reads back as text: backslashes doubled, line feeds written
// as backslash 'n'. False, with a message, for a text holding a CR or a NUL
// (no table line can hold them).
bool EscapeText(const std::string& text, std::string* out, std::string* error);

// The bytes of a table of the texts, in order (id first id + i for text i).
// With escape false the texts are written as they are (for tables loaded
// raw); a text holding a CR, a line feed or a NUL is then refused.
bool BuildTable(const std::vector<std::string>& texts, std::vector<u8>* out, std::string* error,
                bool escape = true);

// BuildTable, written to a host path.
bool WriteTable(const std::string& hostPath, const std::vector<std::string>& texts, std::string* error,
                bool escape = true);

}  // namespace gst

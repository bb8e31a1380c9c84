/*
 * Turns a list of strings into the bytes of a line-based text table, and can write them to a host
 * file. WriteTable goes through BuildTable, which either escapes each text with EscapeText or
 * checks that it can stand raw, then ends the line with CR LF. Results grow in locals and are
 * moved out only on success, so a failed build leaves the caller's output as it was.
 */
#include "gst/gst_writer.h"

#include <string>
#include <utility>

#include "common/cli.h"

namespace gst {

namespace {

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

}  // namespace

bool EscapeText(const std::string& text, std::string* out, std::string* error) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\r': return Fail(error, "a text table line cannot hold a carriage return");
            case '\0': return Fail(error, "a text table line cannot hold a NUL");
            case '\n': line += "\\n"; break;
            case '\\': line += "\\\\"; break;
            default: line += c; break;
        }
    }
    *out = std::move(line);
    return true;
}

bool BuildTable(const std::vector<std::string>& texts, std::vector<u8>* out, std::string* error, bool escape) {
    std::vector<u8> bytes;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string line;
        if (escape) {
            std::string message;
            // The reason lands in a local first, so that the index of the text can be put in front
            // of it.
            if (!EscapeText(texts[i], &line, &message))
                return Fail(error, "text " + std::to_string(i) + ": " + message);
        } else {
            // The explicit length 3 keeps the NUL in the search set; a set made from a plain C
            // string would end before it.
            if (texts[i].find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
                return Fail(error, "text " + std::to_string(i) + ": a raw line cannot hold CR, LF or NUL");
            line = texts[i];
        }
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    *out = std::move(bytes);
    return true;
}

bool WriteTable(const std::string& hostPath, const std::vector<std::string>& texts, std::string* error,
                bool escape) {
    std::vector<u8> bytes;
    if (!BuildTable(texts, &bytes, error, escape)) return false;
    if (!cli::WriteHostFile(hostPath, bytes)) return Fail(error, "cannot write " + hostPath);
    return true;
}

}  // namespace gst

// The help file of the game: plain text, one topic after another. A line
// "@N title" (N a context number, 1..999999) opens topic N; the lines up to
// the next topic line are its text, a blank line between paragraphs. Lines
// before the first topic are the file's title. CR LF or LF line ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win {

struct HelpTopic {
    std::uint32_t context = 0;
    std::string title;
    std::vector<std::string> paragraphs;  // the text's paragraphs, lines joined by a blank
};

// The largest help file read.
inline constexpr std::size_t kMaxHelpFileSize = 1u << 20;

// The topic of that context number in the file's text (the first of that
// number); with context 0 the first topic. False when there is none.
bool FindHelpTopic(std::string_view text, std::uint32_t context, HelpTopic* topic);

// The topic as a page of HTML, its texts escaped.
std::string HelpTopicPage(const HelpTopic& topic);

}  // namespace win

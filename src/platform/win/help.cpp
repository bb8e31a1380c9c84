// WinHelpA over the desktop's viewer: the topic is cut out of the game's
// help file and written as a page that the desktop's opener shows.
#include "platform/win/help.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/win/shell.h"
#include "platform/win/user.h"
#include "platform/win/win_layer.h"

namespace win {

namespace {

// A topic line's number, or 0 when the line opens no topic.
std::uint32_t TopicNumber(std::string_view line, std::string_view* title) {
    if (line.empty() || line[0] != '@') return 0;
    // The loop below takes digits while i is 1 to 6, so at most six; a seventh digit then fails
    // the test for a space.
    std::size_t i = 1;
    std::uint32_t n = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i <= 6) n = n * 10 + static_cast<std::uint32_t>(line[i++] - '0');
    // "@12 Title" gives 12 and "Title", while "@" and "@12x" give 0 and count as ordinary text.
    if (i == 1 || (i < line.size() && line[i] != ' ')) return 0;
    while (i < line.size() && line[i] == ' ') ++i;
    *title = line.substr(i);
    return n;
}

// Goes through the input once, so the '&' of an entity it has just written is not escaped again.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

// Collects the topic whose number is context, or the first topic when context is 0. If none
// matches, *topic is left untouched.
bool FindHelpTopic(std::string_view text, std::uint32_t context, HelpTopic* topic) {
    bool inTopic = false, found = false;
    std::string paragraph;
    std::size_t at = 0;
    // Since at moves one past each line's end, it exceeds the text's size after the last line,
    // with or without a final newline.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view title;
        const std::uint32_t n = TopicNumber(line, &title);
        if (n != 0) {
            // The next topic line, whatever its number, ends the one being collected.
            if (inTopic) break;
            if (context == 0 || n == context) {
                inTopic = found = true;
                topic->context = n;
                topic->title.assign(title);
                topic->paragraphs.clear();
            }
            continue;
        }
        if (!inTopic) continue;
        if (line.find_first_not_of(' ') == std::string_view::npos) {
            if (!paragraph.empty()) topic->paragraphs.push_back(std::move(paragraph));
            // A moved-from string has no specified content, so it is cleared before being filled
            // again.
            paragraph.clear();
            continue;
        }
        // Lines of one paragraph are joined with a space, as the line breaks have been cut off.
        if (!paragraph.empty()) paragraph += ' ';
        paragraph.append(line);
    }
    // The last paragraph may end with the topic or the text instead of a blank line.
    if (found && !paragraph.empty()) topic->paragraphs.push_back(std::move(paragraph));
    return found;
}

std::string HelpTopicPage(const HelpTopic& topic) {
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Escaped(topic.title) +
                       "</title></head>\n<body>\n<h1>" + Escaped(topic.title) + "</h1>\n";
    for (const std::string& p : topic.paragraphs) page += "<p>" + Escaped(p) + "</p>\n";
    return page + "</body></html>\n";
}

BOOL WinHelpA(HWND, LPCSTR helpFile, UINT command, ULONG_PTR data) {
    if (command == HELP_QUIT) return TRUE;
    if (command != HELP_CONTEXT && command != HELP_CONTENTS) return FALSE;
    if (helpFile == nullptr || *helpFile == '\0') return FALSE;
    std::ifstream in(layer::HostPath(helpFile), std::ios::binary);
    if (!in) return FALSE;
    // One byte more than the limit, so that a file that is too large shows itself without being
    // read whole.
    std::string text(kMaxHelpFileSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxHelpFileSize) return FALSE;
    HelpTopic topic;
    // Context 0 makes FindHelpTopic take the first topic, which serves as the contents page.
    const std::uint32_t context = command == HELP_CONTENTS ? 0 : static_cast<std::uint32_t>(data);
    if (!FindHelpTopic(text, context, &topic)) return FALSE;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec) / "kovra3d-help";
    if (ec) return FALSE;
    std::filesystem::create_directories(folder, ec);
    // Named after the topic's number, so showing a topic again overwrites its page instead of
    // adding another.
    const std::filesystem::path page = folder / ("topic-" + std::to_string(topic.context) + ".html");
    {
        std::ofstream out(page, std::ios::binary | std::ios::trunc);
        out << HelpTopicPage(topic);
        if (!out) return FALSE;
    }
    // The stream has been closed by the end of its block, so its buffered text is written out
    // before the opener is called.
    return layer::OpenWithDesktop(page.string()) ? TRUE : FALSE;
}

}  // namespace win

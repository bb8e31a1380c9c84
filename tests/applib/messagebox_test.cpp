// The formatted message box: its text, caption, style and owner, and the cut
// of a text longer than its buffer.
#include <string>
#include <vector>

#include "applib/app_fixture.h"
#include "applib/messagebox.h"

using namespace win;
using namespace apptest;

namespace {

struct ShownBox {
    std::string caption;
    std::string text;
    UINT type;
    HWND owner;
};
std::vector<ShownBox>& Shown() {
    static std::vector<ShownBox> shown;
    return shown;
}
// Plays the user's part: the strings are copied into the record, so the checks can read them after
// the call has ended, and the fixed IDCANCEL has to come back as MessageBoxF's own result.
int AnswerBox(HWND owner, const char* text, const char* caption, UINT type) {
    Shown().push_back(ShownBox{caption, text, type, owner});
    return IDCANCEL;
}

TEST_F(AppTest, MessageBoxTextIsFormattedAndBounded) {
    HWND main = MakeMain();
    Shown().clear();
    layer::SetMessageBoxHook(&AnswerBox);
    EXPECT_EQ(MessageBoxF(MB_OKCANCEL, "Caption", "%d %s", 42, "fish"), IDCANCEL);
    const std::string huge(5000, 'x');
    MessageBoxF(MB_OK, "Long", "%s!", huge.c_str());
    // The hook goes before the first ASSERT, which leaves the test on failure and would otherwise
    // keep AnswerBox installed for later tests. The second text would be 5001 characters uncut.
    layer::SetMessageBoxHook(nullptr);
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].caption, "Caption");
    EXPECT_EQ(Shown()[0].text, "42 fish");
    EXPECT_EQ(Shown()[0].type, MB_OKCANCEL);
    EXPECT_EQ(Shown()[0].owner, main) << "over the main window";
    EXPECT_EQ(Shown()[1].text, huge.substr(0, GSMESSAGEBOX_TEXT_SIZE - 1)) << "cut to the buffer instead of overrunning it";
}

}  // namespace

// Drives corvane.exe's main window from outside, as a person would: finds the window and its
// controls, reads their texts, selects combo lines, clicks buttons and answers message boxes.
// It reads one command per line on standard input and answers one line on standard output:
// "ok ..." or "error ...". Fields of a reply are separated by '|'; a line break in a text reads
// \n.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The "find" command looks for a window of the dialog class "#32770" with exactly this caption; a
// window with any other caption is not found.
constexpr const char* kMainCaption = "Corvane - Flash Drive Error Test";
// Bounds each cross-process SendMessageTimeout and the waits after "answer" and "closebox", so a
// hung window makes a query fail after five seconds instead of blocking the driver.
constexpr UINT kTimeoutMs = 5000;
// The control id under which GetDlgItem finds the message text inside a box; the "box" command
// reads it.
constexpr int kMessageBoxTextId = 0xFFFF;

// Set by "find" and read by every other command: all control ids are looked up among this window's
// children. It is not reset when the window closes, so after "gone" a new "find" is needed.
HWND mainWindow = nullptr;

// One line per reply: a line break inside a text is written as the two characters \n.
void Reply(const std::string& line) {
    // A CR LF pair becomes one \n: for "a\r\nb" the '\r' is skipped and the '\n' written as two
    // characters, giving a\nb. A lone '\r' or '\n' also becomes \n, so every reply stays on one
    // line.
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n')
            continue;
        if (line[i] == '\n' || line[i] == '\r')
            out += "\\n";
        else
            out += line[i];
    }
    // std::endl flushes, so the controlling process sees each reply at once rather than when the
    // buffer fills.
    std::cout << out << std::endl;
}

// Texts travel as UTF-16 between processes (the ANSI forms of some list messages come back
// unconverted across processes); the replies are UTF-8.
std::string Narrow(const wchar_t* text) {
    // The first call, with no output buffer, asks for the size including the terminator, since
    // length -1 means null-terminated input. Zero (a failed conversion) and one (an empty text)
    // both give "".
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    // Drops the terminator the conversion wrote: L"ab" needs size 3, and the string keeps 2 bytes.
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

// Asks for the length first, then the text. If the length query times out it returns "<no
// answer>", which the "box" command relies on to retry.
std::string TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kTimeoutMs, &length))
        return "<no answer>";
    // Two extra characters make room for the terminator. The WM_GETTEXT result is not checked; the
    // buffer starts zeroed, so a failed copy reads as "".
    std::vector<wchar_t> buffer(length + 2, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                        SMTO_NORMAL, kTimeoutMs, &copied);
    // Terminates the buffer whatever the window wrote into it.
    buffer.back() = L'\0';
    return Narrow(buffer.data());
}

// Polls `find` every 50 ms until it returns a handle or more than timeoutMs have passed; it is
// tried at least once even with a timeout of 0. The unsigned tick difference stays right when
// GetTickCount wraps.
template <typename Predicate> HWND WaitFor(int timeoutMs, Predicate find) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND found = find())
            return found;
        if (static_cast<int>(GetTickCount() - start) > timeoutMs)
            return nullptr;
        Sleep(50);
    }
}

// Handed to FindOwned through the LPARAM: `owner` goes in, and `found` (null at first) comes out.
struct BoxSearch {
    HWND owner;
    HWND found;
};

// A visible dialog window (a message box or the About box) owned by the main window.
BOOL CALLBACK FindOwned(HWND window, LPARAM param) {
    // Returning FALSE stops EnumWindows at the first match, so when several boxes are open, the
    // first in enumeration order wins.
    auto* search = reinterpret_cast<BoxSearch*>(param);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    // The owner test leaves out the main window itself, which is also a "#32770", and dialogs
    // owned by other windows; hidden dialogs are skipped too.
    if (std::string(cls) == "#32770" && window != search->owner && IsWindowVisible(window) &&
        GetWindow(window, GW_OWNER) == search->owner) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND OwnedDialog() {
    BoxSearch search{mainWindow, nullptr};
    EnumWindows(&FindOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The four screen coordinates GetWindowRect gives, separated by spaces, e.g. "10 20 310 220".
std::string Rect4(const RECT& r) {
    std::ostringstream s;
    s << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom;
    return s.str();
}

// The id is decimal text and is looked up only among the main window's direct children.
HWND Item(const std::string& id) {
    return GetDlgItem(mainWindow, std::stoi(id));
}

// Splits the line on whitespace into a command and up to two arguments. Extra words are ignored
// and missing ones stay empty. Each branch returns after one Reply.
void Run(const std::string& line) {
    std::istringstream words(line);
    std::string command, a, b;
    words >> command >> a >> b;
    if (command == "find") {
        // `a` is the time to wait, in milliseconds.
        mainWindow = WaitFor(std::stoi(a), [] { return FindWindowA("#32770", kMainCaption); });
        if (mainWindow == nullptr)
            return Reply("error no main window");
        // The window's own answers come only once its initialisation has run.
        DWORD_PTR ignored = 0;
        // The result is ignored: "ok" is replied even if this times out.
        SendMessageTimeoutA(mainWindow, WM_NULL, 0, 0, SMTO_NORMAL, kTimeoutMs, &ignored);
        return Reply("ok");
    }
    // Every command below needs the handle, so a script must send "find" first.
    if (mainWindow == nullptr)
        return Reply("error find the window first");
    if (command == "geometry") {
        RECT window{}, client{};
        GetWindowRect(mainWindow, &window);
        GetClientRect(mainWindow, &client);
        POINT origin{0, 0};
        ClientToScreen(mainWindow, &origin);
        std::ostringstream s;
        // The reply holds the window rect, then the client width and height (the client rect
        // starts at 0,0, so right and bottom are the size), then the client origin on the screen,
        // then the caption height.
        s << "ok " << Rect4(window) << '|' << client.right << ' ' << client.bottom << '|'
          << origin.x << ' ' << origin.y << '|' << GetSystemMetrics(SM_CYCAPTION);
        return Reply(s.str());
    }
    if (command == "rect") {
        HWND item = Item(a);
        if (item == nullptr)
            return Reply("error no control " + a);
        RECT r{};
        GetWindowRect(item, &r);
        POINT origin{0, 0};
        // The control's client origin on the screen; it differs from the rect's top-left by the
        // control's border.
        ClientToScreen(item, &origin);
        return Reply("ok " + Rect4(r) + "|" + std::to_string(origin.x) + " " +
                     std::to_string(origin.y));
    }
    if (command == "text") {
        HWND item = Item(a);
        return Reply(item ? "ok " + TextOf(item) : "error no control " + a);
    }
    if (command == "enabled") {
        HWND item = Item(a);
        return Reply(item ? std::string("ok ") + (IsWindowEnabled(item) ? "1" : "0")
                          : "error no control " + a);
    }
    if (command == "checked") {
        HWND item = Item(a);
        DWORD_PTR state = 0;
        // BM_GETCHECK answers 0 for unchecked, 1 for checked and 2 for indeterminate. A timeout is
        // reported as "no control", the same as a missing id.
        if (item == nullptr ||
            !SendMessageTimeoutA(item, BM_GETCHECK, 0, 0, SMTO_NORMAL, kTimeoutMs, &state))
            return Reply("error no control " + a);
        return Reply("ok " + std::to_string(state));
    }
    if (command == "combo") {
        HWND combo = Item(a);
        DWORD_PTR count = 0, selected = 0;
        if (combo == nullptr ||
            !SendMessageTimeoutA(combo, CB_GETCOUNT, 0, 0, SMTO_NORMAL, kTimeoutMs, &count))
            return Reply("error no combo " + a);
        // CB_GETCURSEL gives -1 when no line is selected; the int cast prints it as -1 rather than
        // as a huge unsigned value. The reply is "ok count|selected|line0|line1|...".
        SendMessageTimeoutA(combo, CB_GETCURSEL, 0, 0, SMTO_NORMAL, kTimeoutMs, &selected);
        std::ostringstream s;
        s << "ok " << static_cast<int>(count) << '|' << static_cast<int>(selected);
        for (int i = 0; i < static_cast<int>(count); ++i) {
            DWORD_PTR length = 0;
            // Each line's length in characters comes first, so the buffer fits the line plus its
            // terminator; the buffer's last element is zeroed whatever the control wrote.
            SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, i, 0, SMTO_NORMAL, kTimeoutMs, &length);
            std::vector<wchar_t> buffer(length + 2, L'\0');
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()),
                                SMTO_NORMAL, kTimeoutMs, &ignored);
            buffer.back() = L'\0';
            s << '|' << Narrow(buffer.data());
        }
        return Reply(s.str());
    }
    if (command == "select") {
        // Choosing a line as the user does: the list changes and the window is told.
        HWND combo = Item(a);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(combo, CB_SETCURSEL, std::stoi(b), 0, SMTO_NORMAL, kTimeoutMs,
                            &ignored);
        PostMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(std::stoi(a), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
        return Reply("ok");
    }
    if (command == "click") {
        // Posted: the click's handler may open a modal box, which would hold a sent message.
        HWND item = Item(a);
        if (item == nullptr)
            return Reply("error no control " + a);
        // "ok" only means the click was queued; a box it opens has to be waited for with "box".
        PostMessageA(item, BM_CLICK, 0, 0);
        return Reply("ok");
    }
    if (command == "box") {
        // `a` is the wait in milliseconds. The reply is "ok caption|message text", with an empty
        // text when the dialog has no control with that id.
        HWND box = WaitFor(std::stoi(a), OwnedDialog);
        if (box == nullptr)
            return Reply("error no box");
        // A box that has just appeared may not answer yet while its thread is busy.
        HWND textItem = GetDlgItem(box, kMessageBoxTextId);
        std::string caption = TextOf(box);
        // Up to five more tries, each bounded by kTimeoutMs, so the caption alone can take about
        // thirty seconds in the worst case.
        for (int tries = 0; caption == "<no answer>" && tries < 5; ++tries)
            caption = TextOf(box);
        return Reply("ok " + caption + "|" + (textItem ? TextOf(textItem) : std::string()));
    }
    if (command == "nobox") {
        // No box appears within a while.
        HWND box = WaitFor(std::stoi(a), OwnedDialog);
        // The result is inverted: waiting the whole time without a box is success, and a box that
        // appears is an error that shows its caption.
        return Reply(box ? "error a box: " + TextOf(box) : "ok");
    }
    if (command == "answer") {
        HWND box = OwnedDialog();
        // `a` is the button's id inside the box, e.g. 1 for IDOK or 2 for IDCANCEL.
        HWND button = box ? GetDlgItem(box, std::stoi(a)) : nullptr;
        if (button == nullptr)
            return Reply("error no button " + a);
        PostMessageA(button, BM_CLICK, 0, 0);
        // Waits until the box's handle is no longer valid, so the next command does not find the
        // same box again; the predicate returns the handle only as a non-null "done" marker. After
        // kTimeoutMs "ok" is replied even if the box is still there.
        WaitFor(kTimeoutMs, [box]() -> HWND { return IsWindow(box) ? nullptr : box; });
        return Reply("ok");
    }
    if (command == "boxitem") {
        HWND box = OwnedDialog();
        HWND item = box ? GetDlgItem(box, std::stoi(a)) : nullptr;
        return Reply(item ? "ok " + TextOf(item) : "error no item " + a);
    }
    if (command == "closebox") {
        HWND box = OwnedDialog();
        if (box == nullptr)
            return Reply("error no box");
        // A dialog handles WM_CLOSE as Cancel.
        PostMessageA(box, WM_CLOSE, 0, 0);
        WaitFor(kTimeoutMs, [box]() -> HWND { return IsWindow(box) ? nullptr : box; });
        return Reply("ok");
    }
    if (command == "sysmenu") {
        HMENU menu = GetSystemMenu(mainWindow, FALSE);
        // GetMenuItemCount returns -1 on failure; both that and an empty menu give the error.
        const int count = menu ? GetMenuItemCount(menu) : -1;
        if (count <= 0)
            return Reply("error no system menu");
        std::ostringstream s;
        s << "ok " << count;
        for (int i = 0; i < count; ++i) {
            char text[128] = {};
            // A separator has no text and is printed as "-"; GetMenuItemID gives -1 for a submenu
            // entry. Each item reads as "text id", e.g. a Close entry with 61536.
            GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
            const UINT id = GetMenuItemID(menu, i);
            s << '|' << (text[0] ? text : "-") << ' ' << static_cast<int>(id);
        }
        return Reply(s.str());
    }
    if (command == "syscommand") {
        // `a` is the decimal command code as "sysmenu" lists it, e.g. 61536.
        PostMessageA(mainWindow, WM_SYSCOMMAND, std::stoul(a), 0);
        return Reply("ok");
    }
    if (command == "close") {
        // Posted and not waited for: "gone" tells when the window has closed.
        PostMessageA(mainWindow, WM_CLOSE, 0, 0);
        return Reply("ok");
    }
    if (command == "key") {
        // A key as the dialog's message loop receives it, at the control that has the focus.
        HWND focus = Item(b.empty() ? "1584" : b);
        const WPARAM key = std::stoul(a);
        // An lParam of 1 is a repeat count of one. On key up, 0xC0000001 also sets the
        // previous-state and transition bits that a real release carries.
        PostMessageA(focus, WM_KEYDOWN, key, 1);
        PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
        return Reply("ok");
    }
    if (command == "devchange") {
        DWORD_PTR ignored = 0;
        const bool sent =
            SendMessageTimeoutA(mainWindow, WM_DEVICECHANGE, 7 /*DBT_DEVNODES_CHANGED*/, 0,
                                SMTO_NORMAL, kTimeoutMs, &ignored) != 0;
        return Reply(sent ? "ok" : "error no answer");
    }
    if (command == "resize") {
        // `a` and `b` are the outer width and height in pixels; the position and z-order stay.
        SetWindowPos(mainWindow, nullptr, 0, 0, std::stoi(a), std::stoi(b),
                     SWP_NOMOVE | SWP_NOZORDER);
        return Reply("ok");
    }
    if (command == "gone") {
        // Copied into the lambda, because mainWindow keeps the stale handle after the window is
        // destroyed.
        const HWND window = mainWindow;
        HWND gone = WaitFor(std::stoi(a),
                            [window]() -> HWND { return IsWindow(window) ? nullptr : window; });
        return Reply(gone ? "ok" : "error the window is still there");
    }
    Reply("error unknown command " + command);
}

} // namespace

int main() {
    std::string line;
    // Reads until end of input or "quit". A trailing '\r' from CR LF input is removed so commands
    // still match, and empty lines get no reply.
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "quit")
            break;
        if (!line.empty())
            Run(line);
    }
    return 0;
}

// A private Xvfb for the few tests that need a real X server; stopped when the object goes.
#pragma once

#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <string>
#include <vector>
#include <sys/types.h>

struct xcb_connection_t;

namespace ztest {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Whether Xvfb is installed at all (tests skip when it is not).
    static bool Available();
    // Starts the server with one screen of the given geometry ("640x480x24"); false and a reason in
    // Error() when it gave no display number within 15 s.
    bool Start(const std::string& screen);
    void Stop();

    // ":N" once started.
    const std::string& Display() const { return m_display; }
    const std::string& Error() const { return m_error; }
    // The system environment with the xcb platform on this display.
    QProcessEnvironment Environment() const;

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

// A plain client of the server: pictures of the whole screen, and a pointer driven through the XTEST
// extension, so a program under test gets the same events a real mouse gives it.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // Connected, with XTEST on the server.
    bool Ok() const { return m_conn && m_xtestOpcode != 0; }
    // The root window as RGB32; null when the server gave none.
    QImage Grab();
    // Moves the pointer there and presses and releases `button` (1 left, 3 right); returns once the
    // server has taken the events.
    void Click(int x, int y, int button = 1);
    // Presses `button` at (x0, y0), moves to (x1, y1) in steps and releases it there.
    void Drag(int x0, int y0, int x1, int y1, int button = 1);
    // Moves the pointer without a press.
    void Move(int x, int y);
    // Presses and releases the key of an X keysym (0xff1b Escape, 0xff0d Return, 'a' ...), with Shift
    // held when the keysym sits on the key's shifted level; false when no key gives it.
    bool Key(unsigned keysym);
    // Types printable ASCII text key by key.
    bool Type(const std::string& text);
    // The shown windows at the top of the tree (no window manager runs: every program's own), each
    // with its id, place on the screen, title (WM_NAME) and class (the second WM_CLASS text).
    struct Window {
        unsigned id;
        QRect rect;
        std::string title;
        std::string wmClass;
    };
    std::vector<Window> ShownTopWindows();
    // The window that has the keyboard focus now (0: none; keys go to no program's window).
    unsigned InputFocus();

private:
    void Fake(int type, int detail, int x, int y);
    void Sync();
    std::string TextProperty(unsigned window, unsigned atom);
    // keysym -> (keycode, shifted) from the server's keyboard map, read once.
    bool KeyFor(unsigned keysym, int* code, bool* shifted);
    std::vector<unsigned> m_keymap;
    int m_minKeycode = 0, m_symsPerCode = 0;

    xcb_connection_t* m_conn = nullptr;
    unsigned m_root = 0;
    int m_width = 0, m_height = 0;
    int m_xtestOpcode = 0;
};

}  // namespace ztest

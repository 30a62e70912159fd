/*
 * Runs a private Xvfb as a child process and talks to it as a bare xcb client. Start learns the
 * display number through a pipe, Environment hands it to the program under test, and XClient
 * connects to the same display. Pointer and key calls build XTEST requests in Fake and wait in
 * Sync for the server to process them, so they need Ok() to hold.
 */
#include "support/XvfbServer.h"

#include <QStandardPaths>
#include <csignal>
#include <poll.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ztest {

namespace {
QString XvfbPath() {
    return QStandardPaths::findExecutable("Xvfb");
}
}  // namespace

bool XvfbServer::Available() {
    return !XvfbPath().isEmpty();
}

bool XvfbServer::Start(const std::string& screen) {
    // A second Start replaces the running server instead of leaving it behind.
    Stop();
    const std::string path = XvfbPath().toStdString();
    if (path.empty()) {
        m_error = "Xvfb not installed";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = "pipe failed";
        return false;
    }
    m_pid = fork();
    if (m_pid < 0) {
        close(fds[0]);
        close(fds[1]);
        m_error = "fork failed";
        return false;
    }
    if (m_pid == 0) {
        close(fds[0]);
        // The write end stays open across execl, and Xvfb is told its number as text.
        const std::string fd = std::to_string(fds[1]);
        execl(path.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
              "tcp", static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stdio buffers copied from the parent. The parent
        // notices the failure as the end of the pipe.
        _exit(127);
    }
    // Without this the parent's own copy would keep the pipe open, and the read below would see no
    // end when Xvfb dies early.
    close(fds[1]);
    // Xvfb writes the display number it chose, then a newline, once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char buf[32];
    // The number may come in pieces, such as "9" and then "9\n". The 15 seconds apply to each
    // wait, not to the sum.
    while (number.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    const auto nl = number.find('\n');
    if (nl == std::string::npos || nl == 0) {
        Stop();
        m_error = "Xvfb gave no display number";
        return false;
    }
    m_display = ":" + number.substr(0, nl);
    return true;
}

void XvfbServer::Stop() {
    // The test matters: kill with -1 would signal every process it may reach. Waiting for the
    // child leaves no zombie, and a second Stop does nothing.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
    m_display.clear();
}

QProcessEnvironment XvfbServer::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QString::fromStdString(m_display));
    return env;
}

XClient::XClient(const std::string& display) {
    m_conn = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns an object even on failure, so the error is asked for separately and the
    // object still has to be released.
    if (xcb_connection_has_error(m_conn)) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
    m_root = screen->root;
    m_width = screen->width_in_pixels;
    m_height = screen->height_in_pixels;
    static const char kName[] = "XTEST";
    xcb_query_extension_reply_t* ext =
        xcb_query_extension_reply(m_conn, xcb_query_extension(m_conn, sizeof kName - 1, kName), nullptr);
    // Without XTEST the opcode stays 0 and Ok() is false, while Grab and the window queries still
    // work.
    if (ext && ext->present) m_xtestOpcode = ext->major_opcode;
    std::free(ext);
}

XClient::~XClient() {
    if (m_conn) xcb_disconnect(m_conn);
}

QImage XClient::Grab() {
    if (!m_conn) return {};
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        m_conn,
        xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, static_cast<uint16_t>(m_width),
                      static_cast<uint16_t>(m_height), ~0u),
        nullptr);
    QImage img;
    // Depth 24 comes as 32 bits a pixel, blue first: Qt's RGB32 on this byte order.
    const size_t bytes = static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4;
    // For 640 by 480 the reply must hold 1228800 bytes. Another depth or size leaves the image
    // null rather than reading past the data.
    if (r && r->depth == 24 && static_cast<size_t>(xcb_get_image_data_length(r)) == bytes) {
        img = QImage(m_width, m_height, QImage::Format_RGB32);
        for (int y = 0; y < m_height; ++y)
            std::memcpy(img.scanLine(y), xcb_get_image_data(r) + static_cast<size_t>(y) * m_width * 4,
                        static_cast<size_t>(m_width) * 4);
    }
    std::free(r);
    return img;
}

std::vector<XClient::Window> XClient::ShownTopWindows() {
    std::vector<Window> out;
    if (!m_conn) return out;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr);
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, children[i]), nullptr);
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, children[i]), nullptr);
        // A window that vanished after the tree was read gives a null reply and is passed over.
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE) {
            std::string cls = TextProperty(children[i], XCB_ATOM_WM_CLASS);
            // "instance\0class\0": the class is the second text.
            const auto nul = cls.find('\0');
            // From "demo\0Demo\0" this keeps "Demo\0", and the next line drops the closing zero.
            cls = nul == std::string::npos ? std::string() : cls.substr(nul + 1);
            if (!cls.empty() && cls.back() == '\0') cls.pop_back();
            out.push_back({children[i], QRect(g->x, g->y, g->width, g->height),
                           TextProperty(children[i], XCB_ATOM_WM_NAME), cls});
        }
        std::free(a);
        std::free(g);
    }
    std::free(tree);
    return out;
}

// Motion uses x and y; button and key callers pass 0, since those events happen where the pointer
// already is.
void XClient::Fake(int type, int detail, int x, int y) {
    // XTEST FakeInput: type, detail, time, root, root x and y, device; 36 bytes with the header.
    uint8_t req[36] = {};
    req[1] = 2;  // minor opcode; the library writes the major opcode and the length
    req[4] = static_cast<uint8_t>(type);
    req[5] = static_cast<uint8_t>(detail);
    const uint32_t root = m_root;
    std::memcpy(req + 12, &root, 4);
    const int16_t rx = static_cast<int16_t>(x), ry = static_cast<int16_t>(y);
    std::memcpy(req + 24, &rx, 2);
    std::memcpy(req + 26, &ry, 2);
    // xcb_send_request uses the two entries before the vector it is given, so the request sits in
    // the third and parts + 2 is passed.
    iovec parts[3];
    parts[2].iov_base = req;
    parts[2].iov_len = sizeof req;
    xcb_protocol_request_t info{};
    info.count = 1;
    info.ext = nullptr;
    info.opcode = static_cast<uint8_t>(m_xtestOpcode);
    info.isvoid = 1;
    xcb_send_request(m_conn, 0, parts + 2, &info);
}

// The server handles one client's requests in order, so when this reply arrives the earlier fake
// events have been processed. Waiting for it also flushes the output buffer.
void XClient::Sync() {
    std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

// Also 0 without a connection or a reply.
unsigned XClient::InputFocus() {
    if (!m_conn) return 0;
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr);
    const unsigned focus = r ? r->focus : 0;
    std::free(r);
    return focus;
}

std::string XClient::TextProperty(unsigned window, unsigned atom) {
    // The length counts 4-byte units, so at most 4096 bytes are read. Properties not in 8-bit
    // format give an empty text.
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string text;
    if (r && r->format == 8)
        text.assign(static_cast<const char*>(xcb_get_property_value(r)),
                    static_cast<size_t>(xcb_get_property_value_length(r)));
    std::free(r);
    return text;
}

void XClient::Move(int x, int y) {
    if (!Ok()) return;
    Fake(XCB_MOTION_NOTIFY, 0, x, y);
    Sync();
}

void XClient::Drag(int x0, int y0, int x1, int y1, int button) {
    if (!Ok()) return;
    Fake(XCB_MOTION_NOTIFY, 0, x0, y0);
    Sync();
    Fake(XCB_BUTTON_PRESS, button, 0, 0);
    Sync();
    // Steps, so that the program sees the drag start past its threshold and the pointer travel.
    for (int i = 1; i <= 16; ++i) {
        // From x 10 to 110 the first step lands on 16, and step 16 is exactly the end point. The
        // pauses add up to about 240 ms.
        Fake(XCB_MOTION_NOTIFY, 0, x0 + (x1 - x0) * i / 16, y0 + (y1 - y0) * i / 16);
        Sync();
        usleep(15000);
    }
    Fake(XCB_BUTTON_RELEASE, button, 0, 0);
    Sync();
}

// The connection must be up. A failed read leaves the map empty, so the next call tries again.
bool XClient::KeyFor(unsigned keysym, int* code, bool* shifted) {
    if (m_keymap.empty()) {
        const xcb_setup_t* setup = xcb_get_setup(m_conn);
        m_minKeycode = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
            m_conn, xcb_get_keyboard_mapping(m_conn, setup->min_keycode, static_cast<uint8_t>(count)),
            nullptr);
        if (!r) return false;
        m_symsPerCode = r->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        m_keymap.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(r));
        std::free(r);
    }
    for (size_t i = 0; m_symsPerCode > 0 && i < m_keymap.size(); ++i) {
        // The map lists m_symsPerCode keysyms for each keycode. With 7 per code and a lowest
        // keycode of 8, index 15 is level 1 of code 10, so Shift is needed. Levels above 1 need
        // other modifiers and are not used.
        const int level = static_cast<int>(i % static_cast<size_t>(m_symsPerCode));
        if (m_keymap[i] == keysym && level < 2) {
            *code = m_minKeycode + static_cast<int>(i / static_cast<size_t>(m_symsPerCode));
            *shifted = level == 1;
            return true;
        }
    }
    return false;
}

bool XClient::Key(unsigned keysym) {
    if (!Ok()) return false;
    int code = 0, shift = 0;
    bool shifted = false;
    if (!KeyFor(keysym, &code, &shifted)) return false;
    bool unused = false;
    // Both keycodes are known before anything is pressed, so a failure leaves no key held down.
    if (shifted && !KeyFor(0xffe1 /* Shift_L */, &shift, &unused)) return false;
    if (shifted) Fake(XCB_KEY_PRESS, shift, 0, 0);
    Fake(XCB_KEY_PRESS, code, 0, 0);
    Sync();
    Fake(XCB_KEY_RELEASE, code, 0, 0);
    if (shifted) Fake(XCB_KEY_RELEASE, shift, 0, 0);
    Sync();
    return true;
}

// Printable ASCII characters have their own code as keysym. Typing stops at the first character
// without a key; those before it have already been sent.
bool XClient::Type(const std::string& text) {
    for (const char c : text)
        if (!Key(static_cast<unsigned char>(c))) return false;
    return true;
}

void XClient::Click(int x, int y, int button) {
    if (!Ok()) return;
    Fake(XCB_MOTION_NOTIFY, 0, x, y);
    Sync();
    Fake(XCB_BUTTON_PRESS, button, 0, 0);
    Sync();
    Fake(XCB_BUTTON_RELEASE, button, 0, 0);
    Sync();
}

}  // namespace ztest

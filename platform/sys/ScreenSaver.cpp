/*
 * Keeps the screen saver off by holding one D-Bus inhibit for the whole process.
 * SetScreenSaveActive takes the lock and calls Inhibit or UnInhibit only when the held state has
 * to change, so repeated calls do not stack. Inhibit opens a named private connection and stores
 * the service's cookie and object path in g_state; UnInhibit needs both to give the inhibit back,
 * then closes the connection.
 */
#include "platform/sys/ScreenSaver.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/base/DebugTrace.h"

namespace {

constexpr int kCallTimeoutMs = 3000;
const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kInterface = "org.freedesktop.ScreenSaver";
// Most desktops serve the first path; older ones only the second.
const char* const kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
const char* const kConnectionName = "platform.screensaver";

// The cookie and path mean something only while held is true. The lock guards all three, and stays
// taken during the blocking bus calls, so a getter on another thread can wait for them.
struct State {
    std::mutex lock;
    bool held = false;
    unsigned cookie = 0;
    QString path;
} g_state;

// The session bus as the desktop announces it; never autolaunched (that would start a bus of our own).
std::string SessionBusAddress() {
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) {
        const std::string socket = std::string(dir) + "/bus";
        struct stat st {};
        // The address is built only when the socket is really there, so a missing bus is reported
        // as such and no connection is tried.
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + socket;
    }
    return {};
}

QDBusMessage Call(QDBusConnection& bus, const QString& path, const char* method,
                  const QList<QVariant>& args) {
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, path, kInterface, method);
    msg.setArguments(args);
    // Ask the desktop's running service; never have the bus start one for us.
    msg.setAutoStartService(false);
    return bus.call(msg, QDBus::Block, kCallTimeoutMs);
}

BOOL Inhibit(State& s) {
    // QtDBus needs the application object.
    if (!QCoreApplication::instance()) {
        DebugTrace("Screen saver: no application object, inhibit skipped.\n");
        return FALSE;
    }
    const std::string address = SessionBusAddress();
    if (address.empty()) {
        DebugTrace("Screen saver: no session bus, inhibit skipped.\n");
        return FALSE;
    }
    // A connection of our own: desktops drop an inhibit when its connection closes, so it stays open
    // while the inhibit is held.
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), kConnectionName);
    if (!bus.isConnected()) {
        DebugTrace("Screen saver: session bus not reachable: %s\n", qPrintable(bus.lastError().message()));
        // The name stays registered even when connecting failed; removing it lets the next attempt
        // open a fresh connection.
        QDBusConnection::disconnectFromBus(kConnectionName);
        return FALSE;
    }
    const QString app = QCoreApplication::applicationName();
    QString error;
    for (const char* path : kPaths) {
        const QDBusMessage reply = Call(bus, path, "Inhibit", {app, QStringLiteral("Showing video")});
        // Success takes a reply whose first argument reads as an unsigned number; cookie 0 is
        // accepted, which is why held is a separate flag.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            bool ok = false;
            const unsigned cookie = reply.arguments().first().toUInt(&ok);
            if (ok) {
                s.held = true;
                s.cookie = cookie;
                s.path = path;
                return TRUE;
            }
        }
        error = reply.errorName() + ' ' + reply.errorMessage();
        // Only an unknown object or method moves on to the older path. Another error, a timeout
        // included, would likely repeat there, so it ends the loop after one wait.
        if (reply.errorName() != "org.freedesktop.DBus.Error.UnknownObject" &&
            reply.errorName() != "org.freedesktop.DBus.Error.UnknownMethod")
            break;
    }
    DebugTrace("Screen saver: inhibit refused: %s\n", qPrintable(error));
    QDBusConnection::disconnectFromBus(kConnectionName);
    return FALSE;
}

BOOL UnInhibit(State& s) {
    // Looks up the connection Inhibit opened under this name; it does not make a new one.
    QDBusConnection bus(kConnectionName);
    const QDBusMessage reply = Call(bus, s.path, "UnInhibit", {s.cookie});
    // Cleared whatever the reply was: closing the connection drops the inhibit anyway, and the
    // next FALSE must be able to take a new one.
    s.held = false;
    s.cookie = 0;
    QDBusConnection::disconnectFromBus(kConnectionName);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        DebugTrace("Screen saver: un-inhibit failed: %s %s\n", qPrintable(reply.errorName()),
                   qPrintable(reply.errorMessage()));
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL SetScreenSaveActive(BOOL bActive) {
    std::lock_guard<std::mutex> guard(g_state.lock);
    if (!bActive) return g_state.held ? TRUE : Inhibit(g_state);
    return g_state.held ? UnInhibit(g_state) : TRUE;
}

BOOL GetScreenSaveActive() {
    std::lock_guard<std::mutex> guard(g_state.lock);
    return g_state.held ? FALSE : TRUE;
}

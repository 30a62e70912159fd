// A private D-Bus session bus and a stand-in org.freedesktop.ScreenSaver service on it, for tests.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace ztest {

// Sets (or, with nullptr, removes) an environment variable for the scope's life.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_had ? setenv(m_name.c_str(), m_old.c_str(), 1) : unsetenv(m_name.c_str()); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name, m_old;
    bool m_had = false;
};

// dbus-daemon --session of our own; address() is empty when it could not be started.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        const QString exe = QStandardPaths::findExecutable("dbus-daemon");
        if (exe.isEmpty()) return;
        m_daemon.setProgram(exe);
        m_daemon.setArguments({"--session", "--nofork", "--nopidfile", "--print-address"});
        m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000)) return;
        QByteArray out;
        for (int i = 0; i < 50 && !out.contains('\n'); ++i) {
            m_daemon.waitForReadyRead(100);
            out += m_daemon.readAllStandardOutput();
        }
        m_address = out.trimmed().toStdString();
    }
    ~PrivateSessionBus() {
        if (m_daemon.state() == QProcess::NotRunning) return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    const std::string& address() const { return m_address; }

private:
    QProcess m_daemon;
    std::string m_address;
};

// Answers Inhibit with a fresh cookie and UnInhibit with an empty reply, and records every call.
class StandInScreenSaver : public QDBusVirtualObject {
public:
    struct Call {
        std::string method;
        std::string sender;
        std::string app, reason;  // Inhibit
        unsigned cookie = 0;      // Inhibit's answer, UnInhibit's argument
    };

    // Registers the service on the bus at address; registered() tells whether that worked.
    explicit StandInScreenSaver(const std::string& address) {
        // Calls are answered on a thread of their own, so a caller blocked waiting for the reply on
        // the test's thread cannot starve them.
        m_thread.start();
        moveToThread(&m_thread);
        m_bus = QDBusConnection::connectToBus(QString::fromStdString(address), "standin.screensaver");
        m_registered = m_bus.isConnected() &&
                       m_bus.registerVirtualObject("/org/freedesktop/ScreenSaver", this) &&
                       m_bus.registerService("org.freedesktop.ScreenSaver");
    }
    ~StandInScreenSaver() override {
        m_bus.unregisterObject("/org/freedesktop/ScreenSaver");
        m_bus.unregisterService("org.freedesktop.ScreenSaver");
        QDBusConnection::disconnectFromBus("standin.screensaver");
        m_thread.quit();
        m_thread.wait(3000);
    }
    bool registered() const { return m_registered; }
    std::vector<Call> calls() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_calls;
    }

    bool handleMessage(const QDBusMessage& msg, const QDBusConnection& bus) override {
        if (msg.interface() != "org.freedesktop.ScreenSaver") return false;
        Call c;
        c.method = msg.member().toStdString();
        c.sender = msg.service().toStdString();
        const QList<QVariant> args = msg.arguments();
        if (c.method == "Inhibit" && args.size() == 2) {
            c.app = args[0].toString().toStdString();
            c.reason = args[1].toString().toStdString();
            {
                std::lock_guard<std::mutex> g(m_lock);
                c.cookie = m_nextCookie++;
                m_calls.push_back(c);
            }
            bus.send(msg.createReply(QVariant::fromValue(c.cookie)));
            return true;
        }
        if (c.method == "UnInhibit" && args.size() == 1) {
            c.cookie = args[0].toUInt();
            {
                std::lock_guard<std::mutex> g(m_lock);
                m_calls.push_back(c);
            }
            bus.send(msg.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override {
        return "<interface name=\"org.freedesktop.ScreenSaver\">"
               "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/>"
               "<arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
               "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method>"
               "</interface>";
    }

private:
    QThread m_thread;
    QDBusConnection m_bus{QString()};
    bool m_registered = false;
    std::mutex m_lock;
    std::vector<Call> m_calls;
    unsigned m_nextCookie = 4711;
};

}  // namespace ztest

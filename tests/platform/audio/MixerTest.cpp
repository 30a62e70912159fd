#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/TestSupport.h"
#include "platform/audio/Mixer.h"
#include "platform/sys/StandInScreenSaver.h"
#include "platform/ui/Monitors.h"

using ztest::ScopedEnv;

// A named namespace: the tests derive from PulseMixer, and in a unity build GCC warns of a base with
// internal linkage (-Wsubobject-linkage).
namespace mixer_test {

// Points ALSA's configuration at a file of our own for the scope's life.
class AlsaConfig {
public:
    AlsaConfig(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file) << text;
        m_env = std::make_unique<ScopedEnv>("ALSA_CONFIG_PATH", file.c_str());
        snd_config_update_free_global();
    }
    ~AlsaConfig() {
        m_env.reset();
        snd_config_update_free_global();
    }

private:
    std::unique_ptr<ScopedEnv> m_env;
};

// Collects what is written to standard error while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const std::filesystem::path& file) : m_file(file) {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    std::string Finish() {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        std::ifstream in(m_file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_file;
    int m_saved = -1;
};

// A PulseAudio daemon of our own with a null sink, reached through ALSA's pulse plugin as the default
// control: a real mixer on a machine without sound hardware.
class PulseMixer : public ::testing::Test {
protected:
    void SetUp() override {
        const QString exe = QStandardPaths::findExecutable("pulseaudio");
        if (exe.isEmpty()) GTEST_SKIP() << "skipped: pulseaudio is not installed";
        const std::filesystem::path root = m_dir.path();
        m_socket = (root / "native").string();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"})
            env.insert(name, QString::fromStdString(root.string()));
        env.insert("PULSE_RUNTIME_PATH", QString::fromStdString((root / "pulse").string()));
        env.insert("PULSE_STATE_PATH", QString::fromStdString((root / "state").string()));
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(exe, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                             "--disable-shm=yes", "--log-target=stderr",
                             QString::fromStdString("--load=module-native-protocol-unix socket=" + m_socket +
                                                    " auth-anonymous=1"),
                             "--load=module-null-sink sink_name=zsink"});
        if (!m_daemon.waitForStarted(5000)) GTEST_SKIP() << "skipped: pulseaudio did not start";
        for (int i = 0; i < 100 && !std::filesystem::exists(m_socket); ++i) {
            if (m_daemon.waitForFinished(50)) break;
        }
        if (!std::filesystem::exists(m_socket))
            GTEST_SKIP() << "skipped: pulseaudio did not come up: " << m_daemon.readAll().constData();
        m_alsa = std::make_unique<AlsaConfig>(
            root / "asound.conf", "ctl.!default { type pulse server \"unix:" + m_socket + "\" }\n");
        snd_ctl_t* ctl = nullptr;
        if (snd_ctl_open(&ctl, "default", 0) < 0)
            GTEST_SKIP() << "skipped: ALSA's pulse plugin is not installed";
        snd_ctl_close(ctl);
        ASSERT_EQ(snd_mixer_open(&m_raw, 0), 0);
        ASSERT_EQ(snd_mixer_attach(m_raw, "default"), 0);
        ASSERT_EQ(snd_mixer_selem_register(m_raw, nullptr, nullptr), 0);
        ASSERT_EQ(snd_mixer_load(m_raw), 0);
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, "Master");
        m_master = snd_mixer_find_selem(m_raw, id);
        ASSERT_NE(m_master, nullptr);
    }
    void TearDown() override {
        if (m_raw) snd_mixer_close(m_raw);
        m_alsa.reset();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(5000);
            }
        }
    }

    // The control as a second, independent client sees it, in its own units (0-65,536). Changes reach
    // that client as events, so it waits up to two seconds for the value it expects.
    long RawVolume(snd_mixer_selem_channel_id_t ch, long expect) {
        return Settled(expect, [&] {
            long v = -1;
            snd_mixer_selem_get_playback_volume(m_master, ch, &v);
            return v;
        });
    }
    long RawSwitch(snd_mixer_selem_channel_id_t ch, long expect) {
        return Settled(expect, [&] {
            int on = -1;
            snd_mixer_selem_get_playback_switch(m_master, ch, &on);
            return long(on);
        });
    }
    template <class Read>
    long Settled(long expect, Read read) {
        long v = -1;
        for (int i = 0; i < 40; ++i) {
            snd_mixer_handle_events(m_raw);
            if ((v = read()) == expect) break;
            snd_mixer_wait(m_raw, 50);
        }
        return v;
    }
    void SetRawVolume(long v) { ASSERT_EQ(snd_mixer_selem_set_playback_volume_all(m_master, v), 0); }

    ztest::TempDir m_dir;
    std::string m_socket;
    QProcess m_daemon;
    std::unique_ptr<AlsaConfig> m_alsa;
    snd_mixer_t* m_raw = nullptr;
    snd_mixer_elem_t* m_master = nullptr;
};

}  // namespace mixer_test
using mixer_test::AlsaConfig;
using mixer_test::PulseMixer;
using mixer_test::StderrCapture;

TEST_F(PulseMixer, VolumeMapsLinearlyOntoTheControl) {
    long lo = 0, hi = 0;
    snd_mixer_selem_get_playback_volume_range(m_master, &lo, &hi);
    ASSERT_EQ(lo, 0);
    ASSERT_EQ(hi, 65536);

    CMixer mixer;
    ASSERT_TRUE(mixer.IsOpen());
    const struct {
        DWORD ours;
        long raw;
    } cases[] = {{0, 0}, {65535, 65536}, {40000, 40001}, {32768, 32769}, {1, 1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(mixer.SetVolume(c.ours)) << c.ours;
        EXPECT_EQ(RawVolume(SND_MIXER_SCHN_FRONT_LEFT, c.raw), c.raw) << c.ours;
        EXPECT_EQ(RawVolume(SND_MIXER_SCHN_FRONT_RIGHT, c.raw), c.raw) << c.ours;  // all channels alike
        EXPECT_EQ(mixer.GetVolume(), static_cast<int>(c.ours)) << c.ours;
        EXPECT_EQ(CMixer().GetVolume(), static_cast<int>(c.ours)) << c.ours;
    }

    // A change made by another program is seen by the open object.
    SetRawVolume(16384);
    int seen = -1;
    for (int i = 0; i < 40 && (seen = mixer.GetVolume()) != 16384; ++i) QThread::msleep(50);
    EXPECT_EQ(seen, 16384);  // 16384 * 65535 / 65536, rounded

    // Out of range: refused, nothing written.
    for (DWORD bad : {DWORD(65536), DWORD(0xFFFFFFFF)}) {
        EXPECT_FALSE(mixer.SetVolume(bad)) << bad;
        EXPECT_EQ(RawVolume(SND_MIXER_SCHN_FRONT_LEFT, 16384), 16384) << bad;
    }
}

TEST_F(PulseMixer, MuteIsTheSwitchAndOnlyTheLowByteCounts) {
    CMixer mixer;
    ASSERT_TRUE(mixer.IsOpen());
    const struct {
        DWORD arg;
        int sw;
    } cases[] = {{1, 0}, {0, 1}, {0x101, 0}, {0x100, 1}, {0xFF, 0}, {0xFF00, 1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(mixer.SetMute(c.arg)) << c.arg;
        EXPECT_EQ(RawSwitch(SND_MIXER_SCHN_FRONT_LEFT, c.sw), c.sw) << c.arg;
        EXPECT_EQ(RawSwitch(SND_MIXER_SCHN_FRONT_RIGHT, c.sw), c.sw) << c.arg;
        EXPECT_EQ(mixer.GetMute(), c.sw ? FALSE : TRUE) << c.arg;
    }
}

// The main window's start and end: the user's volume and mute found at start come back at exit
// although the slider moved, and the screen saver is inhibited for the run and given back after it.
TEST_F(PulseMixer, StartAndEndGiveBackVolumeMuteAndScreenSaver) {
    ztest::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon could not be started";
    ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    ztest::StandInScreenSaver service(bus.address());
    ASSERT_TRUE(service.registered());

    {
        CMixer user;  // the user's state before the program runs
        ASSERT_TRUE(user.SetVolume(12345));
        ASSERT_TRUE(user.SetMute(1));
    }

    // Start.
    auto* mixer = new CMixer;
    const int savedVolume = mixer->GetVolume();
    const BOOL savedMute = mixer->GetMute();
    mixer->SetMute(0);
    SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    EXPECT_EQ(RawSwitch(SND_MIXER_SCHN_FRONT_LEFT, 1), 1);
    BOOL active = TRUE;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_FALSE(active);

    // Running: the slider is laid out, then moved.
    mixer->SetVolume(40000);
    mixer->SetVolume(50000);
    EXPECT_EQ(RawVolume(SND_MIXER_SCHN_FRONT_LEFT, 50001), 50001);

    // End.
    mixer->SetVolume(static_cast<DWORD>(savedVolume));
    mixer->SetMute(savedMute);
    delete mixer;
    SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);

    CMixer after;
    EXPECT_EQ(after.GetVolume(), 12345);
    EXPECT_TRUE(after.GetMute());
    ASSERT_TRUE(SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_TRUE(active);
    const auto calls = service.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "Inhibit");
    EXPECT_EQ(calls[1].method, "UnInhibit");
    EXPECT_EQ(calls[1].cookie, calls[0].cookie);
}

// No mixer at all: every call fails cleanly, nothing reaches the terminal, and a start-up save that
// found nothing makes the exit restore write nothing.
TEST(Mixer, NoMixerFailsCleanlyAndQuietly) {
    ztest::TempDir dir;
    ScopedEnv trace("ZELKOM_TRACE", nullptr);
    const char* const configs[] = {
        "",                                    // no default control at all
        "ctl.!default { type hw card 31 }\n",  // a card that is not there
    };
    for (const char* text : configs) {
        AlsaConfig alsa(dir.path() / "asound.conf", text);
        StderrCapture err(dir.path() / "stderr.txt");
        {
            CMixer mixer;
            EXPECT_FALSE(mixer.IsOpen());
            const int saved = mixer.GetVolume();
            EXPECT_EQ(saved, -1);
            EXPECT_FALSE(mixer.GetMute());
            EXPECT_FALSE(mixer.SetMute(0));
            EXPECT_FALSE(mixer.SetVolume(40000));
            EXPECT_FALSE(mixer.SetVolume(static_cast<DWORD>(saved)));
            EXPECT_LT(mixer.GetLastResult(), 0);
            EXPECT_FALSE(mixer.Open());
        }
        EXPECT_EQ(err.Finish(), "") << text;
    }
}

// The audio select buttons: what a press plans for each kind of play, how the focus steps, and Audio1
// on the real main window's live screen of a simulated recorder.
#include <gtest/gtest.h>

#include <set>

#include "app/AudioSelect.h"
#include "app/ConnectedWindow.h"
#include "app/ScreenControls.h"
#include "records/ModelFamily.h"

namespace {

// The screen mask defaults to 0xFFFF, which hides none of the low 16 channels, so a case passes
// its own mask only where the plan has to depend on what the screen shows.
AudioSelectInput AudioLive(bool newer, int family, DWORD recorder, DWORD screen = 0xFFFF) {
    AudioSelectInput in;
    in.source = AudioSelectSource::LiveOrRemote;
    in.newer = newer;
    in.family = family;
    in.recorderMask = recorder;
    in.screenMask = screen;
    return in;
}

// The cases read the byte by its high digit. With 1, the low digit is the channel mask, so 0x13
// gives mask 0x3, while 0x10 leaves no channel and gives fixed -1. With 2, the result is fixed 0
// whatever the low digit; 0x00 and 0x30 give -1.
AudioSelectInput AudioLocal(BYTE audioByte) {
    AudioSelectInput in;
    in.source = AudioSelectSource::LocalPlay;
    in.audioByte = audioByte;
    return in;
}

AudioSelectInput AudioFile(int model, DWORD audio, DWORD screen = 0xFFFF) {
    AudioSelectInput in;
    in.source = AudioSelectSource::FilePlayer;
    in.localModel = model;
    in.audioMask = audio;
    in.screenMask = screen;
    return in;
}

}  // namespace

// For live play the expected count is the highest set bit plus one, and the tries one more: 0x0101
// gives 9 and 10. File plans that act expect 16 and 17. The family 6 and model 6 rows intersect
// the two masks: 0x00FF with 0x0F0F leaves 0x000F, while 0x00F0 leaves nothing and the file plan
// does not act. An empty live mask still acts, with count 0.
TEST(AudioSelect, PlansByWhatPlays) {
    struct Case {
        const char* name;
        AudioSelectInput in;
        bool acts;
        int fixed;
        DWORD mask;
        int count, tries;
    } cases[] = {
        {"nothing plays", AudioSelectInput{}, false, -2, 0, 0, 0},
        {"live, older recorder", AudioLive(false, MF_K7000, 0xF), false, -2, 0, 0, 0},
        {"live, family 2", AudioLive(true, MF_P7000, 0xF), false, -2, 0, 0, 0},
        {"live, family 3", AudioLive(true, MF_P6000, 0xF), false, -2, 0, 0, 0},
        {"live, four channels", AudioLive(true, MF_K7000, 0x000F), true, -2, 0x000F, 4, 5},
        {"remote, channels 1 and 9", AudioLive(true, MF_S7000, 0x0101), true, -2, 0x0101, 9, 10},
        {"live, family 6 hears what the screen shows", AudioLive(true, MF_N2150, 0xFFFF, 0x0030), true, -2,
         0x0030, 6, 7},
        {"live, no channels", AudioLive(true, MF_K7000, 0), true, -2, 0, 0, 1},
        {"local, channels 1 and 2 carry audio", AudioLocal(0x13), true, -2, 0x3, 4, 5},
        {"local, 0x10 without channels", AudioLocal(0x10), true, -1, 0, 0, 0},
        {"local, focus channel's audio", AudioLocal(0x20), true, 0, 0, 0, 0},
        {"local, 0x2F", AudioLocal(0x2F), true, 0, 0, 0, 0},
        {"local, 0x30", AudioLocal(0x30), true, -1, 0, 0, 0},
        {"local, no audio", AudioLocal(0x00), true, -1, 0, 0, 0},
        {"file, model 2", AudioFile(2, 0xF), false, -2, 0, 0, 0},
        {"file, model 3", AudioFile(3, 0xF), false, -2, 0, 0, 0},
        {"file, model 9", AudioFile(9, 0xF), false, -2, 0, 0, 0},
        {"file, no audio met", AudioFile(1, 0), false, -2, 0, 0, 0},
        {"file, model 1", AudioFile(1, 0x0104), true, -2, 0x0104, 16, 17},
        {"file, model 6 hears what the screen shows", AudioFile(6, 0x00FF, 0x0F0F), true, -2, 0x000F, 16, 17},
        {"file, model 6 showing none of it", AudioFile(6, 0x00F0, 0x0F0F), false, -2, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const AudioSelectPlan p = PlanAudioSelect(k.in);
        EXPECT_EQ(p.acts, k.acts);
        // The remaining fields are not compared for a plan that does not act, so the -2 and zeros
        // in those rows are only filler.
        if (!k.acts) continue;
        EXPECT_EQ(p.fixed, k.fixed);
        // A fixed value of -1 or more is the whole answer; mask, count and tries are checked only
        // for -2, where the focus has to be stepped.
        if (k.fixed >= -1) continue;
        EXPECT_EQ(p.mask, k.mask);
        EXPECT_EQ(p.count, k.count);
        EXPECT_EQ(p.maxTries, k.tries);
    }
}

// Each try moves one channel on before asking whether it is shown, so the current channel is
// tested last: focus 2 of 4 tries 3, 0, 1, then 2. Focus 0 with only channel 3 shown needs three
// tries.
TEST(AudioSelect, StepsToTheNextShownChannel) {
    struct Case {
        int focus, count, tries;
        std::set<int> shown;
        int want;
    } cases[] = {
        {-1, 4, 5, {1, 3}, 1},                          // from none: channel 0 first
        {1, 4, 5, {1, 3}, 3},   {3, 4, 5, {1, 3}, 1},   // wraps at count
        {2, 4, 5, {2}, 2},                              // a full round comes back to the only one shown
        {2, 4, 5, {}, -1},                              // none shown
        {0, 0, 1, {0}, -1},                             // no channels
        {0, 16, 2, {3}, -1},                            // three steps needed, two allowed
        {0, 16, 3, {3}, 3},     {9, 9, 10, {0, 8}, 0},  // past the top starts again at 0
        {15, 16, 17, {15}, 15},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(StepAudioFocus(k.focus, k.count, k.tries, [&](int f) { return k.shown.count(f) > 0; }),
                  k.want)
            << k.focus << " of " << k.count;
    }
    // The single-channel variant wraps over 64 positions, so 63 steps to 0, and position 10 is
    // reached again only on the 64th step.
    EXPECT_EQ(StepSingleAudioFocus(63, [](int t) { return t == 0; }), 0);
    EXPECT_EQ(StepSingleAudioFocus(10, [](int t) { return t == 10; }), 10) << "64 steps round";
    EXPECT_EQ(StepSingleAudioFocus(-1, [](int) { return false; }), -1);
}

// Audio1 under a live screen of four channels moves the heard channel one on at each press, around;
// a family-3 recorder's screen keeps its focus.
TEST(AudioSelect, Audio1MovesTheLiveScreensFocus) {
    for (int family : {MF_K7000, MF_P6000}) {
        SCOPED_TRACE(family);
        apptest::ConnectedWindow w(family, 4);
        ASSERT_TRUE(w.Connect(true));
        w.Click(IDC_TOP_MULTI);
        ASSERT_EQ(w.dlg.Screens().m_nScreenMode, 0);
        const int screen = 1;
        IMultiScreen* s = w.dlg.App().Live().MultiScreen(screen);
        ASSERT_NE(s, nullptr);
        // The focus is read only after the screen has its source and the connection is tied to it;
        // an earlier reading could change without a press.
        ASSERT_TRUE(ztest::PumpUntil([&] { return s->Source() == 1 && w.c->m_nScreenIdx == screen; }, 20000));
        const UINT audio = IDC_PANEL_AUDIO_FIRST + static_cast<UINT>(screen - 1);
        int focus = s->FocusChannel();
        // Five presses over four channels pass the wrap from 3 to 0 whatever the starting focus.
        for (int press = 0; press < 5; ++press) {
            w.Click(audio);
            const int want = family == MF_P6000 ? focus : (focus < 0 || focus >= 3) ? 0 : focus + 1;
            EXPECT_EQ(s->FocusChannel(), want) << "press " << press;
            // The next expectation starts from the real focus, so one wrong step does not fail the
            // later presses too.
            focus = s->FocusChannel();
        }
    }
}

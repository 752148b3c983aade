// The music loops: synthesised from resources/Music, looping without a gap, never cut off for a
// sound effect, switched by scene and set to the music volume.
#include <gtest/gtest.h>

#include <memory>

#include "AudioTestUtil.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/MusicPlayer.h"

using namespace platform;

namespace {

// A mono clip with every sample at the same level. The mixed output at any frame is then simply
// the sum of the levels still playing, which can be worked out by hand.
std::shared_ptr<const AudioClip> Constant(int frames, float value) {
    auto c = std::make_shared<AudioClip>();
    c->channels = 1;
    c->samples.assign(static_cast<size_t>(frames), value);
    return c;
}

std::string MusicFolder() { return std::string(SPINSHOT_RESOURCE_DIR) + "/Music"; }

TEST(Music, MenuAndBattleLoopsAreSynthesisedAndSoundThroughout) {
    MusicPlayer music;
    std::vector<std::string> errors;
    EXPECT_EQ(music.LoadFolder(MusicFolder(), errors), 2);
    // The message is evaluated only if the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (const char* name : {"Menu", "Battle"}) {
        auto clip = music.Tracks().Get(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->DurationSeconds(), 10.0) << name;
        const double len = clip->DurationSeconds();
        // Measures one second out of every two: 0 to 1, 2 to 3 and so on. The condition keeps each
        // window inside the clip, so a 12.5 s clip would be measured last from 10 to 11 s.
        for (double t = 0; t + 1 < len; t += 2)
            EXPECT_GT(testutil::RmsBetween(*clip, t, t + 1), 0.01)
                << name << " falls silent at " << t << " s";
    }
}

TEST(Music, ALoopingVoiceWrapsToItsStartAndAOneShotEnds) {
    Mixer m(4);
    VoiceHandle loop = m.PlayLooping(Constant(100, 0.25f));
    VoiceHandle once = m.Play(Constant(100, 0.125f));
    // Two interleaved channels, so frame n starts at index 2n. Frame 50 carries both voices, 0.25
    // + 0.125 = 0.375, while at frame 150 the loop is in its second pass and sounds alone.
    std::vector<float> out(2 * 250);
    m.MixInto(out.data(), 250);
    EXPECT_NEAR(out[2 * 50], 0.375f, 1e-4);
    EXPECT_NEAR(out[2 * 150], 0.25f, 1e-4) << "the loop goes on past its end, the one-shot does not";
    EXPECT_NEAR(out[2 * 249], 0.25f, 1e-4);
    EXPECT_TRUE(m.IsPlaying(loop));
    EXPECT_FALSE(m.IsPlaying(once));
    // The new volume applies from the very next frame mixed, 0.25 * 0.5 = 0.125. The mix also
    // replaces what the buffer held before.
    m.SetVolume(loop, 0.5f);
    m.MixInto(out.data(), 10);
    EXPECT_NEAR(out[0], 0.125f, 1e-4);
}

TEST(Music, ABusyMixerCutsOffOldSoundEffectsButNotTheMusic) {
    // With two voices and one taken by the loop, the second and third effects find the mixer full.
    // The loop is the oldest voice, so simply dropping the oldest would stop it. Nothing is mixed,
    // so no voice ends by itself.
    Mixer m(2);
    VoiceHandle music = m.PlayLooping(Constant(1000, 0.1f));
    m.Play(Constant(1000, 0.1f));
    m.Play(Constant(1000, 0.1f));
    m.Play(Constant(1000, 0.1f));
    EXPECT_TRUE(m.IsPlaying(music));
}

TEST(Music, EachSceneHasItsTrackAndAChangeOfTrackStartsTheNewLoop) {
    EXPECT_EQ(MusicPlayer::TrackForScene("Lobby"), "Menu");
    for (const char* s : {"Fight2Local", "Fight4Local", "Fight2AI", "FightTraining", "Fight"})
        EXPECT_EQ(MusicPlayer::TrackForScene(s), "Battle") << s;
    EXPECT_EQ(MusicPlayer::TrackForScene("EngineDemo"), "");

    MusicPlayer music;
    std::vector<std::string> errors;
    music.LoadFolder(MusicFolder(), errors);
    AudioDevice dev;  // never opened: mixed by hand, silent
    music.Update(dev, "Menu", 0.5f);
    EXPECT_EQ(dev.ActiveVoices(), 1);
    music.Update(dev, "Battle", 0.5f);
    EXPECT_EQ(music.Current(), "Battle");
    EXPECT_EQ(dev.ActiveVoices(), 1) << "the menu's loop stops when the battle's starts";
    // The track stays the same and only its volume changes, and the output must then be exactly
    // zero.
    music.Update(dev, "Battle", 0.0f);
    std::vector<float> out(2 * 64);
    dev.MixInto(out.data(), 64);
    for (float v : out) EXPECT_EQ(v, 0.0f) << "music volume 0 is silence";
    music.Update(dev, "", 0.5f);
    EXPECT_EQ(dev.ActiveVoices(), 0);
}

// A window queues its music and makes it after its first frame: the scene's track is made
// first, starts once it is made, and sounds as the track made at once does.
TEST(Music, AQueuedTrackIsMadeFirstWhenAskedForAndStartsWhenMade) {
    MusicPlayer music;
    std::vector<std::string> errors;
    EXPECT_EQ(music.QueueFolder(MusicFolder(), errors), 2);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(music.Tracks().Ready("Battle"));
    AudioDevice dev;
    music.Update(dev, "Battle", 0.5f);
    EXPECT_EQ(dev.ActiveVoices(), 0) << "nothing plays before the track is made";
    EXPECT_FALSE(music.Tracks().Ready("Battle")) << "asking to play it does not make it";
    ASSERT_TRUE(music.SynthesizeNext(true));
    EXPECT_TRUE(music.Tracks().Ready("Battle")) << "the track asked for is made first";
    EXPECT_FALSE(music.Tracks().Ready("Menu"));
    // Menu is still queued at this point, but with true only the wanted track counts, so there is
    // nothing to make. The call without an argument below then makes Menu.
    EXPECT_FALSE(music.SynthesizeNext(true)) << "only the track asked for";
    music.Update(dev, "Battle", 0.5f);
    EXPECT_EQ(dev.ActiveVoices(), 1);
    EXPECT_TRUE(music.SynthesizeNext());
    EXPECT_FALSE(music.SynthesizeNext());

    // The samples are compared exactly, so synthesis has to give the same result whether a track
    // is queued or made at once.
    MusicPlayer atOnce;
    atOnce.LoadFolder(MusicFolder(), errors);
    for (const char* name : {"Menu", "Battle"})
        EXPECT_EQ(music.Tracks().Get(name)->samples, atOnce.Tracks().Get(name)->samples) << name;
}

}  // namespace

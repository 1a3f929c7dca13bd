// A Flash frame's loading sequence against a scripted player: which player gets registered,
// what is tried again, when the frame gives up, and the sizes it ends with.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "dialogs/flash_movie.h"

using namespace velmora::dialogs;

namespace {

// Answers from scripts and a log of what was asked, one word per call.
struct ScriptedSystem final : FlashSystem {
    // Returned by the two version queries; in the cases below, a larger shipped value has the
    // shipped player registered before any creation.
    std::uint32_t installed = 0, shipped = 0;
    bool registers = true;
    std::deque<PlayerCreation> creations;   // the last one repeats
    std::deque<int> percents;               // the last one repeats
    std::vector<std::string> log;

    std::uint32_t HighestInstalledVersion() override { return installed; }
    // Fails the test unless the loader reads the version of the very file named first in
    // FlashFrameSettings.
    std::uint32_t FileVersion(const std::string& path) override {
        EXPECT_EQ(path, "C:\\Support\\flash.ocx");
        return shipped;
    }
    bool RegisterShipped(const std::string&) override {
        log.push_back("register");
        return registers;
    }
    // Logs create, unregistered or failed, which are the words the expected sequences are written
    // in.
    PlayerCreation CreatePlayer() override {
        const PlayerCreation c = next(creations);
        log.push_back(c == PlayerCreation::Created ? "create" : c == PlayerCreation::NotRegistered ? "unregistered" : "failed");
        return c;
    }
    void DestroyPlayer() override { log.push_back("destroy"); }
    void SetMovie(const std::string& path) override { log.push_back("movie " + path); }
    // In the cases below, 100 lets the movie play, while 50 has the player destroyed and the
    // shipped one registered and tried once more.
    int PercentLoaded() override {
        const int p = next(percents);
        log.push_back(std::to_string(p) + "%");
        return p;
    }
    void SetLoop(bool loop) override { log.push_back(loop ? "loop" : "once"); }

    // The front entry is dropped only while another follows, so the final entry answers every
    // later call; each script therefore needs at least one entry.
    template <class T>
    static T next(std::deque<T>& script) {
        const T value = script.front();
        if (script.size() > 1) script.pop_front();
        return value;
    }
};

// The first bytes of a stored 550 x 400 pixel movie.
const std::vector<std::uint8_t> kHeader = {'F', 'W', 'S', 10, 0x40, 0, 0, 0, 0x78, 0x00, 0x05, 0x5f, 0x00, 0x00, 0x0f, 0xa0, 0x00};

// Puts a comma and a blank between words; an empty log gives an empty string.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

} // namespace

// Each case scripts the versions, the registration and the creation and load answers, then checks
// both whether the movie plays and the exact calls in order. In the last case every load stops at
// 50: the installed player is created and destroyed, the shipped one is registered and created,
// and after a second 50 it is destroyed as well.
TEST(FlashMovie, WhichPlayerIsRegisteredAndWhatIsTriedAgain) {
    using P = PlayerCreation;
    struct Case {
        const char* what;
        std::uint32_t installed, shipped;
        bool autoRegister, registers;
        std::deque<P> creations;
        std::deque<int> percents;
        bool playing;
        const char* calls;
    };
    const Case cases[] = {
        {"a newer installed player plays, the shipped one stays unregistered", 0x000A0000, 0x00090000, true, true,
         {P::Created}, {100}, true, "create, movie m.swf, 100%, once"},
        {"a newer shipped player is registered before creating", 0x00090000, 0x000A0000, true, true, {P::Created}, {100},
         true, "register, create, movie m.swf, 100%, once"},
        {"no player installed at all: registered when the class is missing", 0, 0, true, true,
         {P::NotRegistered, P::Created}, {100}, true, "unregistered, register, create, movie m.swf, 100%, once"},
        {"registration off: nothing to play", 0, 0x000A0000, false, true, {P::NotRegistered}, {100}, false,
         "unregistered"},
        {"a registration that fails is not followed by a second creation", 0, 0, true, false, {P::NotRegistered}, {100},
         false, "unregistered, register"},
        {"a creation that fails otherwise is not retried", 0x000A0000, 0, true, true, {P::Failed}, {100}, false, "failed"},
        {"a partly loaded movie gets the shipped player once", 0x000A0000, 0x00090000, true, true, {P::Created},
         {50, 100}, true, "create, movie m.swf, 50%, destroy, register, create, movie m.swf, 100%, once"},
        {"still partly loaded: the player goes", 0x000A0000, 0x00090000, true, true, {P::Created}, {50}, false,
         "create, movie m.swf, 50%, destroy, register, create, movie m.swf, 50%, destroy"},
    };
    for (const Case& c : cases) {
        ScriptedSystem system;
        system.installed = c.installed;
        system.shipped = c.shipped;
        system.registers = c.registers;
        system.creations = c.creations;
        system.percents = c.percents;
        // Sizing is off here; the size test fills the second and fourth fields from autoSize and
        // autoScale, and the third turns automatic registration on or off.
        const FlashFrameSettings settings{"C:\\Support\\flash.ocx", false, c.autoRegister, true};
        // The last argument reaches SetLoop: false ends every playing sequence with once, and true
        // in the size test ends it with loop.
        const FlashLoadResult result = LoadFlashMovie(system, settings, "m.swf", kHeader, false);
        EXPECT_EQ(result.playing, c.playing) << c.what;
        EXPECT_EQ(joined(system.log), c.calls) << c.what;
    }
}

// With automatic sizing the frame takes the movie's 550 x 400. Without scaling the player is 548 x
// 398, two pixels less each way, while with scaling it is left unset to fill the frame. A header
// that is not a movie's sets neither size.
TEST(FlashMovie, SizesFromTheMovieHeader) {
    struct Case {
        bool autoSize, autoScale;
        std::vector<std::uint8_t> header;
        int frameWidth, frameHeight, playerWidth, playerHeight;   // 0: unchanged / fills the frame
    };
    const Case cases[] = {
        {true, true, kHeader, 550, 400, 0, 0},
        {false, false, kHeader, 0, 0, 548, 398},
        {true, false, kHeader, 550, 400, 548, 398},
        {true, false, {'G', 'I', 'F'}, 0, 0, 0, 0},   // no header: nothing resized
    };
    for (const Case& c : cases) {
        ScriptedSystem system;
        system.creations = {PlayerCreation::Created};
        system.percents = {100};
        const FlashFrameSettings settings{"C:\\Support\\flash.ocx", c.autoSize, true, c.autoScale};
        const FlashLoadResult result = LoadFlashMovie(system, settings, "m.swf", c.header, true);
        ASSERT_TRUE(result.playing);
        // An absent size reads as 0, which the table uses for unchanged or filling the frame.
        EXPECT_EQ(result.frameSize ? result.frameSize->width : 0, c.frameWidth);
        EXPECT_EQ(result.frameSize ? result.frameSize->height : 0, c.frameHeight);
        EXPECT_EQ(result.playerSize ? result.playerSize->width : 0, c.playerWidth);
        EXPECT_EQ(result.playerSize ? result.playerSize->height : 0, c.playerHeight);
        EXPECT_EQ(system.log.back(), "loop");
    }
}

#include "playback/ButtonRules.h"
#include "playback/MpvFollower.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace framequill {
namespace {

// Orders in which the user's moves and mpv's ends of seeks arrive: mpv is sent one seek at a time, on to
// the latest picture shown, and rests once it reached that picture.
TEST(MpvFollower, MpvGoesToTheLatestPictureShownOneSeekAtATime) {
    // "s5": picture 5 shown; "e": a seek ended. Each answer: "send N", "reached N" or "-".
    const struct {
        const char* what;
        std::vector<std::string> events;
        std::vector<std::string> answers;
    } cases[] = {
        {"one move", {"s5", "e"}, {"send 5", "reached 5"}},
        {"moves while a seek runs: only the latest follows",
         {"s5", "s6", "s7", "e", "e"},
         {"send 5", "-", "-", "send 7", "reached 7"}},
        {"back to the picture mpv is going to", {"s5", "s6", "s5", "e"}, {"send 5", "-", "-", "reached 5"}},
        {"a move after mpv rests", {"s5", "e", "s9", "e"}, {"send 5", "reached 5", "send 9", "reached 9"}},
        {"an end with no seek of its own", {"e", "s2", "e", "e"}, {"-", "send 2", "reached 2", "-"}},
    };
    for (const auto& c : cases) {
        MpvFollower follower;
        std::vector<std::string> answers;
        for (const std::string& event : c.events) {
            std::optional<std::size_t> sent, reached;
            if (event == "e") {
                const auto after = follower.SeekEnded();
                sent = after.sendTo;
                reached = after.reached;
            } else {
                sent = follower.Shown(std::stoul(event.substr(1)));
            }
            answers.push_back(sent      ? "send " + std::to_string(*sent)
                              : reached ? "reached " + std::to_string(*reached)
                                        : "-");
            if (sent) {
                EXPECT_EQ(follower.Heading(), sent) << c.what;
            }
            if (reached) {
                EXPECT_FALSE(follower.Heading()) << c.what;
            }
        }
        EXPECT_EQ(answers, c.answers) << c.what;
    }
}

// The bar as the user sees it after each thing that happens: P play, A pause, S stop, N next, R prev,
// T step, B back.
TEST(ButtonRules, TheBarOffersWhatCanBeDoneNext) {
    const auto shown = [](const std::map<MPBtnType, bool>& bar) {
        std::string enabled;
        const std::pair<MPBtnType, char> letters[] = {{MPBtnType::btPlay, 'P'}, {MPBtnType::btPause, 'A'},
                                                      {MPBtnType::btStop, 'S'}, {MPBtnType::btNext, 'N'},
                                                      {MPBtnType::btPrev, 'R'}, {MPBtnType::btStep, 'T'},
                                                      {MPBtnType::btBack, 'B'}};
        for (const auto& [button, letter] : letters)
            enabled += bar.at(button) ? letter : '-';
        return enabled;
    };
    std::map<MPBtnType, bool> bar;
    const auto apply = [&bar](const ButtonStates& states) {
        for (const auto& [button, enabled] : states)
            bar[button] = enabled;
    };
    apply(ButtonsAfterClose());
    EXPECT_EQ(shown(bar), "-------");
    apply(ButtonsAfterOpen(true));
    EXPECT_EQ(shown(bar), "P--NRTB");
    apply(ButtonsAfter(MPBtnType::btPlay));
    EXPECT_EQ(shown(bar), "-ASNRTB");
    apply(ButtonsAfter(MPBtnType::btPause));
    EXPECT_EQ(shown(bar), "PASNRTB") << "paused: Play, or Pause again, resumes";
    apply(ButtonsAfter(MPBtnType::btStop));
    EXPECT_EQ(shown(bar), "P--NRTB");
    apply(ButtonsAfter(MPBtnType::btPlay));
    apply(ButtonsAfter(MPBtnType::btStep));
    EXPECT_EQ(shown(bar), "P--NRTB") << "a step leaves the video still";
    apply(ButtonsAfterOpen(false));
    EXPECT_EQ(shown(bar), "P--NR--") << "a medium without pictures has none to step";
}

} // namespace
} // namespace framequill

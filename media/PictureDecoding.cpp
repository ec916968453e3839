/*
 * Places decoded times on the grid of picture times, and lowers a background thread's priority.
 */
#include "media/PictureDecoding.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace framequill {

std::optional<std::size_t> ShownPictureAt(std::span<const double> seconds, double time) {
    if (seconds.empty())
        return std::nullopt;
    std::size_t nearest =
        static_cast<std::size_t>(std::lower_bound(seconds.begin(), seconds.end(), time) - seconds.begin());
    // lower_bound finds the first time not before; the earlier neighbour wins only when strictly
    // nearer. With times {0, 0.04, 0.08} and time 0.05, 0.08 is found and 0.04 is nearer. The gap
    // is 0.04, and 0.01 lies within 0.02, so the result is 1.
    if (nearest == seconds.size() || (nearest > 0 && time - seconds[nearest - 1] < seconds[nearest] - time))
        --nearest;
    double spacing = 1;
    if (nearest > 0)
        spacing = seconds[nearest] - seconds[nearest - 1];
    if (nearest + 1 < seconds.size())
        spacing = std::min(spacing, seconds[nearest + 1] - seconds[nearest]);
    // The tolerance is at least 1 ms; a lone picture gets half a second.
    if (std::abs(time - seconds[nearest]) > std::max(0.001, spacing / 2))
        return std::nullopt;
    return nearest;
}

void YieldToEverythingElse() {
    const sched_param parameters{};
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

} // namespace framequill

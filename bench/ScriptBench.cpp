// Script load and save against a raw read and write of the same bytes, measured in the same run.
// Goals: load+normalise within 3x of the raw read, save within 2x of the raw write; a SubRip file of
// 100,000 cues read into lines and written back with one line re-timed, against a raw read and write.
#include "script/ScriptFile.h"
#include "script/TimedFile.h"
#include "script/TimingChecks.h"
#include "script/TimingFix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::temp_directory_path() / "framequill-bench";
const fs::path kInput = kFolder / "script.txt";
const fs::path kOutput = kFolder / "saved.sub";
const fs::path kSubRip = kFolder / "cues.srt";
const fs::path kSubRipOutput = kFolder / "saved.srt";

// A million lines of about 40 bytes, terminators mixed, a third of them untimed.
void MakeInput() {
    fs::create_directories(kFolder);
    std::string text;
    const char* terminators[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 1000000; ++i) {
        if (i % 3 != 0) {
            text += '{';
            text += std::to_string(i * 3);
            text += "}{";
            text += std::to_string(i * 3 + 2);
            text += '}';
        }
        text += "Subtitle line number ";
        text += std::to_string(i);
        text += " says hi";
        text += terminators[i % 3];
    }
    std::ofstream(kInput, std::ios::binary) << text;

    std::string cues;
    char times[64];
    for (int i = 0; i < 100000; ++i) {
        const int start = i * 3000 + 17, end = start + 2000;
        std::snprintf(times, sizeof times, "%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d\r\n", start / 3600000,
                      start / 60000 % 60, start / 1000 % 60, start % 1000, end / 3600000, end / 60000 % 60,
                      end / 1000 % 60, end % 1000);
        cues += std::to_string(i + 1) + "\r\n" + times + "Subtitle number " + std::to_string(i) +
                "\r\nand its second row\r\n\r\n";
    }
    std::ofstream(kSubRip, std::ios::binary) << cues;
}

std::string ReadBytes(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::string bytes(fs::file_size(path), '\0');
    std::size_t filled = 0;
    for (ssize_t got;
         filled < bytes.size() && (got = ::read(fd, bytes.data() + filled, bytes.size() - filled)) > 0;)
        filled += static_cast<std::size_t>(got);
    ::close(fd);
    return bytes;
}

// The bytes written and flushed to disk, as plainly as the system allows: the baseline of a save.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::fsync(fd);
    ::close(fd);
}

// Frame n of a 25 fps video at n * 40 ms.
std::int32_t FrameAt25(std::int64_t milliseconds) {
    return static_cast<std::int32_t>((milliseconds + 39) / 40);
}
framequill::PictureSpan SpanAt25(std::int32_t frame) {
    return {frame > 0 ? std::optional(0.04 * (frame - 1)) : std::nullopt, 0.04 * frame};
}

void RawReadSubRip(benchmark::State& state) {
    for (auto _ : state) {
        const std::string bytes = ReadBytes(kSubRip);
        benchmark::DoNotOptimize(std::count(bytes.begin(), bytes.end(), '\n'));
    }
}

void ReadSubRip(benchmark::State& state) {
    for (auto _ : state) {
        const std::string bytes = framequill::LoadScriptBytes(kSubRip);
        const framequill::TimedFile file =
            framequill::ReadTimedFile(bytes, *framequill::TimedFormatOf(bytes, kSubRip.string()));
        benchmark::DoNotOptimize(framequill::TimedLines(file, FrameAt25).data());
    }
}

void RawWriteSubRip(benchmark::State& state) {
    const std::string bytes = ReadBytes(kSubRip);
    for (auto _ : state)
        WriteBytes(kSubRipOutput, bytes);
}

void WriteSubRipBack(benchmark::State& state) {
    const framequill::TimedFile file =
        framequill::ReadTimedFile(ReadBytes(kSubRip), framequill::TimedFormat::SubRip);
    const framequill::Script made = framequill::TimedLines(file, FrameAt25);
    framequill::Script lines = made;
    lines[50000] = "{1}" + lines[50000].substr(lines[50000].find('}') + 1);
    for (auto _ : state)
        framequill::SaveFileSafely(kSubRipOutput, framequill::RetimedFile(file, made, lines, SpanAt25));
}

void RawReadAndFindLineEnds(benchmark::State& state) {
    for (auto _ : state) {
        const std::string bytes = ReadBytes(kInput);
        std::size_t lines = 0;
        for (const char* at = bytes.data();
             (at = static_cast<const char*>(std::memchr(at, '\n', bytes.data() + bytes.size() - at))) !=
             nullptr;
             ++at)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
}

void LoadAndNormalise(benchmark::State& state) {
    for (auto _ : state) {
        framequill::Script lines = framequill::LoadScriptFile(kInput);
        framequill::NormaliseScript(lines);
        benchmark::DoNotOptimize(lines.data());
    }
}

void RawWrite(benchmark::State& state) {
    framequill::Script lines = framequill::LoadScriptFile(kInput);
    framequill::NormaliseScript(lines);
    const std::string bytes = framequill::JoinScriptText(lines);
    for (auto _ : state)
        WriteBytes(kOutput, bytes);
}

void Save(benchmark::State& state) {
    framequill::Script lines = framequill::LoadScriptFile(kInput);
    framequill::NormaliseScript(lines);
    for (auto _ : state)
        framequill::SaveScriptFile(kOutput, lines);
}

// A timed line of two rows, built by appending (GCC 12 warns, wrongly, of an overlap in the chain of +).
std::string TimedLine(int start, int end, int number) {
    std::string line = "{";
    line.append(std::to_string(start)).append("}{").append(std::to_string(end)).append("}Line ");
    line.append(std::to_string(number)).append(" of the film|and its second row");
    return line;
}

// The timing checks of a 10,000-line script at 23.976 pictures a second, every line timed, a third of
// them with a problem; they run after every change, so they must never slow the timing loop.
void CheckTenThousandLines(benchmark::State& state) {
    framequill::Script lines;
    for (int i = 0; i < 10000; ++i)
        lines.push_back(TimedLine(i * 60, i * 60 + (i % 3 ? 50 : 10), i));
    const double rate = 24000.0 / 1001;
    const framequill::PictureAtFrame at = [rate](std::int32_t frame) {
        return framequill::PictureAt{static_cast<std::size_t>(frame), frame / rate};
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(framequill::CheckTiming(lines, framequill::RuleSets()[0], at));
}

// Fix Timing over the same lines, with a cut every 48 pictures near their starts and ends: against one
// run of the timing checks.
void FixTenThousandLines(benchmark::State& state) {
    framequill::Script lines;
    for (int i = 0; i < 10000; ++i)
        lines.push_back(TimedLine(i * 60 + i % 11, i * 60 + (i % 3 ? 50 : 10), i));
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut < 610000; cut += 48)
        cuts.push_back(cut);
    const double rate = 24000.0 / 1001;
    const framequill::PictureAtFrame at = [rate](std::int32_t frame) {
        return framequill::PictureAt{static_cast<std::size_t>(frame), frame / rate};
    };
    const framequill::FrameOfPicture frameOf = [](std::size_t place) {
        return static_cast<std::int32_t>(place);
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(framequill::FixTiming(lines, 0, lines.size(), framequill::RuleSets()[0],
                                                       cuts, rate, at, frameOf, std::nullopt));
}

BENCHMARK(RawReadAndFindLineEnds)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LoadAndNormalise)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RawWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Save)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(CheckTenThousandLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(FixTenThousandLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(RawReadSubRip)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ReadSubRip)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(RawWriteSubRip)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(WriteSubRipBack)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps each benchmark's time so that the ratios can be printed once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            milliseconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void PrintRatios() const {
        std::printf("\nload+normalise / raw read: %.2fx (goal: at most 3x)\n",
                    milliseconds_.at("LoadAndNormalise/min_time:2.000") /
                        milliseconds_.at("RawReadAndFindLineEnds/min_time:2.000"));
        std::printf("save / raw write:          %.2fx (goal: at most 2x)\n",
                    milliseconds_.at("Save/min_time:2.000") / milliseconds_.at("RawWrite/min_time:2.000"));
        std::printf("timing checks of 10,000 lines: %.1f ms (goal: at most 20 ms)\n",
                    milliseconds_.at("CheckTenThousandLines/min_time:1.000"));
        std::printf("Fix Timing of the same lines with cuts: %.1f ms, %.2fx the checks\n",
                    milliseconds_.at("FixTenThousandLines/min_time:1.000"),
                    milliseconds_.at("FixTenThousandLines/min_time:1.000") /
                        milliseconds_.at("CheckTenThousandLines/min_time:1.000"));
        // Against the MicroDVD file byte for byte: a timed file of a size opens in about the time a
        // frame-numbered one of that size does.
        const double perByte =
            (milliseconds_.at("ReadSubRip/min_time:1.000") / static_cast<double>(fs::file_size(kSubRip))) /
            (milliseconds_.at("LoadAndNormalise/min_time:2.000") /
             static_cast<double>(fs::file_size(kInput)));
        std::printf(
            "SubRip of 100,000 cues: read into lines / raw read %.2fx, a byte of it / a byte of MicroDVD "
            "loaded %.2fx (goal: about 1x); written back with a line re-timed / raw write %.2fx\n",
            milliseconds_.at("ReadSubRip/min_time:1.000") / milliseconds_.at("RawReadSubRip/min_time:1.000"),
            perByte,
            milliseconds_.at("WriteSubRipBack/min_time:1.000") /
                milliseconds_.at("RawWriteSubRip/min_time:1.000"));
    }

private:
    std::map<std::string, double> milliseconds_;
};

} // namespace

int main(int argc, char** argv) {
    MakeInput();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    fs::remove_all(kFolder);
}

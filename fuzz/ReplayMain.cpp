// Replays a fuzz target's corpus without libFuzzer: every file of the folders
// and files named on the command line is handed to LLVMFuzzerTestOneInput once,
// in name order. Built with AddressSanitizer and UndefinedBehaviorSanitizer, so
// an input that once made the target fail fails the test again.
//
//   fuzz_<target>_replay [-cpu_limit=<seconds>] <folder or file>...
//
// Each input may use at most cpu_limit seconds of the process's CPU time
// (default 1, the campaigns' time-out per input): past it the replay names the
// input, prints where it was and ends with exit code 70, so an input that stalls
// a target fails the test run instead of passing slowly.
#include <sanitizer/common_interface_defs.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

constexpr int kExitCpuLimit = 70;
const char* currentInput = "";
int cpuLimitSeconds = 1;

void OnCpuLimit(int) {
    // The process ends here: what is printed need not be async-signal-safe.
    std::fprintf(stderr, "\nCPU LIMIT: input %s used more than %d s of CPU time\n", currentInput, cpuLimitSeconds);
    __sanitizer_print_stack_trace();
    std::fflush(stderr);
    ::_exit(kExitCpuLimit);
}

// The process's CPU time (user and system, all threads) from now on is bounded
// by the limit; 0 disarms.
void ArmCpuLimit(int seconds) {
    itimerval timer{};
    timer.it_value.tv_sec = seconds;
    ::setitimer(ITIMER_PROF, &timer, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    for (auto it = args.begin() + 1; it != args.end();) {
        if (std::strncmp(*it, "-cpu_limit=", 11) == 0) {
            cpuLimitSeconds = std::max(1, std::atoi(*it + 11));
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    int count = int(args.size());
    char** list = args.data();
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&count, &list);
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < count; ++i) {
        const std::filesystem::path arg(list[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files\n");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnCpuLimit;
    ::sigaction(SIGPROF, &action, nullptr);
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A copy of exactly the input's size, so that a read past its end is caught.
        std::vector<uint8_t> input(bytes.begin(), bytes.end());
        currentInput = file.c_str();
        ArmCpuLimit(cpuLimitSeconds);
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ArmCpuLimit(0);
    }
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}

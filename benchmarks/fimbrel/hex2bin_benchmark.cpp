// fimbrel-pack hex2bin against objcopy on a large Intel HEX file: 4 MiB of random bytes
// converted to Intel HEX by objcopy, then back to binary by both tools, each as a process.
// Both outputs must be byte-identical.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// 4 × 1024 × 1024 = 4,194,304 bytes of random data.
constexpr std::size_t kDataBytes = 4 * 1024 * 1024;

struct Files {
    std::string folder;
    std::string hex;
    Files() {
        folder = (std::filesystem::temp_directory_path() / "fimbrel-hex-XXXXXX").string();
        // mkdtemp writes the created name into folder's own buffer. Without the folder no
        // benchmark can run, so setup aborts.
        if (!::mkdtemp(folder.data())) std::abort();
        const std::string bin = folder + "/random.bin";
        std::vector<char> data(kDataBytes);
        // A fixed seed gives the same bytes, and so the same HEX file, on every run.
        std::mt19937 random(20240601);
        for (auto& b : data) b = static_cast<char>(random());
        std::ofstream(bin, std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
        hex = folder + "/random.hex";
        const std::string command = "objcopy -I binary -O ihex " + bin + " " + hex;
        // objcopy makes the Intel HEX input from the binary; that binary is later the reference
        // both outputs are compared with.
        if (std::system(command.c_str()) != 0) std::abort();
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

// Built on the first call, inside the first benchmark before its loop, so the files are made once
// and untimed.
Files& files() {
    static Files f;
    return f;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Times each std::system call with steady_clock as manual time. Bytes processed count the HEX
// input size once per iteration. identical is 1 only when the last output equals random.bin byte
// for byte.
void runCommand(benchmark::State& state, const std::string& command, const std::string& out) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (status != 0) state.SkipWithError(("failed: " + command).c_str());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(files().hex)));
    state.counters["identical"] = readAll(out) == readAll(files().folder + "/random.bin") ? 1 : 0;
}

void BM_FimbrelPackHex2Bin(benchmark::State& state) {
    const std::string out = files().folder + "/fimbrel.bin";
    // Goes through the shell, which discards fimbrel-pack's standard output.
    runCommand(state,
               std::string(FIMBREL_PACK_PATH) + " hex2bin " + files().hex + " " + out + " > /dev/null",
               out);
}

void BM_ObjcopyIhexToBinary(benchmark::State& state) {
    const std::string out = files().folder + "/objcopy.bin";
    runCommand(state, "objcopy -I ihex -O binary " + files().hex + " " + out, out);
}

BENCHMARK(BM_FimbrelPackHex2Bin)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjcopyIhexToBinary)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

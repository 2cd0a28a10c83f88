// The path-safety gate against the system's own path resolution, on the same paths in one run.
//
//   build/bench/bench_safety                      times realpath(), the canonical path and the gate
//   bench/safety_syscalls.sh build/bench/bench_safety   counts their system calls with strace
//
// The "/Fixed" variants run a fixed number of iterations so that strace counts can be compared.

#include "Core/SettingsKeys.h"
#include "Core/SettingsStore.h"
#include "Safety/PathSafetyValidator.h"
#include "Safety/ProtectedPathRegistry.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace nerul;

namespace {

constexpr int kFixedIterations = 10000;

// A home folder with a cache item six levels down, in a fresh temporary folder.
struct Tree {
    std::string root;
    std::string home;
    std::string existing;
    std::string missing;

    Tree() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "nerul-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        root = std::filesystem::canonical(tmpl).string();
        home = root + "/home";
        const std::string folder = home + "/Library/Caches/com.example.app/data";
        std::filesystem::create_directories(folder);
        existing = folder + "/cache.bin";
        std::ofstream(existing) << "x";
        missing = folder + "/gone/cache.bin";
    }
    ~Tree() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

const Tree& tree() {
    static const Tree t;
    return t;
}

std::shared_ptr<SettingsStore> settingsWith(const std::string& listJson) {
    auto s = std::make_shared<SettingsStore>();
    if (!listJson.empty())
        Settings::userProtectedPaths.storeValue(*s, SettingsStore::dataForm({listJson.begin(), listJson.end()}));
    return s;
}

const std::string& pathFor(const benchmark::State& state) {
    return state.range(0) == 0 ? tree().existing : tree().missing;
}

void BM_Realpath(benchmark::State& state) {
    const std::string& p = pathFor(state);
    char buf[PATH_MAX];
    for (auto _ : state)
        benchmark::DoNotOptimize(::realpath(p.c_str(), buf));
}

void BM_CanonicalPath(benchmark::State& state) {
    const std::string& p = pathFor(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(PathSafetyValidator::canonicalPath(p));
}

void BM_Evaluate(benchmark::State& state) {
    const PathSafetyValidator v(tree().home, SafetyScope::clean, settingsWith(""));
    const std::string& p = pathFor(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(v.evaluate(p));
}

// With three entries in the user's list, each canonicalized at every evaluation.
void BM_EvaluateWithUserList(benchmark::State& state) {
    const auto& t = tree();
    const PathSafetyValidator v(
        t.home, SafetyScope::clean,
        settingsWith(R"([")" + t.home + R"(/Projects", ")" + t.home + R"(/Music/", "/srv/data"])"));
    const std::string& p = pathFor(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(v.evaluate(p));
}

void existingAndMissing(benchmark::internal::Benchmark* b) {
    b->ArgName("missing")->Arg(0)->Arg(1);
}

} // namespace

BENCHMARK(BM_Realpath)->Apply(existingAndMissing);
BENCHMARK(BM_CanonicalPath)->Apply(existingAndMissing);
BENCHMARK(BM_Evaluate)->Apply(existingAndMissing);
BENCHMARK(BM_EvaluateWithUserList)->Apply(existingAndMissing);

BENCHMARK(BM_Realpath)->Name("Fixed/Realpath")->Apply(existingAndMissing)->Iterations(kFixedIterations);
BENCHMARK(BM_CanonicalPath)
    ->Name("Fixed/CanonicalPath")
    ->Apply(existingAndMissing)
    ->Iterations(kFixedIterations);
BENCHMARK(BM_Evaluate)->Name("Fixed/Evaluate")->Apply(existingAndMissing)->Iterations(kFixedIterations);
BENCHMARK(BM_EvaluateWithUserList)
    ->Name("Fixed/EvaluateWithUserList")
    ->Apply(existingAndMissing)
    ->Iterations(kFixedIterations);

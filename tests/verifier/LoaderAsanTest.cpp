// Freeing the verifier while its background loader runs: the loader is stopped
// and waited for before anything is freed, and its end notice does not call
// back into the verifier being freed. Built with AddressSanitizer.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

#include "TestUtil.h"
#include "Velt.Sys/SimpleThread.h"
#include "verifier/VerifierTestUtil.h"

namespace fs = std::filesystem;
using verifiertest::Sandbox;

namespace {

class LoaderAsan : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        // Enough files that a load takes a while.
        for (const char* name : {"root_a.crt", "ca1.crt", "signer.crt", "root_a.crl", "ca1_current.crl",
                                 "root_512.crt", "signer_512.crt", "root_2001.crt", "signer_2001.crt"})
            Cache({name});
    }
    void TearDown() override {
        SetMainThreadPoster(nullptr);
        Sandbox::TearDown();
    }
};

TEST_F(LoaderAsan, DestroyedRightAfterTheStart) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::atomic<int> calls{0};
        V()->OnStoreLoaded = [&](CQRBCryptManager3Doc*) { ++calls; };
        V()->LoadStoreAsync();
        verifier.reset();  // must stop and wait for the loader
        EXPECT_EQ(calls.load(), 0);
        NewVerifier();
    }
}

TEST_F(LoaderAsan, DestroyedWhileAReloadRuns) {
    std::atomic<int> calls{0};
    V()->OnStoreLoaded = [&](CQRBCryptManager3Doc*) { ++calls; };
    V()->LoadStoreAsync();
    V()->WaitForLoader();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(V()->IsLoaded());
    V()->LoadStoreAsync();
    verifier.reset();
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(LoaderAsan, DestroyedWhileItReadsTheCache) {
    // Without its start-up delay and over a cache of some hundred files, the
    // loader is reading files or building chains when the verifier is freed
    // right after the start; AddressSanitizer reports any use after free, and
    // the end notice never reaches the freed verifier.
    for (int copy = 0; copy < 40; ++copy) {
        const std::string folder = WorkDir() + "CACHE/copy" + std::to_string(copy) + "/";
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(WorkDir() + "CACHE/seed"))
            fs::copy_file(entry.path(), folder + entry.path().filename().string());
    }
    std::atomic<int> calls{0};
    V()->OnStoreLoaded = [&](CQRBCryptManager3Doc*) { ++calls; };
    V()->LoaderDelayMs = 0;
    V()->LoadStoreAsync();
    verifier.reset();  // must stop and wait for the loader
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(LoaderAsan, EndNoticeQueuedForTheMainThreadOutlivesTheVerifier) {
    // A program with an event loop: the end notice is queued, and the loop runs
    // it only after the verifier is gone.
    std::mutex lock;
    std::vector<std::function<void()>> queued;
    SetMainThreadPoster([&](std::function<void()> task) {
        std::lock_guard<std::mutex> guard(lock);
        queued.push_back(std::move(task));
    });
    std::atomic<int> calls{0};
    V()->OnStoreLoaded = [&](CQRBCryptManager3Doc*) { ++calls; };
    V()->LoadStoreAsync();
    verifier.reset();
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> guard(lock);
        tasks.swap(queued);
    }
    for (auto& task : tasks) task();
    EXPECT_EQ(calls.load(), 0);
}

}  // namespace

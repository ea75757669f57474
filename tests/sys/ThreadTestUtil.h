// Helpers of the thread tests: counters to wait on, a probe whose destruction
// shows that a thread object was freed, and a main-thread queue as an event loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "Velt.Sys/SimpleThread.h"

class Counter {
public:
    // Notifies under the lock: a waiter may destroy the counter as soon as it sees the value.
    void Add() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++value_;
        changed_.notify_all();
    }
    int Value() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    void WaitFor(int value) const {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return value_ >= value; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int value_ = 0;
};

// Held only by what the thread object holds, so it dies when the object is freed.
struct FreeProbe {
    explicit FreeProbe(Counter& c) : frees(c) {}
    ~FreeProbe() { frees.Add(); }
    Counter& frees;
};

// What a program's event loop is to the poster: tasks queued by any thread, run
// by the main thread when it drains the queue.
class MainQueue {
public:
    MainQueue() {
        SetMainThreadPoster([this](std::function<void()> task) {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
            queued_.notify_all();
        });
    }
    ~MainQueue() {
        SetMainThreadPoster(nullptr);
        Drain();
    }
    void WaitNotEmpty() {
        std::unique_lock<std::mutex> lock(mutex_);
        queued_.wait(lock, [&] { return !tasks_.empty(); });
    }
    int Drain() {
        int ran = 0;
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (tasks_.empty()) return ran;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
            ++ran;
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> tasks_;
};

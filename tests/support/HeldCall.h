#pragma once

#include "tests/support/IndexFixture.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

/// Blocks 200 to 259: 200 to 229 in use, the rest empty; a range of 30
/// from 200 onto 230 fits.
inline Bytes SixtyBlocks()
{
    Bytes file = EmptyIndex(60);
    for (int number = 200; number < 230; ++number)
        SetFirstField(file, number, 0, number);
    return file;
}

inline bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// Holds the work at the first call of the file layer that `at` picks
/// (FaultHookScope) until Release, a minute bounding a hang; Reached says
/// whether it is held there, or was.
class HeldCall {
public:
    explicit HeldCall(std::function<bool(sysfile::SystemCall, const sysfile::CallDetails&)> at)
        : at_(std::move(at)), hook_([this](sysfile::SystemCall call, const sysfile::CallDetails& details) {
              if (!done_ && at_(call, details)) {
                  done_ = true;
                  std::unique_lock held(lock_);
                  reached_ = true;
                  released_.wait_for(held, std::chrono::minutes(1), [this] { return release_; });
              }
              return sysfile::InjectedFault{};
          })
    {
    }

    bool Reached()
    {
        const std::lock_guard held(lock_);
        return reached_;
    }

    void Release()
    {
        const std::lock_guard held(lock_);
        release_ = true;
        released_.notify_one();
    }

private:
    std::function<bool(sysfile::SystemCall, const sysfile::CallDetails&)> at_;
    bool done_ = false;  // on the work's thread only
    std::mutex lock_;
    std::condition_variable released_;
    bool reached_ = false;
    bool release_ = false;
    FaultHookScope hook_;
};


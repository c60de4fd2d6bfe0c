#pragma once
#include <memory>
#include <mutex>

// The one process-wide instance of T, reached through shared<T>() accessors. The composition root
// (main, or a test) may install its own instance; otherwise the first use creates T::createShared().
// Install before other threads start using the instance: a reference handed out earlier refers to
// the replaced object only while someone else still holds it.
template <class T>
class ProcessWide {
public:
    static T& get() {
        std::lock_guard lock(mutex());
        auto& p = slot();
        if (!p) p = T::createShared();
        return *p;
    }
    static std::shared_ptr<T> getShared() {
        std::lock_guard lock(mutex());
        auto& p = slot();
        if (!p) p = T::createShared();
        return p;
    }
    static void install(std::shared_ptr<T> instance) {
        std::lock_guard lock(mutex());
        slot() = std::move(instance);
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::shared_ptr<T>& slot() {
        static std::shared_ptr<T> p;
        return p;
    }
};
